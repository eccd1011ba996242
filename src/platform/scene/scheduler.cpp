/*
 * Keeps two lists: started coroutines, each with its current wait, and delayed calls with a due
 * time. Start runs a coroutine's first step at once; after that Tick resumes the runs whose wait
 * is over, then makes the calls that are due. Stopping or cancelling only sets flags, and Compact
 * frees the entries once that can be done. The ticking_ and running_ counters hold Compact back
 * while a loop or a coroutine further up the call stack still uses them.
 */
#include "platform/scene/scheduler.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/scene/component.h"

namespace tellomi {

namespace {
// Float sums of frame times fall a hair short of round waits; do not lose a frame to that.
constexpr double kTimeSlack = 1e-6;
}  // namespace

Scheduler::~Scheduler() {
  for (auto& run : runs_) Destroy(*run);
}

SequenceHandle Scheduler::Start(Component* owner, Sequence sequence) {
  if (!sequence.Valid()) return {};
  auto run = std::make_unique<SequenceRun>();
  run->id = nextId_++;
  run->clock = &clock_;
  run->owner = owner;
  run->root = sequence.Release();
  // The promise needs its run before the first resume, since the wait types find the wait slot and
  // the clock through it.
  run->root.promise().run = run.get();
  run->stack.push_back(run->root);
  SequenceRun* raw = run.get();
  runs_.push_back(std::move(run));
  // The vector may grow while the first step starts further sequences; hold the id, not the slot.
  uint64_t id = raw->id;
  Resume(*raw);
  // A sequence that ended or was stopped in its first step gets an empty handle, so a nonzero id
  // means it was still waiting when Start returned.
  if (raw->finished) {
    Destroy(*raw);
    if (!ticking_ && !running_) Compact();
    return {};
  }
  return {id};
}

void Scheduler::Resume(SequenceRun& run) {
  if (run.stack.empty()) {
    run.finished = true;
    return;
  }
  // Clear the old wait first: the resumed code registers its next one before control comes back
  // here.
  run.wait = {};
  ++running_;
  run.stack.back().resume();
  --running_;
  if (run.root.done()) {
    run.finished = true;
    // An error in a child is rethrown in its parent, so only one that leaves the root arrives
    // here.
    if (run.root.promise().error) {
      try {
        std::rethrow_exception(run.root.promise().error);
      } catch (const std::exception& e) {
        LogError("timed sequence failed: {}", e.what());
      } catch (...) {
        LogError("timed sequence failed");
      }
    }
  }
  if (run.cancelled) run.finished = true;
}

void Scheduler::Destroy(SequenceRun& run) {
  run.finished = true;
  if (run.root) {
    run.root.destroy();
    run.root = {};
  }
  run.stack.clear();
}

void Scheduler::Stop(SequenceHandle handle) {
  for (auto& run : runs_)
    if (run->id == handle.id && !run->finished) {
      // Only flags are set, because a sequence may stop itself and its frame must outlive the step
      // it is running.
      run->cancelled = true;
      run->finished = true;
    }
  if (!ticking_ && !running_) Compact();
}

void Scheduler::StopAll(Component* owner) {
  bool any = false;
  for (auto& run : runs_)
    if (run->owner == owner && !run->finished) {
      run->cancelled = true;
      run->finished = true;
      any = true;
    }
  if (any && !ticking_ && !running_) Compact();
}

bool Scheduler::IsRunning(SequenceHandle handle) const {
  for (auto& run : runs_)
    if (run->id == handle.id) return !run->finished;
  return false;
}

size_t Scheduler::RunningCount() const {
  return std::count_if(runs_.begin(), runs_.end(), [](auto& r) { return !r->finished; });
}

void Scheduler::Invoke(Component* owner, std::string name, double delay, std::function<void()> fn,
                       double repeat) {
  delayed_.push_back({owner, std::move(name), clock_.Time() + delay, repeat, std::move(fn)});
}

void Scheduler::CancelInvoke(Component* owner, std::string_view name) {
  for (auto& d : delayed_)
    if (d.owner == owner && d.name == name) d.cancelled = true;
}

void Scheduler::CancelAllInvokes(Component* owner) {
  for (auto& d : delayed_)
    if (d.owner == owner) d.cancelled = true;
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
  for (auto& d : delayed_)
    if (d.owner == owner && d.name == name && !d.cancelled) return true;
  return false;
}

bool Scheduler::Ready(const SequenceRun& run) const {
  switch (run.wait.kind) {
    case WaitKind::None:
      return true;
    case WaitKind::GameTime:
      // With until at 1.0, a clock at 0.9999995 already counts as due.
      return clock_.Time() + kTimeSlack >= run.wait.until;
    case WaitKind::RealTime:
      return clock_.RealTime() + kTimeSlack >= run.wait.until;
    case WaitKind::Frame:
      return clock_.FrameCount() > run.wait.frame;
    case WaitKind::Condition:
      return run.wait.condition && run.wait.condition();
  }
  return true;
}

void Scheduler::Tick() {
  ++ticking_;
  // Sequences started during this tick wait for the next one.
  size_t count = runs_.size();
  for (size_t i = 0; i < count; ++i) {
    SequenceRun* run = runs_[i].get();
    if (run->finished) continue;
    if (!Ready(*run)) continue;
    Resume(*run);
  }
  size_t dcount = delayed_.size();
  for (size_t i = 0; i < dcount; ++i) {
    if (delayed_[i].cancelled || clock_.Time() + kTimeSlack < delayed_[i].due) continue;
    // Copy out: the call may add delayed calls and move the vector.
    std::function<void()> fn = delayed_[i].fn;
    // Counted from the old due time, not from now, so lateness does not build up. Due at 1.0 with
    // repeat 0.5 and first ticked at 1.7, it fires, moves to 1.5 and fires again on the next tick.
    if (delayed_[i].repeat > 0)
      delayed_[i].due += delayed_[i].repeat;
    else
      delayed_[i].cancelled = true;
    if (fn) fn();
  }
  --ticking_;
  if (!ticking_) Compact();
}

void Scheduler::Compact() {
  for (auto& run : runs_)
    if (run->finished && run->root) Destroy(*run);
  std::erase_if(runs_, [](auto& r) { return r->finished; });
  std::erase_if(delayed_, [](auto& d) { return d.cancelled; });
}

}  // namespace tellomi
