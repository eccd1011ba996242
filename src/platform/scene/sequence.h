/*
 * Defines the coroutine type for timed sequences, the types it can wait on and the record the
 * scheduler keeps for each started one. A Sequence owns its frame until Release hands it over, and
 * nothing in the body runs until the frame is resumed or awaited. A wait type stores its request
 * in the WaitState of the run found through the promise, and the scheduler checks that state to
 * decide when to resume the top of the stack.
 */
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace tellomi {

class Component;
struct SequenceRun;

// A timed sequence: a coroutine that waits game seconds, real seconds, frames or conditions.
// `co_await` another Sequence runs it as a child and resumes when it ends.
class [[nodiscard]] Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    std::coroutine_handle<> continuation;
    SequenceRun* run = nullptr;
    // Holds an exception that escaped the body until the awaiting parent or the scheduler reads
    // it.
    std::exception_ptr error;

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    // Starting suspended leaves time to set run before the body reaches its first wait.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Suspending at the end keeps the frame alive, so done() and error can still be read; the
    // owner has to destroy it.
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  // The caller takes over the duty to destroy the frame.
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a child sequence.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent);
  void await_resume();

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

enum class WaitKind { None, GameTime, RealTime, Frame, Condition };

struct WaitState {
  WaitKind kind = WaitKind::None;
  // A deadline on the clock that kind selects, not a remaining time.
  double until = 0;
  int64_t frame = 0;  // the frame in which the wait began
  std::function<bool()> condition;
};

// One started sequence and its chain of awaited children.
class Clock;
struct SequenceRun {
  uint64_t id = 0;
  const Clock* clock = nullptr;
  Component* owner = nullptr;
  Sequence::Handle root;
  // These handles own nothing: root is destroyed by the scheduler and a child by its own Sequence.
  std::vector<std::coroutine_handle<>> stack;  // innermost last
  WaitState wait;
  bool finished = false;
  bool cancelled = false;
};

// Awaitables. Each registers what the running sequence waits for.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitRealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitWhile {
  std::function<bool()> condition;
  bool await_ready() const { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

struct SequenceHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace tellomi
