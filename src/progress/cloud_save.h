#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/sequence.h"
#include "platform/scene/single_instance.h"
#include "progress/cloud_save_data.h"

namespace tellomi {

namespace ui {
class InputField;
class Text;
}  // namespace ui

class CloudSavingPanel;

// The cloud-save login and requests. The server's base address is cloudSave.baseUrl of the
// services settings; every request carries the login's token as "Authorization: Bearer".
class CloudLoginDialog;
class CloudSaveController final : public Component, public SingleInstance<CloudSaveController> {
 public:
  CloudSavingPanel* panel = nullptr;
  CloudLoginDialog* loginDialog = nullptr;  // asks for the name and password on the desktop

  static constexpr double kTimeoutSeconds = 4;
  static constexpr std::string_view kSavedMessage = "Save data successfully!";

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;

  void LoginWithFB_CloudSave();
  void RequestJsonDataFromServer(const std::string& id);
  void SendJsonDataToServer(const std::string& id, const std::string& data);
  void GetDataFromServer(const std::string& id, std::function<void(const GameData&)> callback);
  void SetDataToServer(const std::string& id, const std::string& data,
                       std::function<void(const GameData&)> callback);
  void CreateRequest(const std::string& url, const std::string& id, const std::string& data,
                     std::function<void(const GameData&)> callback, const std::string& method);
  void Restart();

  // The package identifier records are kept under (cloudSave.packageName).
  static std::string PackageName();

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The social-login service: starts the login component and offers the buttons' operations.
class FacebookManager final : public Component, public SingleInstance<FacebookManager> {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override { ReleaseInstance(); }

  void Login();
  void Login(std::function<void(bool)> callback);
  void FacebookGameRequest();
  void ShareLink();
  void Log(const std::string& eventName);
};

// The panel with the record's date, level count and play time, and save, restore and close.
class CloudSavingPanel final : public Component, public SingleInstance<CloudSavingPanel> {
 public:
  std::string currentId;
  std::string currentUserName;
  std::string currentData;
  tellomi::SaveData gameData;
  ui::Text* description = nullptr;
  GameObject* buttons = nullptr;
  GameObject* confirmRestore = nullptr;  // "replace this device's progress?" with yes and no

  static constexpr std::string_view kNoSave = "NO SAVE FOUND";

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override { Init(); }
  void OnDestroy() override { ReleaseInstance(); }

  void Init();
  void SetUp(const std::string& id, const std::optional<std::string>& userName, const std::string& data);
  void SaveData();
  void RetrieveData();
  void OnClickConfirmRestore();
  void OnClickCancelRestore();
  void Close();
  void ClosePanel();
  void Active();
  void Deactive() { Close(); }
  void Reactive();
  bool HasRecord() const { return found_; }

 private:
  Sequence DoSaving();
  void Describe(std::string text);
  int PlayTime() const;
  bool found_ = false;
  SequenceHandle saving_;
};

// The small sign-in dialog the desktop login asks for a name and a password.
class CloudLoginDialog final : public Component {
 public:
  ui::InputField* nameField = nullptr;
  ui::InputField* passwordField = nullptr;
  ui::Text* problemText = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  // Becomes the desktop login's dialog (called while the dialog is still hidden).
  void Install();
  void Uninstall();

  void OnClickSignIn() { Answer(false); }
  void OnClickRegister() { Answer(true); }
  void OnClickCancel();
  bool Asking() const { return static_cast<bool>(answer_); }

 private:
  void Answer(bool newAccount);
  std::function<void(std::optional<struct Credentials>)> answer_;
};

// The player's progress as a record, and back: restoring raises the progress on this device to
// the record's and never lowers anything.
SaveData CollectProgress(const std::string& userId, const std::string& date);
void ApplyProgress(const SaveData& record);
// Today in the short date form (month/day/year).
std::string ShortDate();

}  // namespace tellomi
