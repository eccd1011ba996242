#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/skeleton/skeleton_data.h"

namespace tellomi {

class Skeleton;

enum class AnimationEventType {
  Start,      // the entry began playing (after any delay)
  Interrupt,  // another entry replaced it; it now fades out
  End,        // it is no longer applied (faded out or cleared); its TrackEntry is gone after this
  Complete,   // a loop finished, or a one-shot reached its end (once)
  Event,      // a keyed event of the animation
};

struct AnimationEvent {
  AnimationEventType type = AnimationEventType::Event;
  int track = 0;
  const AnimationData* animation = nullptr;
  const EventKey* event = nullptr;  // only for Event

  std::string_view AnimationName() const {
    return animation ? std::string_view(animation->name) : std::string_view();
  }
  // The keyed event's name; for other types the type's own name ("start", "complete", ...).
  std::string_view Name() const;
};

// One animation playing (or queued) on a track. Owned by the AnimationState: a pointer stays valid
// until the entry's End event, or for a queued entry until it is dropped.
class TrackEntry {
 public:
  const AnimationData& Animation() const { return *animation_; }
  int Track() const { return track_; }
  bool Loop() const { return loop_; }
  // Seconds played; negative while a delay is still running.
  float TrackTime() const { return trackTime_; }
  // Where in the clip the pose is taken from.
  float AnimationTime() const;
  // 0..1: how far the crossfade from the previous entry has come (1 without one).
  float MixWeight() const;
  bool IsMixing() const { return mixingFrom_ != nullptr; }
  const TrackEntry* MixingFrom() const { return mixingFrom_.get(); }
  const TrackEntry* Next() const { return next_.get(); }

  float timeScale = 1;
  float mixDuration = 0;  // taken from the state's mix table when the entry is made
  float alpha = 1;        // overall weight of this track

 private:
  friend class AnimationState;
  const AnimationData* animation_ = nullptr;
  int track_ = 0;
  bool loop_ = false;
  float trackTime_ = 0;
  float lastEventTime_ = -1;  // track time up to which events have fired; < 0 before the start
  float mixTime_ = 0;
  float delay_ = 0;    // for queued entries: seconds after the previous one ends
  float nextDue_ = 0;  // track time at which `next_` takes over
  std::unique_ptr<TrackEntry> mixingFrom_;
  std::unique_ptr<TrackEntry> next_;
};

// Plays animations of one skeleton's data on layered tracks. Track 0 poses the whole figure;
// higher tracks change only the bones and slots their animations key, on top.
class AnimationState {
 public:
  using Listener = std::function<void(const AnimationEvent&)>;

  explicit AnimationState(std::shared_ptr<const SkeletonData> data);
  ~AnimationState();
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  const SkeletonData& Data() const { return *data_; }

  // Crossfade length when one animation replaces another; 0.1 s unless set.
  void SetDefaultMix(float seconds) { defaultMix_ = seconds; }
  float DefaultMix() const { return defaultMix_; }
  // A crossfade length for one pair (unknown names are logged and ignored).
  void SetMix(std::string_view from, std::string_view to, float seconds);
  float MixFor(const AnimationData* from, const AnimationData* to) const;

  // Replaces what the track plays, crossfading from the current entry; the queue behind it is
  // dropped. Unknown names are logged and change nothing (nullptr).
  TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
  // Plays after the last entry of the track: a one-shot ends at its duration, a looping entry at
  // the end of the loop in which it was reached. Then `delay` more seconds pass (a negative delay
  // starts the crossfade that much earlier). On an empty track it starts after `delay`.
  TrackEntry* AddAnimation(int track, std::string_view name, bool loop, float delay = 0);
  // Fades the track out to nothing (to the setup pose on track 0) over `mixSeconds`.
  TrackEntry* SetEmptyAnimation(int track, float mixSeconds);
  void ClearTrack(int track);
  void ClearTracks();

  TrackEntry* Current(int track);
  const TrackEntry* Current(int track) const;
  // The name playing on the track, empty when none.
  std::string_view CurrentName(int track) const;

  void SetTimeScale(float scale) { timeScale_ = scale; }
  float TimeScale() const { return timeScale_; }

  // Advances every track by `dt` seconds (times the time scales), firing events in order.
  void Update(float dt);
  // Poses the skeleton: setup pose first, then every track from 0 upwards.
  void Apply(Skeleton& skeleton);

  // With a listener, events go to it as they happen (after the call that caused them finishes its
  // bookkeeping); without one they queue up for TakeEvents.
  void SetListener(Listener listener) { listener_ = std::move(listener); }
  // Moves the queued events into `out` (which is cleared first).
  void TakeEvents(std::vector<AnimationEvent>& out);
  size_t PendingEvents() const { return pending_.size(); }

  // A clip with no timelines, used by SetEmptyAnimation.
  static const AnimationData& EmptyAnimation();

 private:
  struct MixEntry {
    const AnimationData* from;
    const AnimationData* to;
    float seconds;
  };

  std::unique_ptr<TrackEntry>& Slot(int track);
  std::unique_ptr<TrackEntry> NewEntry(int track, const AnimationData& anim, bool loop,
                                       const AnimationData* previous);
  TrackEntry* Replace(int track, std::unique_ptr<TrackEntry> entry);
  void ScheduleNext(TrackEntry& entry);
  void AdvanceEntry(TrackEntry& entry, float dt);
  void AdvanceMixingFrom(TrackEntry& entry, float dt);
  void FireKeyed(TrackEntry& entry, float from, float to);
  void EndChain(std::unique_ptr<TrackEntry> entry);
  void ApplyEntry(TrackEntry& entry, Skeleton& skeleton, bool base, float alpha);
  void ApplyAnimation(const AnimationData& anim, float time, Skeleton& skeleton, bool base,
                      float alpha);
  void Emit(AnimationEventType type, const TrackEntry& entry, const EventKey* key = nullptr);
  void Deliver();

  std::shared_ptr<const SkeletonData> data_;
  std::vector<std::unique_ptr<TrackEntry>> tracks_;
  std::vector<MixEntry> mixes_;
  std::vector<AnimationEvent> pending_;
  std::vector<uint8_t> boneKeyed_, slotColorKeyed_, slotAttachmentKeyed_;
  Listener listener_;
  float defaultMix_ = 0.1f;
  float timeScale_ = 1;
  bool delivering_ = false;
};

}  // namespace tellomi
