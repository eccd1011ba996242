/*
 * Records each event to memory, to a file and to a send queue, as far as each is set up and has
 * room. Tick decides when a batch is due and Flush posts the front of the queue. Events leave the
 * queue on a 2xx answer, and inFlight_ keeps a second batch from starting before that answer.
 */
#include "platform/net/event_sink.h"

#include <fstream>
#include <utility>

#include "platform/core/log.h"
#include "platform/net/web_client.h"

namespace tellomi {

void EventSink::SetFile(std::string path) { file_ = std::move(path); }

void EventSink::SetCollector(std::string url, size_t batchSize, double intervalSeconds) {
  collector_ = std::move(url);
  // A batch size of 0 would send empty batches and never shorten the queue.
  batchSize_ = batchSize == 0 ? 1 : batchSize;
  interval_ = intervalSeconds;
}

void EventSink::Clear() {
  kept_ = nlohmann::json::array();
  queue_ = nlohmann::json::array();
  file_.clear();
  collector_.clear();
  sinceFlush_ = 0;
  inFlight_ = false;
  delivered_ = 0;
}

void EventSink::Record(std::string_view source, std::string_view name,
                       const nlohmann::json& values) {
  nlohmann::json e = {{"source", source}, {"name", name}};
  if (values.is_object() && !values.empty()) e["values"] = values;
  // When full, this list leaves out new events, while queue_ drops its oldest.
  if (kept_.size() < kMaxKept) kept_.push_back(e);
  if (!file_.empty()) {
    std::ofstream out(file_, std::ios::app);
    if (out) out << e.dump() << '\n';
    if (!out) LogWarn("analytics: cannot append to {}", file_);
  }
  if (!collector_.empty()) {
    if (queue_.size() >= kMaxQueued) queue_.erase(queue_.begin());
    queue_.push_back(std::move(e));
  }
}

void EventSink::Tick(double dt) {
  if (collector_.empty() || queue_.empty() || inFlight_) return;
  sinceFlush_ += dt;
  // With a batch size of 20 and an interval of 5, 20 waiting events go at once, and 3 go after 5
  // seconds. The time runs only while events wait and no request is open.
  if (queue_.size() >= batchSize_ || sinceFlush_ >= interval_) Flush();
}

void EventSink::Flush() {
  sinceFlush_ = 0;
  const size_t n = std::min(queue_.size(), batchSize_);
  nlohmann::json batch = nlohmann::json::array();
  // Copied, not moved, because a refused batch must still be in the queue.
  for (size_t i = 0; i < n; ++i) batch.push_back(queue_[i]);
  // Set before Send, so an answer that came during the call would still clear it.
  inFlight_ = true;
  WebRequest r{.method = "POST",
               .url = collector_,
               .body = nlohmann::json{{"events", batch}}.dump(),
               .headers = {{"Content-Type", "application/json"}},
               .timeoutSeconds = 5,
               .maxResponseBytes = 4096};
  // The callback holds this, so the sink must outlive the request.
  Web().Send(std::move(r), [this, n](const WebResponse& w) {
    inFlight_ = false;
    if (w.status < 200 || w.status >= 300) {
      LogWarn("analytics: collector did not take {} events ({} {})", n, w.status, w.error);
      return;  // kept for the next try
    }
    // The queue may have dropped its oldest meanwhile; remove at most what is there.
    const size_t drop = std::min(n, queue_.size());
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(drop));
    delivered_ += n;
  });
}

EventSink& EventLog() {
  static EventSink sink;
  return sink;
}

}  // namespace tellomi
