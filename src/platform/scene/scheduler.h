#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/sequence.h"

namespace tellomi {

class Clock;
class Component;

// Runs the timed sequences and delayed calls of one scene, after the per-frame updates.
class Scheduler {
 public:
  explicit Scheduler(Clock& clock) : clock_(clock) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the sequence's first step at once, up to its first wait.
  SequenceHandle Start(Component* owner, Sequence sequence);
  void Stop(SequenceHandle handle);
  void StopAll(Component* owner);
  bool IsRunning(SequenceHandle handle) const;
  size_t RunningCount() const;

  void Invoke(Component* owner, std::string name, double delay, std::function<void()> fn,
              double repeat = -1);
  void CancelInvoke(Component* owner, std::string_view name);
  void CancelAllInvokes(Component* owner);
  bool IsInvoking(const Component* owner, std::string_view name) const;

  // Called once per frame, after the per-frame updates.
  void Tick();

  const Clock& GetClock() const { return clock_; }

 private:
  struct Delayed {
    Component* owner;
    std::string name;
    double due;
    double repeat;
    std::function<void()> fn;
    bool cancelled = false;
  };

  bool Ready(const SequenceRun& run) const;
  void Resume(SequenceRun& run);
  void Destroy(SequenceRun& run);
  void Compact();

  Clock& clock_;
  std::vector<std::unique_ptr<SequenceRun>> runs_;
  std::vector<Delayed> delayed_;
  uint64_t nextId_ = 1;
  int ticking_ = 0;
  int running_ = 0;  // inside a sequence's resume: its frame must not be destroyed yet
};

}  // namespace tellomi
