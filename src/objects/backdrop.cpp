/*
 * Controls what surrounds a level: the background picture, camera shake and zoom, the side walls
 * and the view size for the window. BackGroundManager publishes a callback through Services() and
 * takes it back when destroyed. FitToScreen writes its camera's orthographic size in each late
 * update, except while CameraShake is zooming and changes the size itself. The background cover
 * and the walls derive their dimensions from the main camera's size.
 */
#include "objects/backdrop.h"

#include <algorithm>

#include "level/game_services.h"
#include "platform/animation/animator.h"
#include "platform/animation/particles.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/physics/physics2d.h"
#include "platform/graphics/renderers.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/ui/canvas.h"
#include "platform/scene/scene.h"
#include "platform/view/camera.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(BackGroundManager);
TELLOMI_REGISTER_COMPONENT(CameraShake);
TELLOMI_REGISTER_COMPONENT(ScrollTexture);
TELLOMI_REGISTER_COMPONENT(ColliderWithScreenSize);
TELLOMI_REGISTER_COMPONENT(FitToScreen);

namespace {
// Both overloads accept null, so an object left unassigned in the scene is simply skipped.
void Show(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
void Show(Component* c, bool shown) {
  if (c) c->Object().SetActive(shown);
}
}  // namespace

// --- BackGroundManager -----------------------------------------------------------------------

void BackGroundManager::Fields(FieldVisitor& v) {
  v("backGroundObj", backGroundObj);
  v("backGroundSR", backGroundSR);
  v("backGroundSprites", backGroundSprites);
  v("layer", layer);
  v("backSprites", backSprites);
  v("snowPS", snowPS);
  v("batPS", batPS);
  v("miscAni", miscAni);
  v("moonObj", moonObj);
  v("eventBackgroundSR", eventBackgroundSR);
  v("eventSprite", eventSprite);
  v("eventObjs", eventObjs);
  v("nonEventObjs", nonEventObjs);
  v("isEvent", isEvent);
}

void BackGroundManager::Awake() {
  // Claiming comes before publishing, so a duplicate cannot replace the first one's callback.
  if (!ClaimInstance()) {
    LogWarn("BackGroundManager: a second one was created; the first stays");
    return;
  }
  Services().setBackground = [this](int index, bool premium, bool allowEvent) {
    SetGameBG(index, premium, allowEvent);
  };
  Init();
}

void BackGroundManager::OnDestroy() {
  // Only the claiming instance clears the callback. It has to, because the lambda captures `this`
  // and would otherwise outlive the object.
  if (Instance() != this) return;
  Services().setBackground = nullptr;
  ReleaseInstance();
}

void BackGroundManager::Init() {
  if (isEvent) {
    Show(eventBackgroundSR, true);
    if (eventBackgroundSR && !eventSprite.empty()) eventBackgroundSR->sprite = eventSprite;
    Show(backGroundObj, false);
  } else {
    Show(eventBackgroundSR, false);
    Show(backGroundObj, true);
  }
  for (GameObject* o : eventObjs) Show(o, isEvent);
  for (GameObject* o : nonEventObjs) Show(o, !isEvent);
}

const std::string& BackGroundManager::Current() const {
  // Static, so the returned reference stays valid when there is no renderer.
  static const std::string none;
  return backGroundSR ? backGroundSR->sprite : none;
}

void BackGroundManager::SetGameBG(int index, bool isPremium, bool returnHome) {
  // A premium index must fit both lists, since both are indexed below. With 12 pictures and 10
  // overlays, index 11 is known for a plain chapter but not for a premium one.
  const bool known = index >= 0 && index < static_cast<int>(backGroundSprites.size()) &&
                     (!isPremium || index < static_cast<int>(backSprites.size()));
  // The fallback recurses at most once, because an unknown index 0 changes nothing and returns. It
  // drops premium when there are no overlays, and passes true so that the event background is left
  // as it is.
  if (!known) {
    // A chapter without its own picture shows chapter 1's.
    if (index != 0) SetGameBG(0, isPremium && !backSprites.empty(), true);
    return;
  }
  Show(backGroundObj, true);
  if (backGroundSR) backGroundSR->sprite = backGroundSprites[static_cast<size_t>(index)];
  if (!returnHome) {
    Show(eventBackgroundSR, false);
    Show(backGroundObj, true);
  }
  Show(layer, isPremium);
  Show(miscAni, false);
  if (!isPremium) {
    if (snowPS) snowPS->Stop();
    return;
  }
  if (layer) {
    if (auto* sr = layer->GetComponent<SpriteRenderer>())
      sr->sprite = backSprites[static_cast<size_t>(index)];
  }
  if (snowPS) snowPS->Play();
  // The extra animation was hidden just above, so it returns only when this draw exceeds 0.8.
  if (GameRandom().Range(0.0f, 1.0f) > 0.8f && miscAni) {
    Show(miscAni, true);
    const int pick = GameRandom().Range(1, 3);
    miscAni->Play(pick == 2 ? "misc_bg2_ani" : "misc_bg_ani");
  }
}

void BackGroundManager::DisableEventBg() {
  // Outside an event the chapter picture is already the one in use, so both switches leave the
  // scene untouched.
  if (!isEvent) return;
  Show(eventBackgroundSR, false);
  Show(backGroundObj, true);
  Show(moonObj, false);
}

void BackGroundManager::EnableEventBg() {
  if (!isEvent) return;
  Show(eventBackgroundSR, true);
  Show(moonObj, true);
  Show(backGroundObj, false);
  if (batPS) batPS->Play();
}

void BackGroundManager::LateUpdate() {
  Cover(backGroundSR);
  Cover(eventBackgroundSR);
  if (layer) Cover(layer->GetComponent<SpriteRenderer>());
}

// Sized to cover the whole view, keeping the picture's shape: a tall window shows all its
// height, a wide one all its width, and nothing of the flat colour shows at the sides.
void BackGroundManager::Cover(SpriteRenderer* sr) {
  const Camera* cam = Camera::Main();
  if (!sr || !cam) return;
  const float h = 2 * cam->orthographicSize;
  const float w = 2 * cam->HalfWidth();
  constexpr float kAspect = 1080.0f / 1920.0f;  // the backgrounds are drawn 9:16
  // The larger of the two candidates wins on each axis. A view 15 high and 20 wide gives max(20,
  // 8.44) by max(15, 35.56), so 20 by 35.56; a view 6 wide gives 8.44 by 15.
  sr->size = {std::max(w, h * kAspect), std::max(h, w / kAspect)};
}

// --- CameraShake -----------------------------------------------------------------------------

void CameraShake::Fields(FieldVisitor& v) {
  v("cam", cam);
  v("shakeTimer", shakeTimer);
  v("shakePower", shakePower);
  v("defaultPos", defaultPos);
}

void CameraShake::Start() {
  if (!ClaimInstance()) return;
  if (!cam) {
    if (Camera* c = Object().GetComponentInChildren<Camera>()) cam = &c->Object();
  }
  // The resting place is read from the scene here, replacing any loaded value; Update eases back
  // to it after a shake.
  if (cam) defaultPos = cam->GetTransform().LocalPosition();
}

// A new call replaces the power and time of a running shake instead of adding to them. Update
// tests for >= 0, so even 0 seconds gives one offset.
void CameraShake::Shake(float power, float seconds) {
  shakePower = power;
  shakeTimer = seconds;
}

void CameraShake::ZoomIn(Vec3 pos) {
  zoom_ = Zoom::In;
  zoomTo_ = pos;
}

void CameraShake::ZoomOut() {
  zoom_ = Zoom::Out;
  zoomTo_ = {};
}

void CameraShake::Update() {
  const float dt = GetScene().GetClock().DeltaTime();
  if (cam) {
    Transform& t = cam->GetTransform();
    if (shakeTimer >= 0) {
      Vec2 d;
      // Redraws until the point lies in the unit circle, so no offset is longer than shakePower.
      // For example, (0.9, 0.9) has squared length 1.62 and is drawn again.
      do {
        d = {GameRandom().Range(-1.0f, 1.0f), GameRandom().Range(-1.0f, 1.0f)};
      } while (d.SqrLength() > 1);
      const Vec3 p = t.Position();
      t.SetPosition({p.x + d.x * shakePower, p.y + d.y * shakePower, p.z});
      shakeTimer -= dt;
    } else if (t.LocalPosition().x != 0) {
      const Vec3 p = t.LocalPosition();
      // Halves the remaining offset each frame, such as 0.08, 0.04, 0.02. The snap below comes
      // under 0.0001 units, whose square is 1e-8.
      const Vec3 back = p + (defaultPos - p) * 0.5f;
      // Snapped home once it is within a hair, so it settles instead of creeping for ever.
      t.SetLocalPosition((back - defaultPos).xy().SqrLength() < 1e-8f ? defaultPos : back);
    }
  }
  if (zoom_ == Zoom::None) return;
  Camera* c = cam ? cam->GetComponent<Camera>() : nullptr;
  // With no camera to resize, the zoom is cancelled; otherwise Zooming() would stay true and
  // FitToScreen would keep skipping its size update.
  if (!c) {
    zoom_ = Zoom::None;
    return;
  }
  // The zoom moves this component's own object, whereas the shake moves `cam`.
  Transform& rig = GetTransform();
  const Vec3 p = rig.Position();
  if (zoom_ == Zoom::In) {
    // The size decides when the zoom ends: from 7.5 to 5.5 at 5 units per second takes about 0.4
    // seconds. The position closes a fifth of its gap per frame and is set exactly at the end.
    if (c->orthographicSize > kZoomedSize) {
      rig.SetPosition(p + (zoomTo_ - p) * 0.2f);
      c->orthographicSize -= 5 * dt;
    } else {
      rig.SetPosition(zoomTo_);
      zoom_ = Zoom::None;
    }
  } else {
    if (c->orthographicSize < kDefaultSize) {
      rig.SetPosition(p + (zoomTo_ - p) * 0.2f);
      c->orthographicSize += 5 * dt;
    } else {
      rig.SetPosition({});
      // The last step can overshoot, for example from 7.46 to 7.54, so the size is set exactly.
      c->orthographicSize = kDefaultSize;
      zoom_ = Zoom::None;
    }
  }
}

// --- ColliderWithScreenSize ------------------------------------------------------------------

void ColliderWithScreenSize::Fields(FieldVisitor& v) {
  v("colDepth", colDepth);
  v("zPosition", zPosition);
  v("screenSize", screenSize);
  v("leftCollider", leftCollider);
  v("rightCollider", rightCollider);
  v("cameraPos", cameraPos);
}

void ColliderWithScreenSize::Start() {
  ClaimInstance();
  auto make = [this](const char* name) {
    GameObject* o = GetScene().CreateObject(name, &Object());
    o->SetLayer(NameToLayer("BackGround"));
    // A unit box, so the scale that Fit() sets becomes the wall's width and height.
    o->AddComponent<BoxCollider2D>()->size = {1, 1};
    return o;
  };
  if (!rightCollider) rightCollider = make("RightCollider");
  if (!leftCollider) leftCollider = make("LeftCollider");
  Fit();
}

void ColliderWithScreenSize::LateUpdate() {
  const Camera* cam = Camera::Main();
  // Compares against the values of the last fit, so walls are moved only after a size change. A
  // camera that merely moves does not trigger a refit.
  if (Screen().width != fittedWidth_ || Screen().height != fittedHeight_ ||
      (cam && cam->orthographicSize != fittedSize_))
    Fit();
}

void ColliderWithScreenSize::Fit() {
  const Camera* cam = Camera::Main();
  // Returns before recording the fitted values, so a first fit without a camera is tried again
  // from LateUpdate.
  if (!cam || !leftCollider || !rightCollider) return;
  fittedWidth_ = Screen().width;
  fittedHeight_ = Screen().height;
  fittedSize_ = cam->orthographicSize;
  cameraPos = cam->GetTransform().Position();
  screenSize = {cam->HalfWidth(), cam->orthographicSize};
  for (GameObject* wall : {leftCollider, rightCollider}) {
    Transform& t = wall->GetTransform();
    t.SetLocalScale({colDepth, 2 * screenSize.y, colDepth});
    // The centre sits half a wall beyond the edge. With the camera at x 0, a half width of 4.2 and
    // depth 4, the right wall's centre is at 6.2 and its inner face at 4.2.
    const float side = wall == rightCollider ? 1.0f : -1.0f;
    // Inner faces flush with the screen's edges.
    t.SetPosition({cameraPos.x + side * (screenSize.x + colDepth / 2), cameraPos.y, zPosition});
  }
}

// --- FitToScreen -----------------------------------------------------------------------------

void FitToScreen::Fields(FieldVisitor& v) {
  v("baseSize", baseSize);
  v("minWidth", minWidth);
}

float FitToScreen::SizeFor(float aspect) const {
  if (aspect <= 0) return baseSize;
  // Half the height needed to show minWidth across. Aspect 0.5 needs 8.4375 / 2 / 0.5 = 8.4375,
  // which beats 7.5; aspect 0.75 needs only 5.625, so the base size stays.
  return std::max(baseSize, minWidth / 2 / aspect);
}

float FitToScreen::MatchFor(float aspect) const {
  // Within a hair of 9:16 counts as 9:16: a phone's odd pixel must not flip the layout.
  const float portrait = minWidth / (2 * baseSize);
  // With the default sizes the limit is 0.5625 * 1.001 = 0.56306, so a 1081 by 1920 window at
  // 0.56302 still matches by width.
  return aspect > portrait * 1.001f ? 1.0f : 0.0f;
}

void FitToScreen::LateUpdate() {
  auto* cam = GetComponent<Camera>();
  if (!cam || Screen().height <= 0) return;
  const float aspect = static_cast<float>(Screen().width) / Screen().height;
  // Canvases are updated before the zoom check, so the interface follows a window resize even
  // during a zoom.
  const float match = MatchFor(aspect);
  for (ui::Canvas* canvas : ui::Canvas::RootCanvases(GetScene()))
    canvas->matchWidthOrHeight = match;
  const float fitted = SizeFor(aspect);
  // A zoom in progress owns the size; only the resting size follows the window.
  const CameraShake* rig = CameraShake::Instance();
  if (rig && rig->Zooming()) return;
  cam->orthographicSize = fitted;
}

// --- ScrollTexture ---------------------------------------------------------------------------

void ScrollTexture::Fields(FieldVisitor& v) {
  v("speed", speed);
  v("direct", direct);
  v("speedMove", speedMove);
  v("isLoop", isLoop);
}

void ScrollTexture::Update() {
  if (isLoop) {
    // Moves 0.01 per update, not per second, and turns round at either limit. A start well outside
    // 0.9 to 1.1 would flip direction on every update and never swing.
    speed += static_cast<float>(direct) * 0.01f;
    if (speed <= 0.9f || speed >= 1.1f) direct = -direct;
  } else {
    // The sign is opposite to the swing's: with the default direct of -1 the offset grows by
    // speedMove per update.
    speed -= speedMove * static_cast<float>(direct);
  }
  if (auto* line = GetComponent<LineRenderer>()) line->textureOffset = {speed, 1};
}

}  // namespace tellomi
