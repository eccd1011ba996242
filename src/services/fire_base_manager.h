#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "level/level_data.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "services/remote_config.h"

namespace tellomi {

// Analytics and the remote configuration. Events go to the local event sink (memory, the
// user's events file, a collector when one is set). At start the tuning values are fetched once
// from the address "remoteConfig.url" of the service settings and copied into the store; with
// no address, or on any failure, every stored value stays as it was.
class FireBaseManager final : public Component, public SingleInstance<FireBaseManager> {
 public:
  enum class FetchStatus { None = 0, Success = 1, Failure = 2, Pending = 3 };

  bool isReady = false;
  bool check = false;
  FetchStatus result = FetchStatus::None;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Init();
  void LogEvent(std::string_view eventName);
  void LogLevel(int level, GameMode mode);
  static std::string GetLevel(int level);

  // Fetches now: from the script's answer when one is set, else from the address.
  void Fetch();
  // What the last fetch gave, for the dump.
  const nlohmann::json& LastResult() const { return lastResult_; }

  // A script's answer for the following fetches: parameters, or null for a failed fetch.
  static void SteerFetch(std::optional<RemoteParams> params);
  static void Unsteer();

 private:
  void OnFetched(std::optional<RemoteParams> params, const std::string& error);

  uint64_t request_ = 0;
  bool scriptedDue_ = false;
  nlohmann::json lastResult_ = {{"status", "none"}};
};

// Rich level events to the same sink.
class AppflyerManager final : public Component, public SingleInstance<AppflyerManager> {
 public:
  std::string key;  // empty: no tracking account; the events still reach the local sink

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override { ReleaseInstance(); }
  void Track_LevelPassEvent(const std::string& label, GameMode mode);
};

}  // namespace tellomi
