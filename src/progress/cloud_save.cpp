/*
 * Moves progress between the game and a web service, and runs the panels around that exchange.
 * Signing in yields a user id, the id fetches the stored record, and a good answer opens the
 * saving panel. From there the player either posts freshly collected progress or restores the
 * fetched record, after which the main scene is reloaded. Scene events reach these components by
 * method name through Call. The login service is shared, and its desktop form asks for credentials
 * through a prompt that the controller installs on waking and removes when destroyed.
 */
#include "progress/cloud_save.h"

#include <cctype>

#include "platform/animation/animator.h"
#include "platform/content/scene_reload.h"
#include "platform/core/log.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/social/social_login.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(CloudSaveController);
TELLOMI_REGISTER_COMPONENT(FacebookManager);
TELLOMI_REGISTER_COMPONENT(CloudSavingPanel);
TELLOMI_REGISTER_COMPONENT(CloudLoginDialog);

namespace {

// Fill replaces the numbered marks, then Describe turns each "-n-" into a line break.
constexpr const char* kFoundText = "Date: {0}-n-Total Level: {1}-n-Play time: {2} min";
constexpr const char* kReactiveText = "Date: {0}-n-Total Level: {1}-n-Time play: {2}";

// Path pieces are sent as they are only when plainly safe.
std::string PathPiece(const std::string& s) {
  std::string out;
  // The unsigned type matters: std::isalnum is undefined for negative values, which plain char can
  // give for bytes above 127.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the terminator; a slash becomes %2F.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string Fill(std::string text, const std::string& a, const std::string& b, const std::string& c) {
  // Replaces only the first occurrence of a mark and leaves the text unchanged when the mark is
  // absent.
  auto put = [&text](const std::string& mark, const std::string& value) {
    if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  };
  put("{0}", a);
  put("{1}", b);
  put("{2}", c);
  return text;
}

}  // namespace

// ---- CloudSaveController ----

void CloudSaveController::Fields(FieldVisitor& v) {
  v("panel", panel);
  v("loginDialog", loginDialog);
}

bool CloudSaveController::Call(std::string_view method, const MessageArg& arg) {
  // A probe only asks whether the name is known, so it gets true without running the method. The
  // comma expression makes a real call return true as well. Unknown names go on to the base class.
  if (method == "LoginWithFB_CloudSave") return arg.probe || (LoginWithFB_CloudSave(), true);
  if (method == "Restart") return arg.probe || (Restart(), true);
  return Component::Call(method, arg);
}

void CloudSaveController::Awake() {
  if (!ClaimInstance()) LogWarn("a second CloudSaveController");
  if (loginDialog) loginDialog->Install();
}

void CloudSaveController::OnDestroy() {
  // The prompt holds a bare pointer to the dialog, so it must not outlive the scene's objects.
  if (auto* desktop = dynamic_cast<DesktopSocialLogin*>(&Social())) desktop->SetPrompt(nullptr);
  *alive_ = false;  // answers still on their way find nobody
  ReleaseInstance();
}

// Names the game both in the fetch path and in the posted body, so a change here moves loading and
// saving together.
std::string CloudSaveController::PackageName() {
  return ServiceConfig().Text("cloudSave.packageName", "com.tellomi.game");
}

void CloudSaveController::LoginWithFB_CloudSave() {
  // Both nested callbacks test this weak pointer before they touch the controller, because the
  // player may take long to sign in.
  std::weak_ptr<bool> alive = alive_;
  Social().LogInWithReadPermissions({"public_profile", "email"}, [this, alive](bool loggedIn) {
    if (alive.expired() || !loggedIn) return;
    Social().GraphQuery("/me", "GET", [this, alive](std::optional<std::map<std::string, std::string>> me) {
      // Without an id there is no record to ask for, so the attempt ends here and the panel stays
      // closed.
      if (alive.expired() || !me || !me->count("id")) return;
      LogInfo("cloud save: signed in as {}", me->count("name") ? me->at("name") : "");
      RequestJsonDataFromServer(me->at("id"));
    });
  });
}

void CloudSaveController::RequestJsonDataFromServer(const std::string& id) {
  GetDataFromServer(id, [this, id](const GameData& answer) {
    // Any other code, including a failed request read as such, leaves the panel unopened.
    if (answer.code != 1) return;
    // The panel set in the scene wins over the registered instance. Missing data becomes an empty
    // string, which the panel shows as having no save.
    if (CloudSavingPanel* p = panel ? panel : CloudSavingPanel::Instance()) p->SetUp(id, std::nullopt, answer.data.value_or(""));
  });
}

void CloudSaveController::SendJsonDataToServer(const std::string& id, const std::string& data) {
  SetDataToServer(id, data, [this](const GameData& answer) {
    // Only the exact saved message closes the panel. After any other answer the saving text runs
    // out by itself and the buttons return.
    if (answer.message && *answer.message == kSavedMessage)
      if (CloudSavingPanel* p = panel ? panel : CloudSavingPanel::Instance()) p->Close();
  });
}

// The id and package name are escaped one by one, so a slash inside either cannot add a path
// segment.
void CloudSaveController::GetDataFromServer(const std::string& id, std::function<void(const GameData&)> callback) {
  std::string base = ServiceConfig().Text("cloudSave.baseUrl");
  CreateRequest(base + "/datas/user/" + PathPiece(id) + "/game/" + PathPiece(PackageName()), id, "",
                std::move(callback), "GET");
}

void CloudSaveController::SetDataToServer(const std::string& id, const std::string& data,
                                          std::function<void(const GameData&)> callback) {
  CreateRequest(ServiceConfig().Text("cloudSave.baseUrl") + "/datas", id, data, std::move(callback), "POST");
}

// Loading and saving both pass through here, so the token, size limit and time limit apply to
// both. Empty data means that no body or content type is sent, as in the fetch.
void CloudSaveController::CreateRequest(const std::string& url, const std::string&, const std::string& data,
                                        std::function<void(const GameData&)> callback, const std::string& method) {
  WebRequest request;
  request.method = method;
  // Without an address the request fails at once, as an unreachable server would.
  request.url = ServiceConfig().Text("cloudSave.baseUrl").empty() ? "" : url;
  request.timeoutSeconds = ServiceConfig().Number("cloudSave.timeoutSeconds", kTimeoutSeconds);
  request.maxResponseBytes = 256 * 1024;
  if (!data.empty()) {
    request.body = data;
    request.headers.emplace_back("Content-Type", "application/json");
  }
  // Without a token the request still goes out, just without the authorization header.
  std::string token = Social().AccessToken();
  if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
  std::weak_ptr<bool> alive = alive_;
  Web().Send(std::move(request), [alive, callback = std::move(callback)](const WebResponse& r) {
    if (alive.expired()) return;
    if (r.status == 401) Social().LogOut();  // the next login asks again
    if (r.status == 0) LogInfo("cloud save: no answer ({})", r.error);
    // Runs after failures too, including status 0, so callbacks must check the answer's code or
    // message before using its data.
    if (callback) callback(ReadCloudAnswer(r.status, r.body));
  });
}

void CloudSaveController::Restart() { ReloadSceneAfterFrame(GetScene(), "scenes/main.json"); }

// ---- FacebookManager ----

bool FacebookManager::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Login") return arg.probe || (Login(), true);
  if (method == "FacebookGameRequest") return arg.probe || (FacebookGameRequest(), true);
  if (method == "ShareLink") return arg.probe || (ShareLink(), true);
  if (method == "Log") return arg.probe || (Log(arg.s), true);
  return Component::Call(method, arg);
}

void FacebookManager::Awake() {
  ClaimInstance();
  // Activation has to follow initialization. When the login service is already set up, for
  // instance after a scene reload, Init is skipped and the app is activated directly.
  if (Social().IsInitialized()) {
    Social().ActivateApp();
  } else {
    Social().Init([] { Social().ActivateApp(); });
  }
}

void FacebookManager::Login() {
  Login([](bool loggedIn) {
    if (!loggedIn) LogInfo("User cancelled login");
  });
}

void FacebookManager::Login(std::function<void(bool)> callback) {
  Social().LogInWithReadPermissions({"public_profile", "email"}, std::move(callback));
}

void FacebookManager::FacebookGameRequest() {
  // A player who is not signed in gets only the login; the request is not sent afterwards and must
  // be asked for again.
  if (!Social().IsLoggedIn()) return Login();
  Social().AppRequest("CHECK IT OUT", "", ServiceConfig().Text("social.appRequestTitle", "Tellomi"),
                      [](const std::string& error) {
                        if (error.empty()) {
                          LogInfo("request success!");
                        } else {
                          LogInfo("request Error: {}", error);
                        }
                      });
}

void FacebookManager::ShareLink() {
  if (!Social().IsLoggedIn()) Login();
}

void FacebookManager::Log(const std::string& eventName) {
  LogInfo("FB LOG: {}", eventName);
  Social().LogAppEvent(eventName);
}

// ---- CloudSavingPanel ----

void CloudSavingPanel::Fields(FieldVisitor& v) {
  v("currentId", currentId);
  v("currentUserName", currentUserName);
  v("currentData", currentData);
  v("description", description);
  v("buttons", buttons);
  v("confirmRestore", confirmRestore);
}

bool CloudSavingPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "SaveData") return arg.probe || (SaveData(), true);
  if (method == "RetrieveData") return arg.probe || (RetrieveData(), true);
  if (method == "OnClickConfirmRestore") return arg.probe || (OnClickConfirmRestore(), true);
  if (method == "OnClickCancelRestore") return arg.probe || (OnClickCancelRestore(), true);
  if (method == "Close") return arg.probe || (Close(), true);
  if (method == "ClosePanel") return arg.probe || (ClosePanel(), true);
  return Component::Call(method, arg);
}

void CloudSavingPanel::Init() { ClaimInstance(); }

// Each replacement shortens the text by two characters and adds no new mark, so the loop ends.
void CloudSavingPanel::Describe(std::string text) {
  if (!description) return;
  // "-n-" marks a line break in the panel's texts.
  for (size_t at; (at = text.find("-n-")) != std::string::npos;) text.replace(at, 3, "\n");
  description->text = std::move(text);
}

// Slot 1 may hold a number or text, and "12.7" gives 12. Text that does not start with a number
// makes std::stod throw, which ends in 0.
int CloudSavingPanel::PlayTime() const {
  nlohmann::json v = gameData.Get(1, 0);
  if (v.is_number()) return static_cast<int>(v.get<double>());
  if (v.is_string()) {
    try {
      return static_cast<int>(std::stod(v.get<std::string>()));
    } catch (const std::exception&) {
    }
  }
  return 0;
}

void CloudSavingPanel::SetUp(const std::string& id, const std::optional<std::string>& userName,
                             const std::string& data) {
  Init();
  currentId = id;
  currentUserName = userName.value_or("");
  currentData = data;
  // Cleared before parsing, so nothing from a previous user's record can be shown or restored.
  found_ = false;
  gameData = {};
  if (!data.empty()) {
    try {
      // The answer is unpacked in two layers: an outer record whose data field holds the save
      // itself. found_ is set only after both have been read, so a broken record is treated like
      // no save.
      DownloadData record = DownloadData::FromJson(data);
      gameData = SaveData::FromJson(record.data);
      found_ = true;
    } catch (const std::exception& e) {
      LogError("cloud save: the record cannot be read ({})", e.what());
    }
  }
  if (found_) {
    Describe(Fill(kFoundText, gameData.date, std::to_string(gameData.totalLevel), std::to_string(PlayTime())));
  } else {
    Describe(std::string(kNoSave));
  }
  if (confirmRestore) confirmRestore->SetActive(false);
  if (buttons) buttons->SetActive(true);
  // Shown last, when the text and buttons already fit the new record.
  Active();
}

void CloudSavingPanel::SaveData() {
  // The qualified name is needed because inside this class SaveData means this method.
  tellomi::SaveData record = CollectProgress(currentId, ShortDate());
  nlohmann::ordered_json body;
  body["game_id"] = CloudSaveController::PackageName();
  body["user_id"] = currentId;
  body["data"] = record.ToJson();
  // Hidden while saving, so the player cannot start a second save or a restore meanwhile.
  if (buttons) buttons->SetActive(false);
  if (confirmRestore) confirmRestore->SetActive(false);
  // An earlier run would otherwise keep writing to the same text and bring the buttons back too
  // soon.
  StopSequence(saving_);
  saving_ = StartSequence(DoSaving());
  if (CloudSaveController* c = CloudSaveController::Instance()) c->SendJsonDataToServer(currentId, body.dump());
}

Sequence CloudSavingPanel::DoSaving() {
  double left = 4.0;
  // Takes 40 steps of 0.1 seconds. The small tolerance absorbs rounding in the repeated
  // subtraction, which could otherwise add a step. The dots cycle through none, one and two.
  for (int i = 0; left > 1e-9; ++i) {
    Describe("Saving" + std::string(static_cast<size_t>(i % 3), '.'));
    co_await WaitSeconds{0.1};
    left -= 0.1;
  }
  // Reached only if nothing has closed the panel within the four seconds, so the player can try
  // again.
  Reactive();
}

void CloudSavingPanel::Reactive() {
  if (found_) {
    Describe(Fill(kReactiveText, gameData.date, std::to_string(gameData.totalLevel), std::to_string(PlayTime())));
  } else {
    Describe(std::string(kNoSave));
  }
  if (buttons) buttons->SetActive(true);
}

void CloudSavingPanel::RetrieveData() {
  // Restoring replaces nothing without the player's yes.
  if (!found_) return;
  // When the scene has no confirmation object, pressing restore itself counts as the yes.
  if (confirmRestore) {
    if (buttons) buttons->SetActive(false);
    confirmRestore->SetActive(true);
  } else {
    OnClickConfirmRestore();
  }
}

void CloudSavingPanel::OnClickConfirmRestore() {
  // Checked again because this method can also be called by name, without passing through
  // RetrieveData.
  if (!found_) return;
  ApplyProgress(gameData);
  LogInfo("cloud save: progress restored from the record of {}", gameData.date);
  if (confirmRestore) confirmRestore->SetActive(false);
  Close();
  // The reload comes after the progress is written, so the new scene starts from the restored
  // values.
  if (CloudSaveController* c = CloudSaveController::Instance()) c->Restart();
}

void CloudSavingPanel::OnClickCancelRestore() {
  if (confirmRestore) confirmRestore->SetActive(false);
  if (buttons) buttons->SetActive(true);
}

void CloudSavingPanel::Close() {
  Animator* anim = Object().GetComponent<Animator>();
  // An inactive object would not play its animation, so it is closed directly. Otherwise the
  // object stays active until ClosePanel runs, which an animation event can call by name.
  if (anim && Object().ActiveInHierarchy() && anim->HasParameter("Close")) {
    anim->SetBool("Close", true);
  } else {
    ClosePanel();
  }
}

void CloudSavingPanel::ClosePanel() {
  // Stops the saving text, so that its end does not bring the buttons back on a closed panel.
  StopSequence(saving_);
  Object().SetActive(false);
}

void CloudSavingPanel::Active() { Object().SetActive(true); }

// ---- CloudLoginDialog ----

void CloudLoginDialog::Fields(FieldVisitor& v) {
  v("nameField", nameField);
  v("passwordField", passwordField);
  v("problemText", problemText);
}

bool CloudLoginDialog::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickSignIn") return arg.probe || (OnClickSignIn(), true);
  if (method == "OnClickRegister") return arg.probe || (OnClickRegister(), true);
  if (method == "OnClickCancel") return arg.probe || (OnClickCancel(), true);
  return Component::Call(method, arg);
}

void CloudLoginDialog::Install() {
  // The cast gives null for any other kind of login, which then needs no dialog from here.
  auto* desktop = dynamic_cast<DesktopSocialLogin*>(&Social());
  if (!desktop) return;
  desktop->SetPrompt([this](const std::string& problem, std::function<void(std::optional<Credentials>)> answer) {
    // Kept until the player presses a button; the login waits for this answer. The typed name
    // stays for another try, while the password is cleared.
    answer_ = std::move(answer);
    if (problemText) problemText->text = problem;
    if (passwordField) passwordField->SetText("");
    Object().SetActive(true);
  });
}

void CloudLoginDialog::Uninstall() {
  // Drops a waiting answer without calling it.
  answer_ = nullptr;
  if (auto* desktop = dynamic_cast<DesktopSocialLogin*>(&Social())) desktop->SetPrompt(nullptr);
}

void CloudLoginDialog::Answer(bool newAccount) {
  // Ignores a press when no login is waiting.
  if (!answer_) return;
  Credentials c{nameField ? nameField->text : "", passwordField ? passwordField->text : "", newAccount};
  // The answer is kept and the dialog stays open, so the player can fill in what is missing.
  if (c.name.empty() || c.password.empty()) {
    if (problemText) problemText->text = "ENTER A NAME AND A PASSWORD";
    return;
  }
  if (passwordField) passwordField->SetText("");  // the password lives no longer than the request
  // Taken out and the dialog hidden before the call, since a refused login may prompt again at
  // once. Clearing afterwards would wipe the new answer and hide the new prompt.
  auto answer = std::move(answer_);
  answer_ = nullptr;
  Object().SetActive(false);
  answer(std::move(c));
}

void CloudLoginDialog::OnClickCancel() {
  auto answer = std::move(answer_);
  answer_ = nullptr;
  Object().SetActive(false);
  // An empty answer tells the login that the player gave up, as opposed to sending wrong
  // credentials.
  if (answer) answer(std::nullopt);
}

}  // namespace tellomi
