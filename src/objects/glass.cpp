/*
 * Turns contacts on a glass's child sensors into breaking, clinking and, where no figures are
 * needed, a win. A body or foot sensor judges a contact by the other object's tag and, for some
 * tags, its energy, then passes the glass's motion before the contact to Break on the shared
 * GlassController. Both sensors read the controller's isBreak before acting, so one glass breaks
 * once. WinIfNoneRequired comes last, after the pieces are out. StickController stands apart and
 * only makes a sound.
 */
#include "objects/glass.h"

#include "level/game_controller.h"
#include "objects/object_tags.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "presentation/sound_manager.h"
#include "progress/pref_keys.h"
#include "progress/pref_values.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GlassController);
TELLOMI_REGISTER_COMPONENT(BodyController);
TELLOMI_REGISTER_COMPONENT(FootGlassController);
TELLOMI_REGISTER_COMPONENT(StickController);

namespace {
SoundManager* Sound() { return SoundManager::Instance(); }

// No body weighs 0, so contact with a bare collider carries no impact energy; a body whose mass is
// zero or less counts as 1.
float MassOf(const Rigidbody2D* rb) { return rb ? (rb->mass > 0 ? rb->mass : 1.0f) : 0.0f; }

float OwnEnergy(const GlassController* g) {
  if (!g || !g->_rigid) return 0;
  return 0.5f * MassOf(g->_rigid) * g->_rigid->velocity().SqrLength();
}

// The glass's velocity as the contact began: the report comes after the solver has already
// stopped it, but the relative velocity is the one it met with.
Vec2 MotionBefore(const Collision2D& c) {
  // The relative velocity is the other's minus the glass's. A glass falling at 6 onto ground with
  // no body reports (0, 6), and 0 - (0, 6) gives (0, -6), its downward motion.
  return (c.rigidbody ? c.rigidbody->velocity() : Vec2{}) - c.relativeVelocity;
}

bool Tagged(const Collision2D& c, std::string_view tag) {
  return c.gameObject && c.gameObject->CompareTag(tag);
}

GlassController* FromParent(Component& c) {
  Transform* p = c.GetTransform().Parent();
  return p ? p->Owner()->GetComponent<GlassController>() : nullptr;
}

// Counted among the level's figures: zero means the glass itself is the goal.
bool NoneRequired() {
  const GameController* gc = GameController::Instance();
  return gc && gc->CheckWin();
}
}  // namespace

// A stick of mass 2 closing at 1 gives 0.5 * 2 * 1 = 1, which just fails the sensors' `> 1` tests.
float ImpactEnergy(const Collision2D& collision) {
  return 0.5f * MassOf(collision.rigidbody) * collision.relativeVelocity.SqrLength();
}

// --- GlassController -------------------------------------------------------------------------

void GlassController::Fields(FieldVisitor& v) {
  v("glass", glass);
  v("listPiece", listPiece);
  v("force", force);
  v("isBreak", isBreak);
  v("_rigid", _rigid);
  v("tut", tut);
  v("isGlass", isGlass);
  v("isTeaCup", isTeaCup);
  v("isCup", isCup);
  v("isBottle", isBottle);
}

void GlassController::Start() {
  if (!_rigid) _rigid = GetComponent<Rigidbody2D>();
  DisplayTut();
}

// The stored key marks a kind as already shown, and is written even with no hint object. Flags are
// not exclusive: with several set, the last one in the table decides whether the hint stays up.
void GlassController::DisplayTut() {
  const std::pair<bool, PrefId> kinds[] = {{isGlass, PrefId::GlassTut},
                                           {isTeaCup, PrefId::TeaCupTut},
                                           {isCup, PrefId::CupTut},
                                           {isBottle, PrefId::BottleTut}};
  for (const auto& [flag, id] : kinds) {
    if (!flag) continue;
    const PrefKey key = KeyOf(id);
    if (ReadInt(key) != 0) {
      HideTut();
    } else {
      if (tut) tut->SetActive(true);
      WriteInt(key, 1);
    }
  }
}

void GlassController::HideTut() {
  if (tut) tut->SetActive(false);
}

// Reduces the motion to a unit direction, so the pieces' push depends on `force` and not on speed:
// (0, -6) becomes (0, -1). No motion gives a zero direction instead of a division by zero.
void GlassController::Break(Vec2 motion) {
  isBreak = true;
  const float len = motion.Length();
  GlassBreak(len > 0 ? motion * (1 / len) : Vec2{});
}

void GlassController::GlassBreak(Vec2 dir) {
  isBreak = true;
  if (glass) {
    for (size_t i = 0; i < 2 && i < glass->ChildCount(); ++i) glass->Child(i)->SetActive(false);
  }
  // The sensors go quiet: their colliders are off.
  for (size_t i = 0; i < 4 && i < Object().ChildCount(); ++i)
    for (Collider2D* c : Object().Child(i)->GetComponents<Collider2D>()) c->SetEnabled(false);
  // Kinematic bodies ignore gravity but keep their velocity, so both speeds are cleared for the
  // broken glass to stay where it is.
  if (_rigid) {
    _rigid->SetVelocity({});
    _rigid->SetAngularVelocity(0);
    _rigid->SetBodyType(RigidbodyType2D::Kinematic);
  }
  for (size_t i = 0; i < kPiecesUsed && i < listPiece.size(); ++i) {
    GameObject* piece = listPiece[i];
    if (!piece) continue;
    piece->SetActive(true);
    if (auto* rb = piece->GetComponent<Rigidbody2D>())
      rb->AddForce(dir * force, ForceMode2D::Impulse);
  }
}

void GlassController::WinIfNoneRequired() {
  if (!NoneRequired()) return;
  GameController* gc = GameController::Instance();
  // NoneRequired is true only when there is a controller, so gc needs no check. Dragging stops
  // even if the run is already won.
  gc->canDrag = false;
  // Reported as the run's finish: setting isWon alone would make the game ignore every later
  // report and leave the level standing with no win shown. Breaking it was the whole goal.
  if (!gc->isWon) gc->OnFinished(gc->levelMap, kStarsForTheGoal, false);
}

// --- BodyController --------------------------------------------------------------------------

void BodyController::Fields(FieldVisitor& v) {
  v("glassController", glassController);
  v("minBreak", minBreak);
}

void BodyController::Start() {
  if (!glassController) glassController = FromParent(*this);
}

float BodyController::GetForce() const { return OwnEnergy(glassController); }

// Blocks, ground and spikes break the glass at any speed, a stick only above an energy of 1. Other
// things clink when the glass's own energy is above 5: at mass 1, speed 3 gives 4.5 and is silent,
// speed 4 gives 8. The hint goes even if nothing breaks.
void BodyController::OnCollisionEnter2D(const Collision2D& c) {
  GlassController* g = glassController;
  if (!g || g->isBreak) return;
  g->HideTut();
  SoundManager* sound = Sound();
  if (Tagged(c, tags::kBlock) || Tagged(c, tags::kGround) || Tagged(c, tags::kSpike)) {
    g->Break(MotionBefore(c));
    if (sound) sound->BreakGlass();
    g->WinIfNoneRequired();
  } else if (Tagged(c, tags::kStick)) {
    if (ImpactEnergy(c) <= 1) return;
    if (sound) sound->ObjVGlass();
    g->Break(MotionBefore(c));
    if (sound) sound->BreakGlass();
    g->WinIfNoneRequired();
  } else if (GetForce() > 5) {
    if (sound) sound->ObjVGlass();
  }
}

// Entering is reported once per touch, so this catches a stick that was resting on the glass and
// is then driven into it harder.
void BodyController::OnCollisionStay2D(const Collision2D& c) {
  GlassController* g = glassController;
  if (!g || g->isBreak || !Tagged(c, tags::kStick) || ImpactEnergy(c) <= 1) return;
  SoundManager* sound = Sound();
  if (sound) sound->ObjVGlass();
  g->Break(MotionBefore(c));
  if (sound) sound->BreakGlass();
  g->WinIfNoneRequired();
}

// --- FootGlassController ---------------------------------------------------------------------

void FootGlassController::Fields(FieldVisitor& v) {
  v("glassController", glassController);
  v("minBreak", minBreak);
}

void FootGlassController::Start() {
  if (!glassController) glassController = FromParent(*this);
}

float FootGlassController::GetForce() const { return OwnEnergy(glassController); }

// The foot withstands more from a stick than the body: it breaks only above 3.5 and clinks between
// 1 and 3.5. At mass 1, speed 2.5 gives 3.125 and clinks, speed 3 gives 4.5 and breaks. Blocks do
// nothing here.
void FootGlassController::OnCollisionEnter2D(const Collision2D& c) {
  GlassController* g = glassController;
  if (!g || g->isBreak) return;
  SoundManager* sound = Sound();
  if (Tagged(c, tags::kGround) || Tagged(c, tags::kSpike)) {
    g->HideTut();
    g->Break(MotionBefore(c));
    if (!NoneRequired()) {
      if (sound) sound->ObjVGlass();
      return;
    }
    if (sound) sound->BreakGlass();
    g->WinIfNoneRequired();
  } else if (Tagged(c, tags::kStick)) {
    g->HideTut();
    const float e = ImpactEnergy(c);
    if (e > 3.5f) {
      g->Break(MotionBefore(c));
      if (sound) sound->BreakGlass();
      g->WinIfNoneRequired();
    } else if (e > 1) {
      if (sound) sound->ObjVGlass();
    }
  } else if (Tagged(c, tags::kBall)) {
    if (ImpactEnergy(c) > 1) g->HideTut();
  }
}

// --- StickController -------------------------------------------------------------------------

void StickController::Fields(FieldVisitor& v) {
  v("_rigid", _rigid);
  v("f", f);
  v("minBreak", minBreak);
}

void StickController::Awake() {
  if (!_rigid) _rigid = GetComponent<Rigidbody2D>();
}

void StickController::OnCollisionEnter2D(const Collision2D& /*collision*/) {
  f = _rigid ? _rigid->velocity().Length() : 0;
  if (f > minBreak) {
    if (SoundManager* sound = Sound()) sound->ObjVObj();
  }
}

}  // namespace tellomi
