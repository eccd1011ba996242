/*
 * Carries balls between two linked portals over several frames. The trigger handler freezes a ball
 * and places it at the partner; a later Update hides it and hands its package over, and the
 * partner's Update shows it and, one update on, gives back its motion. Until the handover,
 * currentObjs keeps a ball from being taken in twice. The queue and arrived_ run in parallel, one
 * frame number for each package, so they must be pushed and popped together.
 */
#include "objects/portal.h"

#include <algorithm>

#include "objects/object_tags.h"
#include "platform/animation/animator.h"
#include "platform/animation/particles.h"
#include "platform/core/log.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(TeleportPortal);

namespace {
void Trigger(Animator* a, std::string_view name) {
  if (a && a->HasParameter(name)) a->SetTrigger(name);
}
}  // namespace

void TeleportPortal::Fields(FieldVisitor& v) {
  v("other", other);
  v("pos", pos);
  v("ani", ani);
  v("isUsing", isUsing);
  v("par", par);
  v("Used", Used);
}

void TeleportPortal::Start() {
  _transform = &GetTransform();
  if (!ani) ani = GetComponent<Animator>();
}

Vec3 TeleportPortal::ReferencePoint() const {
  return pos ? pos->GetTransform().Position() : GetTransform().Position();
}

void TeleportPortal::PauseFor(float seconds) {
  Used = true;
  // Taking the larger value lets a new pause lengthen the one that is running but not shorten it.
  usedFor_ = std::max(usedFor_, seconds);
}

void TeleportPortal::Resett() { PauseFor(kPartnerPause); }

void TeleportPortal::OnTriggerEnter2D(Collider2D* collider) {
  if (Used || !collider) return;
  if (SoundManager* sound = SoundManager::Instance()) sound->Teleport();
  GameObject& o = collider->attachedRigidbody() ? collider->attachedRigidbody()->Object()
                                                : collider->Object();
  if (!o.CompareTag(tags::kBall)) return;
  Transform* t = &o.GetTransform();
  // A ball reported again while it is on its way is taken in once.
  if (std::find(currentObjs.begin(), currentObjs.end(), t) != currentObjs.end()) return;
  currentObjs.push_back(t);
  Trigger(ani, "Active");
  TakeIn(*t);
}

void TeleportPortal::TakeIn(Transform& t) {
  // The partner is paused before the ball is placed on it, so that its own trigger does not send
  // the ball straight back.
  if (other) other->PauseFor(kPartnerPause);
  if (par) par->Play();
  ReceivedPackage p;
  p.t = &t;
  p.defaultScale = t.LocalScale();
  Rigidbody2D* rb = t.Owner()->GetComponent<Rigidbody2D>();
  if (rb) {
    // The motion must be saved before it is zeroed below; the kinematic body then stays put, out
    // of gravity's reach, until its release.
    p.defaultVelocity = rb->velocity();
    p.defaultAngularVelocity = rb->angularVelocity();
    rb->SetVelocity({});
    rb->SetAngularVelocity(0);
    rb->SetBodyType(RigidbodyType2D::Kinematic);
  }
  const Vec3 here = ReferencePoint();
  const Vec3 there = other ? other->ReferencePoint() : here;
  // With this portal at x 2, the ball at 2.5 and the partner at 10, the ball comes out at 10.5, at
  // the partner's height.
  const Vec2 exit{t.Position().x - here.x + there.x, there.y};
  if (rb)
    rb->SetPosition(exit);
  else
    t.SetPosition({exit, there.z});
  taking_.push_back({p, 0});
}

void TeleportPortal::Send(Transform* t, Vec3 defaultScale, Vec2 defaultVelocity,
                          float defaultAngularVelocity) {
  std::erase(currentObjs, t);
  if (other) other->Receive({t, defaultScale, defaultVelocity, defaultAngularVelocity});
}

void TeleportPortal::Receive(const ReceivedPackage& package) {
  queue.push_back(package);
  arrived_.push_back(GetScene().GetClock().FrameCount());
}

void TeleportPortal::Update() {
  const float dt = GetScene().GetClock().DeltaTime();
  if (usedFor_ > 0) {
    usedFor_ -= dt;
    if (usedFor_ <= 0) {
      usedFor_ = 0;
      Used = false;
    }
  }

  // Taken in last frame: out of sight and on to the partner.
  for (size_t i = 0; i < taking_.size();) {
    Taking& k = taking_[i];
    // The first update after the intake only raises the count from 0 to 1; the next one sends the
    // ball on.
    if (k.frames++ == 0) {
      ++i;
      continue;
    }
    // Copied because the erase invalidates `k`; `i` stays, as the next entry slides into its
    // place.
    const ReceivedPackage p = k.package;
    taking_.erase(taking_.begin() + static_cast<std::ptrdiff_t>(i));
    if (p.t) p.t->Owner()->SetActive(false);
    Send(p.t, p.defaultScale, p.defaultVelocity, p.defaultAngularVelocity);
  }

  // Shown last frame: moving again, as it went in.
  if (releaseDue_) {
    releaseDue_ = false;
    Trigger(ani, "pulse");
    if (Transform* t = releasing_.t) {
      if (auto* rb = t->Owner()->GetComponent<Rigidbody2D>()) {
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->SetVelocity(releasing_.defaultVelocity);
        rb->SetAngularVelocity(releasing_.defaultAngularVelocity);
      }
      t->SetLocalScale(releasing_.defaultScale);
    }
    isUsing = false;
  }

  if (nextRelease_ > 0) nextRelease_ -= dt;
  const int64_t frame = GetScene().GetClock().FrameCount();
  while (arrived_.size() < queue.size()) arrived_.push_front(frame - 1);  // queued from outside
  // A package stamped with frame 50 waits until frame 51, whichever portal updates first. This
  // check comes after the release step above, so an object shown now is set moving in the next
  // update.
  if (!isUsing && !queue.empty() && nextRelease_ <= 0 && arrived_.front() < frame) {
    releasing_ = queue.front();
    queue.pop_front();
    arrived_.pop_front();
    if (par) par->Play();
    if (releasing_.t) releasing_.t->Owner()->SetActive(true);
    releaseDue_ = true;
    isUsing = true;
    nextRelease_ = kReleaseGap;
  }
}

}  // namespace tellomi
