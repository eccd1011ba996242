/*
 * Plays animations on numbered tracks, queues and crossfades them, and poses a skeleton from the
 * result. Each track owns one current entry, which in turn owns the queue behind it through next_
 * and the older entries it is fading from through mixingFrom_. Update moves time on and swaps in
 * queued entries; Apply then lays the tracks over the setup pose from 0 upwards. Events go to
 * pending_ first and reach the listener only when the state is settled again, or wait there for
 * TakeEvents. A negative trackTime_ marks an entry that has not started yet.
 */
#include "platform/skeleton/animation_state.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/skeleton/skeleton.h"

namespace tellomi {

namespace {

constexpr int kMaxTracks = 16;
// A huge step over a tiny loop must not spin for ever; past this many loops per step the
// earliest ones fire nothing.
constexpr float kMaxLoopsPerStep = 1000;
constexpr size_t kMaxPendingEvents = 4096;

constexpr uint8_t kRotate = 1, kTranslate = 2, kScale = 4;

float Mix(float from, float to, float alpha) {
  return alpha >= 1 ? to : from + (to - from) * alpha;
}

}  // namespace

std::string_view AnimationEvent::Name() const {
  switch (type) {
    case AnimationEventType::Start:
      return "start";
    case AnimationEventType::Interrupt:
      return "interrupt";
    case AnimationEventType::End:
      return "end";
    case AnimationEventType::Complete:
      return "complete";
    case AnimationEventType::Event:
      return event ? std::string_view(event->name) : std::string_view();
  }
  return "";
}

float TrackEntry::AnimationTime() const {
  const float t = std::max(trackTime_, 0.0f);
  const float d = animation_->duration;
  // At 2.5 s a 1 s loop shows 0.5. A duration of 0 must not reach fmod, which would give NaN, so
  // it takes the clamp below.
  if (loop_ && d > 0) return std::fmod(t, d);
  return std::min(t, d);
}

float TrackEntry::MixWeight() const {
  // A zero fade length counts as fully mixed, which also avoids the division. Otherwise 0.05 s
  // into a 0.2 s fade gives 0.25.
  if (!mixingFrom_ || mixDuration <= 0) return 1;
  return std::clamp(mixTime_ / mixDuration, 0.0f, 1.0f);
}

const AnimationData& AnimationState::EmptyAnimation() {
  static const AnimationData empty{"<empty>", 0, {}, {}, {}};
  return empty;
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

AnimationState::~AnimationState() = default;

void AnimationState::SetMix(std::string_view from, std::string_view to, float seconds) {
  const AnimationData* a = data_->FindAnimation(from);
  const AnimationData* b = data_->FindAnimation(to);
  if (!a || !b) {
    LogWarn("skeleton {}: mix {} -> {}: unknown animation", data_->file, from, to);
    return;
  }
  // The pair has a direction: a mix from a to b says nothing about b to a. Setting a pair again
  // replaces its time.
  for (MixEntry& m : mixes_) {
    if (m.from == a && m.to == b) {
      m.seconds = seconds;
      return;
    }
  }
  mixes_.push_back({a, b, seconds});
}

float AnimationState::MixFor(const AnimationData* from, const AnimationData* to) const {
  for (const MixEntry& m : mixes_) {
    if (m.from == from && m.to == to) return m.seconds;
  }
  return defaultMix_;
}

std::unique_ptr<TrackEntry>& AnimationState::Slot(int track) {
  // Growing the vector moves the slots, so a reference from here is good only until the next
  // growth. Callers check the range first, as a negative track would turn into a huge index.
  if (size_t(track) >= tracks_.size()) tracks_.resize(size_t(track) + 1);
  return tracks_[size_t(track)];
}

TrackEntry* AnimationState::Current(int track) {
  if (track < 0 || size_t(track) >= tracks_.size()) return nullptr;
  return tracks_[size_t(track)].get();
}

const TrackEntry* AnimationState::Current(int track) const {
  if (track < 0 || size_t(track) >= tracks_.size()) return nullptr;
  return tracks_[size_t(track)].get();
}

std::string_view AnimationState::CurrentName(int track) const {
  const TrackEntry* e = Current(track);
  return e ? std::string_view(e->animation_->name) : std::string_view();
}

std::unique_ptr<TrackEntry> AnimationState::NewEntry(int track, const AnimationData& anim,
                                                     bool loop, const AnimationData* previous) {
  auto e = std::make_unique<TrackEntry>();
  e->animation_ = &anim;
  e->track_ = track;
  e->loop_ = loop;
  e->mixDuration = previous ? MixFor(previous, &anim) : 0;
  return e;
}

void AnimationState::Emit(AnimationEventType type, const TrackEntry& entry, const EventKey* key) {
  if (pending_.size() >= kMaxPendingEvents) {
    // Nobody is reading them; keep the newest half.
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(kMaxPendingEvents / 2));
  }
  pending_.push_back({type, entry.track_, entry.animation_, key});
}

void AnimationState::Deliver() {
  if (!listener_ || delivering_) return;
  delivering_ = true;
  // The listener may start animations, which append more events; they are delivered in turn.
  for (size_t i = 0; i < pending_.size(); ++i) {
    // Index and copy, because an event added by the listener can reallocate pending_. The flag at
    // the top makes a nested call return at once and leaves its events to this loop.
    const AnimationEvent ev = pending_[i];
    listener_(ev);
  }
  pending_.clear();
  delivering_ = false;
}

void AnimationState::TakeEvents(std::vector<AnimationEvent>& out) {
  out.clear();
  out.swap(pending_);
}

void AnimationState::EndChain(std::unique_ptr<TrackEntry> entry) {
  if (!entry) return;
  // Deepest first, so End events come out from oldest to newest. An entry that never started sent
  // no Start and gets no End either. The entry is freed on return, along with anything queued
  // behind it.
  EndChain(std::move(entry->mixingFrom_));
  if (entry->trackTime_ >= 0) Emit(AnimationEventType::End, *entry);
}

TrackEntry* AnimationState::Replace(int track, std::unique_ptr<TrackEntry> entry) {
  std::unique_ptr<TrackEntry>& slot = Slot(track);
  std::unique_ptr<TrackEntry> old = std::move(slot);
  if (old) {
    // The replaced entry's queue goes with it; Update has already moved the next entry out before
    // it calls here.
    old->next_.reset();
    if (old->trackTime_ < 0) {
      // It never showed: whatever it was fading from goes on fading into the new one.
      entry->mixingFrom_ = std::move(old->mixingFrom_);
    } else {
      // Emit only queues, so no listener can change tracks_ while slot is held as a reference.
      Emit(AnimationEventType::Interrupt, *old);
      if (entry->mixDuration > 0) {
        entry->mixingFrom_ = std::move(old);
      } else {
        EndChain(std::move(old));
      }
    }
  }
  slot = std::move(entry);
  if (slot->trackTime_ >= 0) Emit(AnimationEventType::Start, *slot);
  return slot.get();
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
  const AnimationData* anim = data_->FindAnimation(name);
  if (!anim || track < 0 || track >= kMaxTracks) {
    LogWarn("skeleton {}: track {}: cannot play \"{}\"", data_->file, track, name);
    return nullptr;
  }
  const TrackEntry* cur = Current(track);
  TrackEntry* e = Replace(track, NewEntry(track, *anim, loop, cur ? cur->animation_ : nullptr));
  Deliver();
  return e;
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay) {
  const AnimationData* anim = data_->FindAnimation(name);
  if (!anim || track < 0 || track >= kMaxTracks) {
    LogWarn("skeleton {}: track {}: cannot queue \"{}\"", data_->file, track, name);
    return nullptr;
  }
  std::unique_ptr<TrackEntry>& slot = Slot(track);
  if (!slot) {
    auto e = NewEntry(track, *anim, loop, nullptr);
    // On an empty track the delay becomes negative track time: 0.5 starts at -0.5, and Start fires
    // once it reaches 0.
    e->trackTime_ = -std::max(delay, 0.0f);
    TrackEntry* out = Replace(track, std::move(e));
    Deliver();
    return out;
  }
  TrackEntry* last = slot.get();
  while (last->next_) last = last->next_.get();
  auto e = NewEntry(track, *anim, loop, last->animation_);
  e->delay_ = delay;
  TrackEntry* out = e.get();
  last->next_ = std::move(e);
  // Only the entry right behind the current one can have a due time; a later one gets its own when
  // the entry before it takes over.
  if (last == slot.get()) ScheduleNext(*last);
  return out;
}

TrackEntry* AnimationState::SetEmptyAnimation(int track, float mixSeconds) {
  if (!Current(track)) return nullptr;
  // The empty animation has no keys, so fading to it returns track 0 to the setup pose and lets a
  // higher track's influence run out.
  auto e = NewEntry(track, EmptyAnimation(), false, nullptr);
  e->mixDuration = std::max(mixSeconds, 0.0f);
  TrackEntry* out = Replace(track, std::move(e));
  Deliver();
  return out;
}

void AnimationState::ClearTrack(int track) {
  if (!Current(track)) return;
  EndChain(std::move(tracks_[size_t(track)]));
  Deliver();
}

void AnimationState::ClearTracks() {
  for (auto& slot : tracks_) EndChain(std::move(slot));
  Deliver();
}

void AnimationState::ScheduleNext(TrackEntry& entry) {
  if (!entry.next_) return;
  const float d = entry.animation_->duration;
  float end = d;
  // A loop hands over at the end of its current round: at 2.5 s with a 1 s duration that is 3.0,
  // and a delay of -0.2 makes it 2.8.
  if (entry.loop_ && d > 0) end = (std::floor(std::max(entry.trackTime_, 0.0f) / d) + 1) * d;
  entry.nextDue_ = end + entry.next_->delay_;
}

// Fires keys in the half-open range (from, to], so a key on a step boundary fires once. A negative
// from lowers the bound to -1, which lets keys at time 0 through.
void AnimationState::FireKeyed(TrackEntry& entry, float from, float to) {
  const AnimationData& anim = *entry.animation_;
  const float d = anim.duration;
  if (!entry.loop_ || d <= 0) {
    // A one-shot holds its last frame: everything up to the end fires once, however far `to` is.
    const float lo = from < 0 ? -1.0f : std::min(from, d);
    const float hi = std::min(to, d);
    for (const EventKey& ev : anim.events) {
      if (ev.time > lo && ev.time <= hi) Emit(AnimationEventType::Event, entry, &ev);
    }
    // lo is capped at the duration, so once the end has been passed Complete does not fire again.
    if (lo < d && to >= d) Emit(AnimationEventType::Complete, entry);
    return;
  }
  float first = from < 0 ? 0.0f : std::floor(from / d);
  const float last = std::floor(to / d);
  first = std::max(first, last - kMaxLoopsPerStep);
  const float lo = from < 0 ? -1.0f : from;
  // With a 1 s duration, a step from 0.8 to 2.1 and a key at 0.5, this gives Complete at 1.0, the
  // key at 1.5 and Complete at 2.0.
  for (float k = first; k <= last; k += 1) {
    const float base = k * d;
    for (const EventKey& ev : anim.events) {
      const float t = base + ev.time;
      if (t > lo && t <= to) Emit(AnimationEventType::Event, entry, &ev);
    }
    const float end = base + d;
    if (end > lo && end <= to) Emit(AnimationEventType::Complete, entry);
  }
}

void AnimationState::AdvanceEntry(TrackEntry& entry, float dt) {
  const float prev = entry.trackTime_;
  entry.trackTime_ += dt;
  if (entry.trackTime_ < 0) return;
  if (prev < 0) Emit(AnimationEventType::Start, entry);
  FireKeyed(entry, entry.lastEventTime_, entry.trackTime_);
  entry.lastEventTime_ = entry.trackTime_;
}

void AnimationState::AdvanceMixingFrom(TrackEntry& entry, float dt) {
  TrackEntry* from = entry.mixingFrom_.get();
  if (!from) return;
  // Older fades first, so a chain that has run out ends before the entry that holds it.
  AdvanceMixingFrom(*from, dt);
  from->trackTime_ += dt * from->timeScale;  // still moving, but its events no longer fire
  entry.mixTime_ += dt;
  if (entry.mixTime_ >= entry.mixDuration) EndChain(std::move(entry.mixingFrom_));
}

void AnimationState::Update(float dt) {
  const float step = std::max(dt, 0.0f) * timeScale_;
  for (size_t t = 0; t < tracks_.size(); ++t) {
    TrackEntry* e = tracks_[t].get();
    if (!e) continue;
    float d = step * e->timeScale;
    AdvanceMixingFrom(*e, d);
    AdvanceEntry(*e, d);
    // One step can pass several queued entries. Going from 0.9 to 1.15 with a hand-over at 1.0
    // passes on 0.15; if the entry was queued long after its due time, the clamp limits that to
    // this step.
    while (e->next_ && e->trackTime_ >= e->nextDue_) {
      // Whatever of this step lies past the hand-over belongs to the next entry.
      const float over = std::clamp(e->trackTime_ - e->nextDue_, 0.0f, d);
      std::unique_ptr<TrackEntry> next = std::move(e->next_);
      e = Replace(int(t), std::move(next));
      ScheduleNext(*e);
      e->mixTime_ = over;
      if (e->mixingFrom_ && e->mixTime_ >= e->mixDuration) EndChain(std::move(e->mixingFrom_));
      AdvanceEntry(*e, over);
      d = over;
    }
  }
  // Delivered after every track has moved, so a listener may change tracks without disturbing the
  // loop.
  Deliver();
}

void AnimationState::Apply(Skeleton& skeleton) {
  // Starting over each time keeps blends from piling up between calls.
  skeleton.SetToSetupPose();
  for (size_t t = 0; t < tracks_.size(); ++t) {
    TrackEntry* e = tracks_[t].get();
    if (e) ApplyEntry(*e, skeleton, t == 0, e->alpha);
  }
}

void AnimationState::ApplyEntry(TrackEntry& entry, Skeleton& skeleton, bool base, float alpha) {
  if (TrackEntry* from = entry.mixingFrom_.get()) {
    // With m at 0.25 and alpha at 1, track 0 moves a quarter of the way from the old pose to the
    // new; a layer applies the old at 0.75 and then the new at 0.25.
    const float m = entry.MixWeight();
    // On track 0 the old pose is whole and the new one blends over it; on layers both are
    // partial, so the old one fades out while the new one fades in.
    ApplyEntry(*from, skeleton, base, base ? alpha : alpha * (1 - m));
    if (entry.trackTime_ >= 0) {
      ApplyAnimation(*entry.animation_, entry.AnimationTime(), skeleton, base, alpha * m);
    }
    return;
  }
  if (entry.trackTime_ < 0) return;
  ApplyAnimation(*entry.animation_, entry.AnimationTime(), skeleton, base, alpha);
}

void AnimationState::ApplyAnimation(const AnimationData& anim, float time, Skeleton& skeleton,
                                    bool base, float alpha) {
  if (alpha <= 0) return;
  const SkeletonData& data = *data_;
  if (base) {
    boneKeyed_.assign(data.bones.size(), 0);
    slotColorKeyed_.assign(data.slots.size(), 0);
    slotAttachmentKeyed_.assign(data.slots.size(), 0);
  }
  // An attachment cannot be blended, so it switches at half weight.
  const bool switchAttachments = alpha >= 0.5f;
  for (const BoneTimeline& tl : anim.bones) {
    BonePose& p = skeleton.Bone(tl.bone);
    const BoneData& b = data.bones[size_t(tl.bone)];
    uint8_t keyed = 0;
    if (!tl.rotate.empty()) {
      // Keys are relative to the setup pose: rotation and translation add to it, scale multiplies
      // it.
      const float target = b.rotation + SampleRotate(tl.rotate, time);
      // Whole turns survive at full weight; blends take the short way round.
      p.rotation = alpha >= 1 ? target : p.rotation + WrapAngle(target - p.rotation) * alpha;
      keyed |= kRotate;
    }
    if (!tl.translate.empty()) {
      const Vec2 v = SampleVec2(tl.translate, time);
      p.x = Mix(p.x, b.x + v.x, alpha);
      p.y = Mix(p.y, b.y + v.y, alpha);
      keyed |= kTranslate;
    }
    if (!tl.scale.empty()) {
      const Vec2 v = SampleVec2(tl.scale, time);
      p.scaleX = Mix(p.scaleX, b.scaleX * v.x, alpha);
      p.scaleY = Mix(p.scaleY, b.scaleY * v.y, alpha);
      keyed |= kScale;
    }
    if (base) boneKeyed_[size_t(tl.bone)] |= keyed;
  }
  for (const SlotTimeline& tl : anim.slots) {
    SlotPose& p = skeleton.Slot(tl.slot);
    if (!tl.color.empty()) {
      p.color = alpha >= 1 ? SampleColor(tl.color, time)
                           : Color::Lerp(p.color, SampleColor(tl.color, time), alpha);
      if (base) slotColorKeyed_[size_t(tl.slot)] = 1;
    }
    if (!tl.attachment.empty()) {
      if (switchAttachments) p.attachment = SampleAttachment(tl.attachment, time);
      if (base) slotAttachmentKeyed_[size_t(tl.slot)] = 1;
    }
  }
  // Layers stop here, so what they do not key keeps the value from the tracks below.
  if (!base) return;
  // What this clip leaves alone goes back to the setup pose as it takes over.
  for (size_t i = 0; i < data.bones.size(); ++i) {
    const uint8_t keyed = boneKeyed_[i];
    if (keyed == (kRotate | kTranslate | kScale)) continue;
    BonePose& p = skeleton.Bone(int(i));
    const BoneData& b = data.bones[i];
    if (!(keyed & kRotate)) {
      p.rotation =
          alpha >= 1 ? b.rotation : p.rotation + WrapAngle(b.rotation - p.rotation) * alpha;
    }
    if (!(keyed & kTranslate)) {
      p.x = Mix(p.x, b.x, alpha);
      p.y = Mix(p.y, b.y, alpha);
    }
    if (!(keyed & kScale)) {
      p.scaleX = Mix(p.scaleX, b.scaleX, alpha);
      p.scaleY = Mix(p.scaleY, b.scaleY, alpha);
    }
  }
  for (size_t i = 0; i < data.slots.size(); ++i) {
    SlotPose& p = skeleton.Slot(int(i));
    const SlotPose& setup = skeleton.SkinnedSlot(int(i));
    if (!slotColorKeyed_[i])
      p.color = alpha >= 1 ? setup.color : Color::Lerp(p.color, setup.color, alpha);
    if (!slotAttachmentKeyed_[i] && switchAttachments) p.attachment = setup.attachment;
  }
}

}  // namespace tellomi
