#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tellomi {

// The social-login service the game signs in through: initialise, log in with read
// permissions, ask who is logged in, app requests and app events. On the desktop the account
// lives on our cloud-save server (see DesktopSocialLogin).
class SocialLogin {
 public:
  virtual ~SocialLogin() = default;

  virtual bool IsInitialized() const = 0;
  virtual void Init(std::function<void()> done) = 0;
  virtual void ActivateApp() = 0;
  // Calls back once, on the main thread, with whether a user is logged in afterwards.
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(bool loggedIn)> done) = 0;
  virtual bool IsLoggedIn() const = 0;
  // The answer's fields ("id", "name"), or nullopt when the query failed.
  virtual void GraphQuery(const std::string& path, const std::string& method,
                          std::function<void(std::optional<std::map<std::string, std::string>>)> done) = 0;
  // An empty error means sent.
  virtual void AppRequest(const std::string& message, const std::string& data, const std::string& title,
                          std::function<void(const std::string& error)> done) = 0;
  virtual void LogAppEvent(const std::string& name) = 0;
  // What requests to our own servers carry as "Authorization: Bearer"; empty when logged out.
  virtual std::string AccessToken() const = 0;
  // Forgets the login (a token the server no longer takes).
  virtual void LogOut() = 0;
};

// Name and password, as the sign-in dialog gives them.
struct Credentials {
  std::string name;
  std::string password;
  bool newAccount = false;
};

// Signs in to an account on the cloud-save server (cloudSave.baseUrl): the login asks the game's
// dialog for a name and a password, posts them to /auth/login (or /auth/register), and keeps
// the user id, name and token in the settings store. The token is never logged.
class DesktopSocialLogin final : public SocialLogin {
 public:
  // The game's dialog: calls back with the entries, or nullopt when cancelled. `problem` is
  // shown above the fields (empty on the first ask).
  using Prompt = std::function<void(const std::string& problem,
                                    std::function<void(std::optional<Credentials>)> answer)>;
  void SetPrompt(Prompt prompt) { prompt_ = std::move(prompt); }

  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> done) override;
  void ActivateApp() override {}
  void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(bool)> done) override;
  bool IsLoggedIn() const override;
  void GraphQuery(const std::string& path, const std::string& method,
                  std::function<void(std::optional<std::map<std::string, std::string>>)> done) override;
  void AppRequest(const std::string& message, const std::string& data, const std::string& title,
                  std::function<void(const std::string&)> done) override;
  void LogAppEvent(const std::string&) override {}
  std::string AccessToken() const override;
  void LogOut() override;

  // Store keys.
  static constexpr const char* kTokenKey = "CloudToken";
  static constexpr const char* kUserIdKey = "CloudUserId";
  static constexpr const char* kUserNameKey = "CloudUserName";

 private:
  void Ask(const std::string& problem, std::function<void(bool)> done);
  bool initialized_ = false;
  Prompt prompt_;
};

// The game's social login; the desktop backend unless a test installs another.
SocialLogin& Social();
void SetSocialLogin(std::unique_ptr<SocialLogin> login);

}  // namespace tellomi
