#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"

namespace tellomi {

class Animator;
class GameObject;
class SkeletonAnimation;
class SpriteRenderer;

// The idle and reaction animations of one bystander scene, and whether the idle loops.
struct BystanderScene {
  std::string_view idle;
  std::string_view reaction;
  bool loops = false;
  // Only the names are set; nothing starts (the first dances).
  bool namesOnly = false;
};
// Scene `n` of the plain table (or of the dancers' with `dance`); false for a number outside it.
bool FindBystanderScene(int n, bool dance, BystanderScene& out);

// A bystander figure acting out a small scene: it idles (a loop or a one-shot with its own
// sound loops) until level data sets it off with Active(), then plays its reaction once with
// its sounds and stays in the last pose. Skeletal figures choose their scene by number from the
// tables; sprite figures swap pictures.
class StickAnimController final : public Component {
 public:
  Animator* anim = nullptr;
  bool isSpine = true;
  std::vector<std::string> listIdleSprite;
  std::vector<std::string> listActiveSprite;
  std::string angry;
  // Never shown: the reaction's random index stays below the idle pictures' count.
  std::string unknow;
  SpriteRenderer* renderer = nullptr;
  SpriteRenderer* renderer1 = nullptr;
  SkeletonAnimation* spine = nullptr;
  int numberOfAnim = 0;
  std::string idleAnim;
  std::string activeAnim;
  bool isDance = false;
  GameObject* zAnim = nullptr;
  bool clamp = false;
  bool sleep = false;
  GameObject* police = nullptr;
  bool haveThief = false;
  bool isNew = false;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Active();
  void GetAction(int a);

  // Sound hooks named by the figure's animation events.
  void Slap();
  void StickAngry();
  void ThiefLaugh();
  void GirlLaugh();
  void SoundSnoring();
  void Chewing();

 private:
  Sequence Laugh();
  Sequence Sleep();
  Sequence Whistle();
  Sequence CatchLater();
  bool started_ = false;
};

// A bystander whose scene has named "before" and "after" animations, often with a second
// figure: a robbery, a catch, a toilet scene, eating an apple, walking.
class StickAnimController2 final : public Component {
 public:
  std::string animTruoc;
  std::string animTruoc1;
  std::string animSau;
  std::string animSau1;
  bool isLoop = true;
  bool isRob = false;
  bool isSnap = false;
  bool isWC = false;
  bool isEatApple = false;
  bool isWalk = false;
  bool isNemDep = false;
  SkeletonAnimation* spine = nullptr;
  SkeletonAnimation* spine2 = nullptr;
  GameObject* police = nullptr;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Active();

 private:
  Sequence LaughThen(const char* loopAfter);
  Sequence CatchLater();
  Sequence SlapLater();
};

// What sets bystander scenes off in a level: a figure sliding on the rope into this trigger
// calls Active() on every target's scene. With `killsFigure` the disturbed bystanders knock
// that figure off the rope (a woken sleeper, a thief caught in the act).
class BystanderTrigger final : public Component {
 public:
  std::vector<GameObject*> targets;
  bool once = true;
  bool killsFigure = false;

  void Fields(FieldVisitor& v) override;
  void OnTriggerEnter2D(Collider2D* other) override;
  int Times() const { return times_; }

 private:
  int times_ = 0;
};

// The snoring bubble over a sleeper; its animation's event calls Snoring.
class ZController final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Snoring();
};

}  // namespace tellomi
