/*
 * Runs the small scenes of bystander figures: an idle animation with its sounds, then a reaction
 * once Active() is called. BystanderTrigger starts that step, calling Active() on the controllers
 * of its targets when a moving, living Human enters. StickAnimController takes its skeletal
 * animations from the numbered tables below or swaps sprites, while StickAnimController2 plays the
 * names stored in its fields. Sequences that wait for skeleton events time some sounds and
 * follow-up loops; StickAnimController also has its events forwarded to hooks through Call. Sounds
 * are skipped when there is no SoundManager.
 */
#include "figures/bystanders.h"

#include "figures/human.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/graphics/renderers.h"
#include "platform/graphics/skeleton_animation.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(StickAnimController);
TELLOMI_REGISTER_COMPONENT(StickAnimController2);
TELLOMI_REGISTER_COMPONENT(ZController);
TELLOMI_REGISTER_COMPONENT(BystanderTrigger);

namespace {

// numberOfAnim is a position in this table, so inserting or reordering entries changes the scene
// of figures with later numbers. Rows that look alike are separate scenes: 5 and 12 share their
// names but only 12 loops its idle, and 6 and 14 share an idle but react differently.
constexpr BystanderScene kScenes[] = {
    {"dienthoai_ngu", "dienthoai_ngu_sau", false},
    {"dienthoai_xem", "dienthoai_xem_sau", false},
    {"dungan_2/banhkep", "dungan_sau", false},
    {"naman", "naman_sau", false},
    {"ngoian", "ngoian_sau_1", false},
    {"soiguong_3phan4", "soiguong_3phan4_sau", false},
    {"tapta", "tapta2_sau", false},
    {"treocay_loop", "treocay_nga", true},
    {"dabong", "dabong_sau", false},
    {"dance_01", "dance_01_sau", true},
    {"dance_02", "dance__02_sau", true},
    {"rungchan", "rungchan_sau", true},
    {"soiguong_3phan4", "soiguong_3phan4_sau", true},
    {"soiguong_chinhdien", "soiguong_chinhdien_sau", true},
    {"tapta", "tapta_sau", false},
    {"tennis", "tennis_sau", true},
    {"ngoian_2/pizza", "ngoian_sau_2", true},
    {"ngoian_khongngu", "ngoian_khongngu_sau", true},
    {"naman_khongngu_2/hotdog", "naman_khongngu_sau_2/hotdog", true},
    {"antrom_stick", "antrom_stick_sau", false},
};

// The first six rows set namesOnly, so GetAction stores their names without starting anything. The
// last two leave it false and start their idle there as well.
constexpr BystanderScene kDances[] = {
    {"Dance1", "Die", true, true},        {"Dance2", "Die", true, true},
    {"Dance3", "Die", true, true},        {"Dance4", "Die", true, true},
    {"Dance5", "Die", true, true},        {"Sing", "Die Sing", true, true},
    {"dance_01", "dance_01_sau", true},   {"dance_02", "dance__02_sau", true},
};

SoundManager* Sound() { return SoundManager::Instance(); }

// Every event of the figure's skeleton reaches the hooks of the same name on `owner`.
void ForwardEvents(SkeletonAnimation* spine, Component* owner) {
  if (!spine) return;
  // The listener keeps a bare pointer to the owner, so it must not fire after that component is
  // gone.
  spine->AddListener([owner](const AnimationEvent& e) {
    // Other animation event types are filtered out. The result of Call is ignored, so an event
    // without a matching hook, such as "cuoi", passes without effect here and is left to the
    // sequences.
    if (e.type == AnimationEventType::Event) owner->Call(e.Name(), MessageArg{});
  });
}

// Waits until the figure's skeleton next reports the event `name`.
Sequence NextEvent(SkeletonAnimation* spine, const char* name) {
  // The count is read when the wait begins, so earlier events do not end it: with 3 already seen,
  // the wait ends once the count reaches 4.
  const int seen = spine->EventCount(name);
  WaitUntil until{[spine, name, seen] { return spine->EventCount(name) > seen; }};
  co_await until;
}

void Show(GameObject* o) {
  if (o) o->SetActive(true);
}

}  // namespace

bool FindBystanderScene(int n, bool dance, BystanderScene& out) {
  const BystanderScene* table = dance ? kDances : kScenes;
  const int size = dance ? static_cast<int>(std::size(kDances)) : static_cast<int>(std::size(kScenes));
  // On false, out is left untouched. The dance table accepts 0 to 7 and the plain one 0 to 19, so
  // number 8 is valid only without dance.
  if (n < 0 || n >= size) return false;
  out = table[n];
  return true;
}

// --- StickAnimController ---------------------------------------------------------------------

void StickAnimController::Fields(FieldVisitor& v) {
  // started_ is not visited, because Start sets it at run time.
  v("anim", anim);
  v("isSpine", isSpine);
  v("listIdleSprite", listIdleSprite);
  v("listActiveSprite", listActiveSprite);
  v("angry", angry);
  v("unknow", unknow);
  v("renderer", renderer);
  v("renderer1", renderer1);
  v("spine", spine);
  v("numberOfAnim", numberOfAnim);
  v("idleAnim", idleAnim);
  v("activeAnim", activeAnim);
  v("isDance", isDance);
  v("zAnim", zAnim);
  v("clamp", clamp);
  v("sleep", sleep);
  v("police", police);
  v("haveThief", haveThief);
  v("isNew", isNew);
}

void StickAnimController::Awake() {
  // A skeleton already set in the field wins over the lookup. Listening from Awake puts the
  // listener in place before Start sets the first animation.
  if (isSpine && !spine) spine = GetComponent<SkeletonAnimation>();
  if (isSpine) ForwardEvents(spine, this);
}

void StickAnimController::OnEnable() {
  // The first enabling is covered by Start's own dance sound.
  if (isDance && started_)
    if (SoundManager* s = Sound()) s->Dance();
}

void StickAnimController::Start() {
  // Set before the early returns, so it holds for sprite figures and for figures without a
  // skeleton too.
  started_ = true;
  if (!isSpine) {
    // With isNew the pictures are left alone both here and in Active, and only the Animator shows
    // the reaction.
    if (!isNew) {
      GameObject& o = Object();
      if (!renderer && o.ChildCount() > 0) renderer = o.Child(0)->GetComponent<SpriteRenderer>();
      // The angry picture goes on the third child, so at least three children are needed before it
      // is looked up.
      if (!renderer1 && o.ChildCount() > 2) renderer1 = o.Child(2)->GetComponent<SpriteRenderer>();
      if (renderer && !listIdleSprite.empty())
        renderer->sprite = listIdleSprite[static_cast<size_t>(
            GameRandom().Range(0, static_cast<int>(listIdleSprite.size())))];
    }
    if (!anim) anim = GetComponent<Animator>();
    return;
  }
  // Returning here matters to Laugh, Sleep and Whistle, which use spine without checking it.
  if (!spine) {
    LogError("StickAnimController on {}: a skeletal figure without its skeleton", Object().Path());
    return;
  }
  // A dancer's idle is started here and always loops, since GetAction may have stored only the
  // names. A number outside the table leaves the names from the fields in use.
  if (isDance) {
    GetAction(numberOfAnim);
    spine->SetAnimation(0, idleAnim, true);
    if (SoundManager* s = Sound()) s->Dance();
  } else if (haveThief) {
    // A thief ignores both numberOfAnim and the names in the fields. Its first animation plays
    // once, and Laugh moves on to the looping second one at the "cuoi" event.
    idleAnim = "antrom_stick_1";
    activeAnim = "antrom_stick_sau";
    spine->SetAnimation(0, idleAnim, false);
    StartSequence(Laugh());
  } else {
    GetAction(numberOfAnim);
    // A sleeper runs both sequences side by side. Whistle simply keeps waiting if the skeleton
    // never reports its event.
    if (sleep) StartSequence(Sleep());
    StartSequence(Whistle());
  }
  // Independent of the branches above, so a clamped dancer starts both sounds.
  if (clamp)
    if (SoundManager* s = Sound()) s->TiengMuoi();
}

// Looks the number up in the table chosen by isDance and keeps the reaction name for Active. In
// the plain table, 7 starts "treocay_loop" as a loop and stores "treocay_nga". A number outside
// the table changes nothing.
void StickAnimController::GetAction(int a) {
  BystanderScene scene;
  if (!FindBystanderScene(a, isDance, scene)) return;
  idleAnim = scene.idle;
  activeAnim = scene.reaction;
  if (!scene.namesOnly && spine) spine->SetAnimation(0, idleAnim, scene.loops);
}

Sequence StickAnimController::Laugh() {
  co_await NextEvent(spine, "cuoi");
  if (SoundManager* s = Sound()) s->Laugh();
  spine->SetAnimation(0, "antrom_stick_2", true);
}

Sequence StickAnimController::Sleep() {
  // For as long as the figure exists: chew at each "an", show the bubble at each "zzz".
  for (;;) {
    // The two waits take strict turns: a second "an" before the next "zzz" makes no chewing sound
    // here.
    co_await NextEvent(spine, "an");
    if (SoundManager* s = Sound()) s->Chew();
    co_await NextEvent(spine, "zzz");
    Show(zAnim);
  }
}

Sequence StickAnimController::Whistle() {
  for (;;) {
    co_await NextEvent(spine, "huytsao");
    if (SoundManager* s = Sound()) s->Whistle();
  }
}

Sequence StickAnimController::CatchLater() {
  // Counted from Active, which has already sounded the alarm and shown the police.
  co_await WaitSeconds{0.5};
  if (SoundManager* s = Sound()) s->CatchedThief();
}

// The branch order is a priority: dance, clamp, thief, then sleep, so a clamped sleeper only
// falls. Nothing here remembers an earlier call, so a second one plays the reaction again; the
// trigger's once flag is what limits repeats.
void StickAnimController::Active() {
  SoundManager* s = Sound();
  if (!isSpine) {
    if (anim) anim->SetBool("isActived", true);
    if (!isNew) {
      if (renderer && !listIdleSprite.empty()) {
        // This draw is independent of the one in Start, so the reaction picture need not match the
        // idle one. With four idle and three active pictures, a draw of 3 leaves the current
        // picture in place.
        const int k = GameRandom().Range(0, static_cast<int>(listIdleSprite.size()));
        if (k < static_cast<int>(listActiveSprite.size()))
          renderer->sprite = listActiveSprite[static_cast<size_t>(k)];
      }
      if (renderer1) renderer1->sprite = angry;
    }
    if (s) {
      // Stopped before Stick starts, so that the stop cannot fall on the new sound.
      s->StopSFX();
      s->Stick();
    }
    return;
  }
  if (isDance) {
    if (s) {
      s->StopSFX();
      s->Stick();
    }
  } else if (clamp) {
    LogDebug("Fall!!!!!");
    if (s) s->Falling();
  } else if (haveThief) {
    Show(police);
    if (s) s->Alarm();
    StartSequence(CatchLater());
  } else if (sleep) {
    // The sleeper's bubble reacts too: its first child gets the angry picture and its own Animator
    // the same flag that sprite figures use.
    if (zAnim) {
      if (zAnim->ChildCount() > 0)
        if (auto* face = zAnim->Child(0)->GetComponent<SpriteRenderer>()) face->sprite = angry;
      if (auto* a = zAnim->GetComponent<Animator>()) a->SetBool("isActived", true);
    }
    if (s) s->Stick();
  } else if (s) {
    s->StickHurt();
  }
  // Shared ending of the skeletal branches. The sounds above do not depend on the skeleton, so
  // they play even without one.
  if (spine) spine->SetAnimation(0, activeAnim, false);
}

void StickAnimController::Slap() {
  if (SoundManager* s = Sound()) s->Slap();
}
void StickAnimController::StickAngry() {
  if (SoundManager* s = Sound()) s->Stick();
}
void StickAnimController::ThiefLaugh() {
  if (SoundManager* s = Sound()) s->Laugh();
}
void StickAnimController::GirlLaugh() {
  if (SoundManager* s = Sound()) s->GirlLaugh();
}
void StickAnimController::SoundSnoring() {
  if (SoundManager* s = Sound()) s->Snoring();
}
void StickAnimController::Chewing() {
  if (SoundManager* s = Sound()) s->Chew();
}

// A hook needs its line here as well as its method, or a skeleton event of that name is dropped.
bool StickAnimController::Call(std::string_view method, const MessageArg& arg) {
  // A probe only asks whether the name is known: the || then stops before the method runs.
  // Otherwise the comma expression runs it and yields true.
  if (method == "Active") return arg.probe || (Active(), true);
  if (method == "Slap") return arg.probe || (Slap(), true);
  if (method == "StickAngry") return arg.probe || (StickAngry(), true);
  if (method == "ThiefLaugh") return arg.probe || (ThiefLaugh(), true);
  if (method == "GirlLaugh") return arg.probe || (GirlLaugh(), true);
  if (method == "SoundSnoring") return arg.probe || (SoundSnoring(), true);
  if (method == "Chewing") return arg.probe || (Chewing(), true);
  return false;
}

// --- StickAnimController2 --------------------------------------------------------------------

void StickAnimController2::Fields(FieldVisitor& v) {
  v("animTruoc", animTruoc);
  v("animTruoc1", animTruoc1);
  v("animSau", animSau);
  v("animSau1", animSau1);
  v("isLoop", isLoop);
  v("isRob", isRob);
  v("isSnap", isSnap);
  v("isWC", isWC);
  v("isEatApple", isEatApple);
  v("isWalk", isWalk);
  v("isNemDep", isNemDep);
  v("spine", spine);
  v("spine2", spine2);
  v("police", police);
}

void StickAnimController2::Start() {
  if (!spine) spine = GetComponent<SkeletonAnimation>();
  if (!spine) {
    // The sounds below still play.
    LogError("StickAnimController2 on {}: no skeleton", Object().Path());
  } else {
    spine->SetAnimation(0, animTruoc, isLoop);
    // The second figure starts here only if it is already active, and always loops. A snap scene
    // instead switches it on below and follows isLoop.
    if (spine2 && spine2->Object().ActiveInHierarchy()) spine2->SetAnimation(0, animTruoc1, true);
    if (isRob) StartSequence(LaughThen("antrom_stick_gun2"));
    if (isSnap && spine2) {
      spine2->Object().SetActive(true);
      spine2->SetAnimation(0, animTruoc1, isLoop);
    }
    if (isWC) StartSequence(LaughThen("wc_boycuoiloop"));
  }
  SoundManager* s = Sound();
  if (!s) return;
  // These flags are not exclusive; each one that is set adds its own sound.
  if (isEatApple) s->AnTao();
  if (isWalk) s->DiTrenCo();
  if (isNemDep) s->NemDep();
}

// The pointer is kept across the wait, so it must point to text that outlives the sequence. Both
// callers pass string literals.
Sequence StickAnimController2::LaughThen(const char* loopAfter) {
  co_await NextEvent(spine, "cuoi");
  if (SoundManager* s = Sound()) s->Laugh();
  spine->SetAnimation(0, loopAfter, true);
}

Sequence StickAnimController2::CatchLater() {
  co_await WaitSeconds{0.5};
  if (SoundManager* s = Sound()) s->CatchedThief();
}

Sequence StickAnimController2::SlapLater() {
  // The slap and the reaction start together after this delay, while Active has already shown the
  // second figure.
  co_await WaitSeconds{0.8};
  if (SoundManager* s = Sound()) s->Slap();
  if (spine) spine->SetAnimation(0, animSau, false);
}

// Only the first matching flag counts, in the order rob, snap, WC, apple; isWalk and isNemDep fall
// through to the plain reaction at the end.
void StickAnimController2::Active() {
  SoundManager* s = Sound();
  if (isRob) {
    if (s) s->Alarm();
    StartSequence(CatchLater());
    Show(police);
    if (spine) spine->SetAnimation(0, animSau, false);
  } else if (isSnap) {
    if (s) s->CatchedThief();
    Show(police);
    if (spine2) spine2->SetAnimation(0, animSau1, false);
    if (spine) spine->SetAnimation(0, animSau, false);
  } else if (isWC) {
    if (spine2) spine2->Object().SetActive(true);
    StartSequence(SlapLater());
  } else if (isEatApple) {
    if (s) s->Falling();
  } else {
    if (spine) spine->SetAnimation(0, animSau, false);
    if (s) s->Stick();
  }
}

bool StickAnimController2::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Active") return arg.probe || (Active(), true);
  return false;
}

// --- BystanderTrigger -----------------------------------------------------------------------

void BystanderTrigger::Fields(FieldVisitor& v) {
  v("targets", targets);
  v("once", once);
  v("killsFigure", killsFigure);
}

void BystanderTrigger::OnTriggerEnter2D(Collider2D* other) {
  if (!other) return;
  // The collider may sit on a child object of the figure, so the search goes up through the
  // parents.
  Human* figure = other->Object().GetComponentInParent<Human>();
  // Waiting or dead figures are turned away before the count, so they do not use up a once
  // trigger.
  if (!figure || !figure->isMoving || figure->isDead) return;
  if (once && times_ > 0) return;
  // Counted before the targets are called, and even when the list is empty.
  ++times_;
  for (GameObject* t : targets) {
    if (!t) continue;
    // A target carrying both kinds of controller has both set off.
    if (auto* a = t->GetComponent<StickAnimController>()) a->Active();
    if (auto* b = t->GetComponent<StickAnimController2>()) b->Active();
  }
  // Comes after the targets have started their reactions. With once set, only the first figure to
  // enter can be killed, because later ones return above.
  if (killsFigure && figure->CanDie()) figure->KillHuman();
}

// --- ZController -----------------------------------------------------------------------------

void ZController::Snoring() {
  if (SoundManager* s = Sound()) s->Snoring();
}

bool ZController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Snoring") return arg.probe || (Snoring(), true);
  return false;
}

}  // namespace tellomi
