/*
 * Passes game events to the shared event log and brings remote tuning values into the store. Awake
 * claims the single instance, installs the logging hooks in Services(), sets the collector and
 * starts a fetch; Update then keeps the log's timer running. Scripted, downloaded and address-less
 * fetches all report through OnFetched, the one place where values are copied. The steering state
 * lives outside the component, so a script can set it before a FireBaseManager exists.
 */
#include "services/fire_base_manager.h"

#include <utility>

#include "flow/controller.h"
#include "level/game_services.h"
#include "level/level_rules.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/net/event_sink.h"
#include "platform/net/service_settings.h"
#include "platform/net/web_client.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "services/version_update.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(FireBaseManager);
TELLOMI_REGISTER_COMPONENT(AppflyerManager);

namespace {

// The flag is needed beside the optional: steered with empty params is a scripted failure, while
// not steered sends Fetch to the configured address.
struct Steering {
  bool steered = false;
  std::optional<RemoteParams> params;
};

Steering& Steer() {
  static Steering s;
  return s;
}

// {"remoteConfig": {"name": "text", ...}} or false.
std::string ReadSteering(const nlohmann::json& v, std::optional<RemoteParams>& out) {
  if (v.is_boolean() && !v.get<bool>()) {
    out.reset();
    return {};
  }
  if (!v.is_object()) return "expected false or an object of parameter names to texts";
  std::string error;
  // The object is turned back into text so that scripted values pass through the same parser as a
  // downloaded body. SIZE_MAX stands where a download gives its size limit.
  out = ParseRemoteDocument(v.dump(), SIZE_MAX, &error);
  return out ? std::string() : error;
}

const bool kRegistered = [] {
  ScriptDriver::RegisterHeader("remoteConfig", [](const nlohmann::json& v) {
    std::optional<RemoteParams> p;
    if (std::string bad = ReadSteering(v, p); !bad.empty()) return bad;
    FireBaseManager::SteerFetch(std::move(p));
    return std::string();
  });
  // Unlike the header, which only stores the answer, the step needs a running instance and starts
  // a fetch at once. The answer is stored even when no instance is found.
  ScriptDriver::RegisterStep("remoteConfig", [](const nlohmann::json& v, Scene&) {
    std::optional<RemoteParams> p;
    if (std::string bad = ReadSteering(v, p); !bad.empty()) return "remoteConfig: " + bad;
    FireBaseManager::SteerFetch(std::move(p));
    FireBaseManager* fb = FireBaseManager::Instance();
    if (!fb) return std::string("remoteConfig: the scene has no FireBaseManager");
    fb->Fetch();
    return std::string();
  });
  return true;
}();

const char* StatusName(FireBaseManager::FetchStatus s) {
  switch (s) {
    case FireBaseManager::FetchStatus::Success:
      return "success";
    case FireBaseManager::FetchStatus::Failure:
      return "failure";
    case FireBaseManager::FetchStatus::Pending:
      return "pending";
    case FireBaseManager::FetchStatus::None:
      break;
  }
  return "none";
}

}  // namespace

void FireBaseManager::SteerFetch(std::optional<RemoteParams> params) {
  Steer().steered = true;
  Steer().params = std::move(params);
}

void FireBaseManager::Unsteer() { Steer() = Steering{}; }

void FireBaseManager::Fields(FieldVisitor& v) {
  v("isReady", isReady);
  v("check", check);
  v("result", result);
}

void FireBaseManager::Awake() {
  if (!ClaimInstance()) {
    LogInfo("FireBaseManager: one is already running");
    // A refused duplicate stops here, before it could replace the hooks or start a second fetch.
    SetEnabled(false);
    return;
  }
  // The hooks look the instance up at each call instead of capturing this, so a call without an
  // instance does nothing.
  Services().logEvent = [](std::string_view name) {
    if (FireBaseManager* fb = Instance()) fb->LogEvent(name);
  };
  Services().logLevel = [](int level, GameMode mode) {
    if (FireBaseManager* fb = Instance()) fb->LogLevel(level, mode);
  };
  const ServiceSettings& cfg = ServiceConfig();
  EventLog().SetCollector(cfg.Text("analytics.collectorUrl"),
                          static_cast<size_t>(cfg.Number("analytics.batchSize", 20)),
                          cfg.Number("analytics.intervalSeconds", 5));
  Init();
  Fetch();
}

void FireBaseManager::OnDestroy() {
  // A refused duplicate gets here too, so only the owner may clear the hooks. The pending request
  // is cancelled because its callback captures this and would otherwise run on a destroyed
  // component.
  if (Instance() == this) {
    Services().logEvent = nullptr;
    Services().logLevel = nullptr;
    if (request_) Web().Cancel(request_);
  }
  ReleaseInstance();
}

void FireBaseManager::Init() {
  LogInfo("INIT FIREBASE");
  // The local sink has no dependencies to resolve.
  isReady = true;
  LogInfo("FIREBASE INITIALIZED");
}

void FireBaseManager::Update() {
  // Unscaled time keeps the log's interval independent of the game's time scale.
  EventLog().Tick(GetScene().GetClock().UnscaledDeltaTime());
  if (scriptedDue_) {
    // Cleared first so that one Fetch gives one answer. The steering is read now rather than when
    // Fetch ran, so a SteerFetch made in between decides the result.
    scriptedDue_ = false;
    OnFetched(Steer().params, Steer().params ? "" : "the script makes the fetch fail");
  }
}

void FireBaseManager::Fetch() {
  check = false;
  result = FetchStatus::Pending;
  // A new fetch replaces the one under way, so two downloads never compete to set the result.
  if (request_) Web().Cancel(request_);
  request_ = 0;
  if (Steer().steered) {
    scriptedDue_ = true;  // answered on the next frame, as a real fetch would be
    return;
  }
  const ServiceSettings& cfg = ServiceConfig();
  const std::string url = cfg.Text("remoteConfig.url");
  if (url.empty()) {
    OnFetched(std::nullopt, "no remote-configuration address set");
    return;
  }
  const auto maxBytes = static_cast<size_t>(cfg.Number("remoteConfig.maxBytes", 65536));
  WebRequest r{.url = url,
               .timeoutSeconds = cfg.Number("remoteConfig.timeoutSeconds", 5),
               .maxResponseBytes = maxBytes};
  request_ = Web().Send(std::move(r), [this, maxBytes](const WebResponse& w) {
    // The request is finished, so its number is dropped before anything else; a later Fetch or
    // OnDestroy then has nothing to cancel.
    request_ = 0;
    if (w.status != 200) {
      // A status of 0 means there was no HTTP answer, and the client's own error text is used. A
      // status of 404 gives "answer 404".
      OnFetched(std::nullopt, w.status ? "answer " + std::to_string(w.status) : w.error);
      return;
    }
    std::string error;
    std::optional<RemoteParams> params = ParseRemoteDocument(w.body, maxBytes, &error);
    OnFetched(std::move(params), error);
  });
}

// Empty params mean failure, and the function returns before the store is touched. Otherwise the
// values are copied and lastResult_ records how far the copy came.
void FireBaseManager::OnFetched(std::optional<RemoteParams> params, const std::string& error) {
  if (!params) {
    result = FetchStatus::Failure;
    LogWarn("FAIL TO LOAD ({}); the stored tuning values stay", error);
    lastResult_ = {{"status", StatusName(result)}, {"error", error}};
    return;
  }
  result = FetchStatus::Success;
  check = true;
  // The hooks tie the copy to the running app. Those that need Controller skip that call when
  // there is none, but premiumSetUp still initialises the chapter state from the stored premium
  // start.
  RemoteCopyHooks hooks;
  hooks.loadRule = [] {
    if (Controller* app = Controller::Instance()) app->LoadRule();
  };
  hooks.updateVersion = [](const std::string& v) { return VersionUpdate::Announce(v); };
  hooks.premiumSetUp = [] {
    if (Controller* app = Controller::Instance()) app->SetUpPremiumChapter();
    Prefs().InitChapterState(ReadInt(KeyOf(PrefId::ChapterPremiumStart)));
  };
  const RemoteCopyReport report = CopyRemoteConfig(*params, hooks);
  lastResult_ = {{"status", StatusName(result)},
                 {"parameters", params->size()},
                 {"stored", report.stored},
                 {"complete", report.complete}};
  // The status describes the fetch and not the copy, so a copy that stopped early still reads
  // "success", with complete false and the stopping place added.
  if (!report.complete) lastResult_["stoppedAt"] = report.stoppedAt;
}

void FireBaseManager::LogEvent(std::string_view eventName) {
  LogInfo("LOG {}", eventName);
  EventLog().Record("firebase", eventName, {});
}

std::string FireBaseManager::GetLevel(int level) { return LevelRules::convertLv(level); }

// In normal mode a label L is logged as level_L; in other modes the mode's name goes between, as
// level_MODE_L. The same label goes to AppflyerManager when one is present.
void FireBaseManager::LogLevel(int level, GameMode mode) {
  const std::string label = GetLevel(level);
  std::string name = "level_";
  if (mode != GameMode::Normal) name += std::string(ModeName(mode)) + "_";
  LogEvent(name + label);
  if (AppflyerManager* af = AppflyerManager::Instance()) af->Track_LevelPassEvent(label, mode);
}

void AppflyerManager::Fields(FieldVisitor& v) { v("key", key); }

void AppflyerManager::Awake() {
  if (!ClaimInstance()) return;
  // A key already set on the component wins over the service settings.
  if (key.empty()) key = ServiceConfig().Text("analytics.appsFlyerKey");
}

// Each pass is recorded twice: once under a fixed name with level and mode as parameters, and once
// with both built into the event name.
void AppflyerManager::Track_LevelPassEvent(const std::string& label, GameMode mode) {
  const std::string modeName(ModeName(mode));
  EventLog().Record("appsflyer", "LEVEL_ACHIEVED", {{"level_name", label}, {"mode_name", modeName}});
  EventLog().Record("appsflyer", "LEVEL_" + modeName + "_" + label, {});
}

}  // namespace tellomi
