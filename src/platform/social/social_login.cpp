/*
 * Holds the current social login and implements the desktop one, which signs in over HTTP and
 * keeps the account in the active store. A login runs from the dialog to a web request and back; a
 * refusal opens the dialog again with the reason, until the user succeeds or cancels. Login state
 * is read from the store on each call, so it has no second copy to keep in step.
 */
#include "platform/social/social_login.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"
#include "platform/store/active_store.h"

namespace tellomi {

namespace {

// A function-local static is built on first use, so it is ready even for calls made during static
// initialisation.
std::unique_ptr<SocialLogin>& Slot() {
  static std::unique_ptr<SocialLogin> login;
  return login;
}

}  // namespace

SocialLogin& Social() {
  if (!Slot()) Slot() = std::make_unique<DesktopSocialLogin>();
  return *Slot();
}

// Destroys the previous login, so references obtained earlier from Social() must not be used
// afterwards. Passing null makes the next Social() call create a desktop login.
void SetSocialLogin(std::unique_ptr<SocialLogin> login) { Slot() = std::move(login); }

void DesktopSocialLogin::Init(std::function<void()> done) {
  initialized_ = true;
  if (done) done();
}

bool DesktopSocialLogin::IsLoggedIn() const {
  return !ActiveStore().GetString(kTokenKey).empty() && !ActiveStore().GetString(kUserIdKey).empty();
}

std::string DesktopSocialLogin::AccessToken() const { return ActiveStore().GetString(kTokenKey); }

void DesktopSocialLogin::LogOut() {
  ActiveStore().DeleteKey(kTokenKey);
  ActiveStore().DeleteKey(kUserIdKey);
}

// An existing login is answered at once, without a dialog or a request.
void DesktopSocialLogin::LogInWithReadPermissions(const std::vector<std::string>&,
                                                  std::function<void(bool)> done) {
  if (IsLoggedIn()) return done(true);
  Ask("", std::move(done));
}

// Answers done once per login, at whichever step ends it. The callbacks hold this, so the object
// must outlive the dialog and the request.
void DesktopSocialLogin::Ask(const std::string& problem, std::function<void(bool)> done) {
  if (!prompt_) {
    LogWarn("sign-in: no dialog to ask for a name and password");
    return done(false);
  }
  prompt_(problem, [this, done](std::optional<Credentials> entered) {
    if (!entered) return done(false);
    std::string base = ServiceConfig().Text("cloudSave.baseUrl");
    if (base.empty()) {
      LogWarn("sign-in: no cloud-save server set (cloudSave.baseUrl)");
      return done(false);
    }
    WebRequest request{
        .method = "POST",
        .url = base + (entered->newAccount ? "/auth/register" : "/auth/login"),
        .body = nlohmann::json{{"name", entered->name}, {"password", entered->password}}.dump(),
        .headers = {{"Content-Type", "application/json"}},
        .timeoutSeconds = ServiceConfig().Number("cloudSave.timeoutSeconds", 4)};
    // The entries are gone by the time the response arrives, so the name is copied for the store.
    std::string name = entered->name;
    Web().Send(std::move(request), [this, done, name](const WebResponse& r) {
      // With exceptions turned off, a malformed body gives a discarded value that is not an
      // object, and so counts as a refusal.
      nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
      bool ok = r.status == 200 && j.is_object() && j.contains("user_id") && j["user_id"].is_string() &&
                j.contains("token") && j["token"].is_string();
      if (ok) {
        ActiveStore().SetString(kUserIdKey, j["user_id"].get<std::string>());
        ActiveStore().SetString(kUserNameKey, name);
        ActiveStore().SetString(kTokenKey, j["token"].get<std::string>());
        LogInfo("signed in as {}", name);
        return done(true);
      }
      // The server's own message is used only for statuses not listed here.
      std::string why = r.status == 0 ? "NO CONNECTION"
                        : r.status == 401 ? "WRONG NAME OR PASSWORD"
                        : r.status == 409 ? "NAME TAKEN"
                        : r.status == 429 ? "TOO MANY TRIES, WAIT A MINUTE"
                        : j.is_object() && j.contains("message") && j["message"].is_string()
                            ? j["message"].get<std::string>()
                            : "SIGN-IN FAILED";
      LogInfo("sign-in refused: {}", r.status);
      Ask(why, done);  // the dialog asks again; cancelling it ends the login
    });
  });
}

// Answers from the store without a request, and only for "/me".
void DesktopSocialLogin::GraphQuery(
    const std::string& path, const std::string&,
    std::function<void(std::optional<std::map<std::string, std::string>>)> done) {
  if (path != "/me" || !IsLoggedIn()) return done(std::nullopt);
  done(std::map<std::string, std::string>{{"id", ActiveStore().GetString(kUserIdKey)},
                                          {"name", ActiveStore().GetString(kUserNameKey)}});
}

void DesktopSocialLogin::AppRequest(const std::string&, const std::string&, const std::string&,
                                    std::function<void(const std::string&)> done) {
  // No friends list on the desktop: nothing is sent.
  if (done) done("app requests are not available on the desktop");
}

}  // namespace tellomi
