#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class GameObject;

// The update notices of the home screen. The installed version is the setting "app.version"
// (a script's "installedVersion" header stands in for another install); the newest one comes
// from the remote configuration.
class VersionUpdate final : public Component, public SingleInstance<VersionUpdate> {
 public:
  GameObject* updateText = nullptr;      // "please update" without a newer version
  GameObject* newVersionText = nullptr;  // a newer version exists
  std::string tmpVersion = "0.0.1";

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override { ReleaseInstance(); }
  void OnApplicationFocus(bool focused) override;

  // False when `newVersion` is not a dotted version; the notices then stay as they are.
  bool UpdateVersion(const std::string& newVersion);
  void OpenUpdate();
  // The notices' later button.
  void Later();

  // The remote "version": to the notices when they exist, else kept for when they start.
  static bool Announce(const std::string& newVersion);
  static std::string InstalledVersion();
  static void SetInstalledVersion(std::string version);  // scripts; empty: the setting

 private:
  void ShowNotice(GameObject* o, bool on);
};

}  // namespace tellomi
