/*
 * Links nested coroutines to the run that drives them and records what the innermost one waits
 * for. Awaiting a child pushes it on the run's stack and jumps into it; its final suspend pops it
 * and jumps back to the parent, which rethrows any stored error. The wait types only fill in the
 * run's wait slot and leave the coroutine suspended until the scheduler resumes it.
 */
#include "platform/scene/sequence.h"

#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace tellomi {

std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.run && !p.run->stack.empty()) p.run->stack.pop_back();
  if (p.continuation) return p.continuation;
  // A root has no parent to go on with, so control returns to whoever called resume().
  return std::noop_coroutine();
}

std::coroutine_handle<> Sequence::await_suspend(Handle parent) {
  promise_type& child = handle_.promise();
  child.continuation = parent;
  child.run = parent.promise().run;
  if (child.run) child.run->stack.push_back(handle_);
  return handle_;
}

void Sequence::await_resume() {
  if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

namespace {

SequenceRun* RunOf(Sequence::Handle h) {
  SequenceRun* run = h.promise().run;
  // Without a run nothing is registered, so the coroutine just stays suspended.
  if (!run) LogError("a timed sequence waited outside the scheduler");
  return run;
}

}  // namespace

void WaitSeconds::await_suspend(Sequence::Handle h) const {
  if (SequenceRun* run = RunOf(h)) run->wait = {WaitKind::GameTime, run->clock->Time() + seconds};
}

void WaitRealSeconds::await_suspend(Sequence::Handle h) const {
  if (SequenceRun* run = RunOf(h))
    run->wait = {WaitKind::RealTime, run->clock->RealTime() + seconds};
}

void NextFrame::await_suspend(Sequence::Handle h) const {
  if (SequenceRun* run = RunOf(h)) {
    run->wait = {};
    run->wait.kind = WaitKind::Frame;
    run->wait.frame = run->clock->FrameCount();
  }
}

void WaitUntil::await_suspend(Sequence::Handle h) const {
  if (SequenceRun* run = RunOf(h)) {
    run->wait = {};
    run->wait.kind = WaitKind::Condition;
    run->wait.condition = condition;
  }
}

void WaitWhile::await_suspend(Sequence::Handle h) const {
  if (SequenceRun* run = RunOf(h)) {
    run->wait = {};
    run->wait.kind = WaitKind::Condition;
    run->wait.condition = [c = condition] { return !c(); };
  }
}

}  // namespace tellomi
