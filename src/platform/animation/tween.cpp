/*
 * Advances timed changes to scene objects. The factory methods wrap a start reader and a setter as
 * two callbacks, Add stores them in a shared state, and Tick later samples that state and feeds
 * the result to the setter. The runner's list owns the states, while Tween handles hold weak
 * pointers that lapse once an entry is erased. Ending a tween only sets its over flag; Compact
 * erases flagged entries, but not while Tick walks the list. A link component on the object brings
 * its removal to Forget, which ends the callbacks that hold raw object pointers.
 */
#include "platform/animation/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/field_access.h"
#include "platform/core/log.h"
#include "platform/geometry/path.h"
#include "platform/scene/registry.h"

namespace tellomi {

// Marks an object that has tweens, so that its removal reaches the runner through Forget even
// when it has no other component. Registered so that cloning such an object works.
class TweenLink final : public Component {};
TELLOMI_REGISTER_COMPONENT(TweenLink);

// Shared by the runner and the handles. It moves one way: waiting until elapsed reaches delay,
// then started, then over; neither flag is ever cleared again.
struct TweenState {
  GameObject* link = nullptr;
  TweenTiming timing;
  float delay = 0;
  // Includes the delay, so the animated part has run for elapsed - delay. It stands still while
  // the tween is paused, even during the delay.
  double elapsed = 0;
  bool unscaled = false;
  bool paused = false;
  bool started = false;
  bool over = false;  // finished or killed
  std::function<void()> begin;
  std::function<void(float)> apply;
  std::function<void()> onComplete;
};

namespace {

// Summed frame times land a hair short of the end; count those as the end.
constexpr double kEndSlack = 1e-6;

float Mix(float a, float b, float t) {
  return a + (b - a) * t;
}  // eases may overshoot
Vec3 Mix(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}

// Length of all laps without the delay: 0.5 s with 3 loops gives 1.5. An endless tween (loops -1)
// counts as one lap, which gives Finish an end to jump to.
double TotalTime(const TweenTiming& timing) {
  return double(std::max(timing.duration, 0.0f)) * std::max(timing.loops, 1);
}

// Jumps to the end whatever time has run. A tween still in its delay runs begin first, because
// apply mixes from the start value that begin reads.
void Finish(const std::shared_ptr<TweenState>& s) {
  if (!s->started) {
    s->started = true;
    if (s->begin) s->begin();
  }
  if (s->apply) s->apply(SampleTween(s->timing, float(TotalTime(s->timing))).t01);
  // Set before onComplete runs, so a Kill or KillAll from inside the callback skips this tween
  // instead of finishing it twice.
  s->over = true;
  if (auto fn = std::move(s->onComplete)) fn();
}

// Looks for the address in the object's current list and dereferences c only after a match, so a
// pointer to a component that has since been removed can be passed in.
bool HasComponent(const GameObject* o, const Component* c) {
  for (auto& own : o->Components())
    if (own.get() == c) return !c->IsDestroyed();
  return false;
}

}  // namespace

// ----- Tween -----

Tween& Tween::SetEase(Ease ease) {
  if (auto s = state_.lock()) s->timing.ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (auto s = state_.lock()) s->delay = std::max(seconds, 0.0f);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto s = state_.lock()) {
    // Any negative count becomes -1, the endless marker; 0 becomes 1, so a tween plays at least
    // one lap.
    s->timing.loops = loops < 0 ? -1 : std::max(loops, 1);
    s->timing.type = type;
  }
  return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
  if (auto s = state_.lock()) s->unscaled = unscaled;
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto s = state_.lock()) s->onComplete = std::move(fn);
  return *this;
}
// Leaves the entry in the runner's list, flagged as over, until the next Compact. A second call
// does nothing.
void Tween::Kill(bool complete) {
  auto s = state_.lock();
  if (!s || s->over) return;
  if (complete) Finish(s);
  s->over = true;
}
void Tween::Pause() {
  if (auto s = state_.lock()) s->paused = true;
}
void Tween::Play() {
  if (auto s = state_.lock()) s->paused = false;
}
bool Tween::IsActive() const {
  auto s = state_.lock();
  return s && !s->over;
}
bool Tween::IsPlaying() const {
  auto s = state_.lock();
  return s && !s->over && !s->paused;
}
// Gives 0 once the runner has erased the state, so a finished tween's time cannot be relied on
// afterwards.
float Tween::Elapsed() const {
  auto s = state_.lock();
  return s ? float(s->elapsed) : 0.0f;
}

// ----- TweenRunner -----

TweenRunner& TweenRunner::Of(Scene& scene) {
  if (auto* r = scene.System<TweenRunner>()) return *r;
  return *scene.AddSystem(std::make_unique<TweenRunner>());
}

TweenRunner::~TweenRunner() = default;

// Runs neither callback: begin and apply wait for a Tick, so settings chained onto the returned
// handle take effect before the first sample. A destroyed link yields an empty handle, and a null
// link a tween tied to nothing.
Tween TweenRunner::Add(GameObject* link, float duration, std::function<void()> begin,
                       std::function<void(float)> apply) {
  if (link) {
    if (link->IsDestroyed()) return {};
    Component* c = link->GetComponent<TweenLink>();
    if (!c) c = link->AddComponent<TweenLink>();
    // Forget receives only the component, so this map is what leads from it back to the object.
    // Tweens on the same object share one link component.
    links_[c] = link;
  }
  auto s = std::make_shared<TweenState>();
  s->link = link;
  s->timing.duration = std::max(duration, 0.0f);
  s->begin = std::move(begin);
  s->apply = std::move(apply);
  tweens_.push_back(s);
  return Tween(s);
}

Tween TweenRunner::Move(GameObject* o, Vec3 to, float duration) {
  if (!o) return {};
  // Shared because begin writes the start value and apply, a separate callback, reads it on later
  // ticks.
  auto from = std::make_shared<Vec3>();
  return Add(
      o, duration, [o, from] { *from = o->GetTransform().Position(); },
      [o, from, to](float t) { o->GetTransform().SetPosition(Mix(*from, to, t)); });
}

Tween TweenRunner::MoveLocal(GameObject* o, Vec3 to, float duration) {
  if (!o) return {};
  auto from = std::make_shared<Vec3>();
  return Add(
      o, duration, [o, from] { *from = o->GetTransform().LocalPosition(); },
      [o, from, to](float t) { o->GetTransform().SetLocalPosition(Mix(*from, to, t)); });
}

Tween TweenRunner::MovePath(GameObject* o, std::vector<Vec3> points, float duration,
                            PathOptions options) {
  if (!o || (points.empty() && !options.fromCurrent)) return {};
  // Filled by begin and read by apply. The outer shared pointer also keeps both lambdas copyable,
  // which std::function requires and a captured unique_ptr would prevent.
  auto curve = std::make_shared<std::unique_ptr<PathCurve>>();
  // Mutable because it moves the points into the curve; that works since the started flag lets
  // begin run only once.
  auto begin = [o, curve, points = std::move(points), options]() mutable {
    Transform& tr = o->GetTransform();
    if (options.fromCurrent)
      points.insert(points.begin(), options.local ? tr.LocalPosition() : tr.Position());
    *curve = std::make_unique<PathCurve>(std::move(points), options.closed, options.catmullRom);
  };
  auto apply = [o, curve, options](float t) {
    const PathCurve& path = **curve;
    Transform& tr = o->GetTransform();
    Vec3 p = path.PointAt(t);
    if (options.local)
      tr.SetLocalPosition(p);
    else
      tr.SetPosition(p);
    if (options.orientToPath && path.Length() > 0) {
      // Closed paths wrap, so the look-ahead may pass 1; open ones stop at their ends.
      constexpr float kStep = 0.01f;
      Vec3 a = path.PointAt(options.closed ? t - kStep : std::max(t - kStep, 0.0f));
      Vec3 b = path.PointAt(options.closed ? t + kStep : std::min(t + kStep, 1.0f));
      Vec2 d = (b - a).xy();
      // A direction of (0, 1) gives 90 degrees. When the two samples nearly coincide there is no
      // usable direction, so the previous angle stays.
      if (d.SqrLength() > 1e-12f) tr.SetLocalRotationZ(std::atan2(d.y, d.x) * kRad2Deg);
    }
  };
  return Add(o, duration, std::move(begin), std::move(apply));
}

Tween TweenRunner::Scale(GameObject* o, Vec3 to, float duration) {
  if (!o) return {};
  auto from = std::make_shared<Vec3>();
  return Add(
      o, duration, [o, from] { *from = o->GetTransform().LocalScale(); },
      [o, from, to](float t) { o->GetTransform().SetLocalScale(Mix(*from, to, t)); });
}

Tween TweenRunner::Scale(GameObject* o, float to, float duration) {
  return Scale(o, Vec3{to, to, to}, duration);
}

// Mixes plain numbers without seeking the shorter way round: from 350 to 10 passes 180 at the
// halfway point.
Tween TweenRunner::Rotate(GameObject* o, float toDegrees, float duration) {
  if (!o) return {};
  auto from = std::make_shared<float>();
  return Add(
      o, duration, [o, from] { *from = o->GetTransform().LocalRotationZ(); },
      [o, from, toDegrees](float t) {
        o->GetTransform().SetLocalRotationZ(Mix(*from, toDegrees, t));
      });
}

Tween TweenRunner::Fade(GameObject* o, float toAlpha, float duration, std::string_view field) {
  if (!o) return {};
  struct Faded {
    Component* c;
    float from;
  };
  // Each matching component keeps its own start alpha, so differing alphas converge on the target.
  // The list is built when the tween starts; components added later are not faded.
  auto faded = std::make_shared<std::vector<Faded>>();
  std::string name(field);
  auto begin = [o, faded, name] {
    for (auto& c : o->Components()) {
      float a = 0;
      if (!c->IsDestroyed() && GetFieldNumber(*c, name, 'a', a) == FieldAccess::Done)
        faded->push_back({c.get(), a});
    }
    if (faded->empty()) LogWarn("Fade on '{}': no component has a colour '{}'", o->Path(), name);
  };
  auto apply = [o, faded, name, toAlpha](float t) {
    for (const Faded& f : *faded)
      if (HasComponent(o, f.c)) SetFieldNumber(*f.c, name, 'a', Mix(f.from, toAlpha, t));
  };
  return Add(o, duration, std::move(begin), std::move(apply));
}

Tween TweenRunner::FieldTo(GameObject* o, std::string_view property, float to, float duration) {
  if (!o) return {};
  size_t dot = property.find('.');
  if (dot == std::string_view::npos || dot == 0) {
    LogWarn("FieldTo: '{}' is not Type.field", property);
    return {};
  }
  std::string type(property.substr(0, dot));
  std::string field(property.substr(dot + 1));
  char channel = 0;
  if (size_t dot2 = field.find('.'); dot2 != std::string::npos) {
    // For "Lamp.tint.a" the field part is "tint.a": the dot is at 4 and 4 + 2 equals the length 6,
    // so the channel is 'a' and the field is cut to "tint". A suffix that is not exactly one
    // character becomes '?'.
    channel = dot2 + 2 == field.size() ? field[dot2 + 1] : '?';
    field.resize(dot2);
  }
  auto from = std::make_shared<float>();
  auto begin = [o, from, type, field, channel] {
    Component* c = FindComponentByType(*o, type);
    if (!c || GetFieldNumber(*c, field, channel, *from) != FieldAccess::Done)
      LogWarn("FieldTo on '{}': no number field {}.{}", o->Path(), type, field);
  };
  auto apply = [o, from, type, field, channel, to](float t) {
    // Looked up by type on every tick rather than kept as a pointer, so the tween writes nothing
    // while the object has no such component.
    if (Component* c = FindComponentByType(*o, type))
      SetFieldNumber(*c, field, channel, Mix(*from, to, t));
  };
  return Add(o, duration, std::move(begin), std::move(apply));
}

Tween TweenRunner::To(GameObject* link, std::function<float()> get, std::function<void(float)> set,
                      float to, float duration) {
  if (!get || !set) return {};
  auto from = std::make_shared<float>();
  return Add(
      link, duration, [from, get = std::move(get)] { *from = get(); },
      [from, set = std::move(set), to](float t) { set(Mix(*from, to, t)); });
}

Tween TweenRunner::Value(GameObject* link, float from, float to, float duration,
                         std::function<void(float)> set) {
  if (!set) return {};
  return Add(link, duration, nullptr,
             [set = std::move(set), from, to](float t) { set(Mix(from, to, t)); });
}

Tween TweenRunner::Delay(GameObject* link, float seconds, std::function<void()> fn) {
  // With zero duration the total is 0, so the tween finishes on the first tick that reaches the
  // delay, and completion is what calls fn. Killing it with complete calls fn early.
  Tween t = Add(link, 0, nullptr, nullptr);
  t.SetDelay(seconds).OnComplete(std::move(fn));
  return t;
}

int TweenRunner::KillAll(GameObject* o, bool complete) {
  int n = 0;
  // A copy: OnComplete may start or kill tweens.
  auto snapshot = tweens_;
  for (auto& s : snapshot) {
    // Checked for each entry because an earlier OnComplete may have ended this one; the returned
    // count leaves such tweens out. A null object matches the tweens tied to nothing.
    if (s->over || s->link != o) continue;
    if (complete) Finish(s);
    s->over = true;
    ++n;
  }
  Compact();
  return n;
}

void TweenRunner::KillAll() {
  for (auto& s : tweens_) s->over = true;
  Compact();
}

size_t TweenRunner::Count() const {
  return size_t(std::count_if(tweens_.begin(), tweens_.end(), [](auto& s) { return !s->over; }));
}

size_t TweenRunner::CountFor(const GameObject* o) const {
  return size_t(std::count_if(tweens_.begin(), tweens_.end(),
                              [o](auto& s) { return !s->over && s->link == o; }));
}

void TweenRunner::Tick(float dt, float unscaledDt) {
  // A counter rather than a flag, so a Tick called from inside a callback cannot let Compact shift
  // entries under the outer loop.
  ++ticking_;
  // Tweens started during this tick wait for the next one.
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<TweenState> s = tweens_[i];  // held: callbacks may grow the list
    if (s->over || s->paused) continue;
    s->elapsed += s->unscaled ? unscaledDt : dt;
    if (s->elapsed < s->delay) continue;
    if (!s->started) {
      s->started = true;
      if (s->begin) s->begin();
      // Begin may have killed its own tween, and then apply must not run.
      if (s->over) continue;
    }
    double run = s->elapsed - s->delay;
    const bool forever = s->timing.loops < 0;
    const double total = TotalTime(s->timing);
    // With a total of 0.5, a run of 0.4999995 lies within the slack and is set to exactly 0.5, so
    // the last sample lands on the end instead of needing another frame.
    if (!forever && run + kEndSlack >= total) run = total;
    TweenSample sample = SampleTween(s->timing, float(run));
    // Decided here in double, because the sampler received the time rounded to float and might
    // judge the end differently.
    if (!forever && run >= total) sample.finished = true;
    if (s->apply) s->apply(sample.t01);
    // Apply may have killed the tween; without the second check a killed tween would still report
    // completion.
    if (sample.finished && !s->over) {
      s->over = true;
      if (auto fn = std::move(s->onComplete)) fn();
    }
  }
  --ticking_;
  Compact();
}

void TweenRunner::Compact() {
  if (ticking_) return;
  std::erase_if(tweens_, [](auto& s) { return s->over; });
}

void TweenRunner::BeginFrame(Scene& scene) {
  const Clock& clock = scene.GetClock();
  Tick(clock.DeltaTime(), clock.UnscaledDeltaTime());
}

// Reacts only to link components; others are not in the map. It flags the object's tweens without
// running callbacks, and during a tick the flag alone keeps the loop from touching the object
// again.
void TweenRunner::Forget(Component* c) {
  auto it = links_.find(c);
  if (it == links_.end()) return;
  GameObject* o = it->second;
  links_.erase(it);
  for (auto& s : tweens_)
    if (s->link == o) s->over = true;
  Compact();
}

}  // namespace tellomi
