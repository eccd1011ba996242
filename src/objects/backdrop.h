#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class Animator;
class ParticleSystem;
class SpriteRenderer;

// The picture behind the levels: one per chapter, an overlay and snow for premium chapters, and
// the seasonal event's own background on the home screen. The picture always covers the
// camera's view, in any window shape. It answers the game's background calls while it lives.
class BackGroundManager final : public Component, public SingleInstance<BackGroundManager> {
 public:
  GameObject* backGroundObj = nullptr;
  SpriteRenderer* backGroundSR = nullptr;
  // By chapter index (chapter - 1).
  std::vector<std::string> backGroundSprites;
  GameObject* layer = nullptr;
  std::vector<std::string> backSprites;
  ParticleSystem* snowPS = nullptr;
  ParticleSystem* batPS = nullptr;
  Animator* miscAni = nullptr;
  GameObject* moonObj = nullptr;
  SpriteRenderer* eventBackgroundSR = nullptr;
  std::string eventSprite;
  std::vector<GameObject*> eventObjs;
  std::vector<GameObject*> nonEventObjs;
  bool isEvent = false;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void Init();
  void SetGameBG(int index, bool isPremium, bool returnHome);
  void DisableEventBg();
  void EnableEventBg();
  void Set(int /*index*/) {}
  // The chapter picture shown now.
  const std::string& Current() const;

 private:
  void Cover(SpriteRenderer* sr);
};

// Shakes the camera (the offsets add up while it shakes, then it eases back) and zooms the rig
// on a point and back out.
class CameraShake final : public Component, public SingleInstance<CameraShake> {
 public:
  static constexpr float kZoomedSize = 5.5f;
  static constexpr float kDefaultSize = 7.5f;

  GameObject* cam = nullptr;
  float shakeTimer = -1;
  float shakePower = 0;
  Vec3 defaultPos;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  void Shake(float power, float seconds);
  bool isShaking() const { return shakeTimer > 0; }
  void ZoomIn(Vec3 pos);
  void ZoomOut();
  bool Zooming() const { return zoom_ != Zoom::None; }

 private:
  enum class Zoom { None, In, Out };
  Zoom zoom_ = Zoom::None;
  Vec3 zoomTo_;
};

// Invisible walls standing just outside the screen's left and right edges, whatever the
// window's shape; refitted when the window or the camera's view changes.
class ColliderWithScreenSize final : public Component,
                                     public SingleInstance<ColliderWithScreenSize> {
 public:
  float colDepth = 4;
  float zPosition = 0;
  // Half the visible width and height in world units.
  Vec2 screenSize;
  GameObject* leftCollider = nullptr;
  GameObject* rightCollider = nullptr;
  Vec3 cameraPos;

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void LateUpdate() override;
  void Fit();

 private:
  int fittedWidth_ = 0, fittedHeight_ = 0;
  float fittedSize_ = 0;
};

// Keeps the whole width of a level in view: a window narrower than 9:16 widens the camera's
// view (a taller orthographic size) so that `minWidth` world units always show across. In a
// window wider than 9:16 the interface is scaled by the window's height instead of its width,
// so the HUD keeps the proportions it has on a phone and its corners move out to the sides.
class FitToScreen final : public Component {
 public:
  float baseSize = 7.5f;
  // What a 9:16 window shows at the base size.
  float minWidth = 8.4375f;

  void Fields(FieldVisitor& v) override;
  void LateUpdate() override;
  // The orthographic size for a window of this aspect (width / height).
  float SizeFor(float aspect) const;
  // The canvases' width-or-height match for a window of this aspect.
  float MatchFor(float aspect) const;
};

// A back-and-forth swing (0.9 to 1.1) or a steady drift of a texture's offset.
class ScrollTexture final : public Component {
 public:
  float speed = 1;
  int direct = -1;
  float speedMove = 0.01f;
  bool isLoop = false;

  void Fields(FieldVisitor& v) override;
  void Update() override;
};

}  // namespace tellomi
