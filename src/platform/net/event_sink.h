#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tellomi {

// Where analytics events go. Every event is kept in memory (the dump shows them), appended as
// one JSON line to a file when one is set, and, when a collector address is set, sent there in
// batches ({"events": [...]}, POST) between frames. A batch the collector did not take with a
// 2xx answer is sent again later; at most kMaxQueued events wait, the oldest go first.
//
//   EventLog().Record("level_007", {});
//   EventLog().Record("LEVEL_ACHIEVED", {{"level_name", "007"}, {"mode_name", "Normal"}});
class EventSink {
 public:
  static constexpr size_t kMaxKept = 10000;
  static constexpr size_t kMaxQueued = 1000;

  // Empty: no file. The folder must exist.
  void SetFile(std::string path);
  // Empty: nothing leaves the game.
  void SetCollector(std::string url, size_t batchSize, double intervalSeconds);

  void Record(std::string_view source, std::string_view name, const nlohmann::json& values);
  // Sends a batch when one is due; called once per frame with the frame time.
  void Tick(double dt);

  // Every event recorded this run, oldest first: {"source", "name", "values"?}.
  const nlohmann::json& Sent() const { return kept_; }
  size_t Queued() const { return queue_.size(); }
  size_t Delivered() const { return delivered_; }
  void Clear();

 private:
  void Flush();

  std::string file_;
  std::string collector_;
  size_t batchSize_ = 20;
  double interval_ = 5;
  double sinceFlush_ = 0;
  bool inFlight_ = false;
  size_t delivered_ = 0;
  nlohmann::json kept_ = nlohmann::json::array();
  nlohmann::json queue_ = nlohmann::json::array();
};

// The game's one sink.
EventSink& EventLog();

}  // namespace tellomi
