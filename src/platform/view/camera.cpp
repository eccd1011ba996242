/*
 * Keeps a shared list of enabled cameras, from which Main picks one, and converts between screen
 * pixels and world units. Both conversions scale by UnitsPerPixel and flip y, so they must change
 * together to stay inverses.
 */
#include "platform/view/camera.h"

#include <algorithm>
#include <vector>

#include "platform/core/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Camera);

namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

// The list holds plain pointers in enabling order, which decides ties in Main.
void Camera::OnEnable() { Cameras().push_back(this); }
void Camera::OnDisable() { std::erase(Cameras(), this); }

Camera* Camera::Main() {
  auto& cams = Cameras();
  for (Camera* c : cams)
    if (c->Object().CompareTag("MainCamera")) return c;
  return cams.empty() ? nullptr : cams.front();
}

float Camera::UnitsPerPixel() const {
  // Avoids dividing by zero while the screen has no height.
  int h = std::max(1, Screen().height);
  return orthographicSize * 2 / static_cast<float>(h);
}

float Camera::HalfWidth() const { return UnitsPerPixel() * Screen().width * 0.5f; }

Vec2 Camera::ScreenToWorld(Vec2 screen) const {
  float upp = UnitsPerPixel();
  Vec2 centre = GetTransform().Position2D();
  // With size 5 and height 1000 a pixel is 0.01 units, so screen y 0 lies 5 above the centre.
  return {centre.x + (screen.x - Screen().width * 0.5f) * upp,
          centre.y - (screen.y - Screen().height * 0.5f) * upp};
}

Vec2 Camera::WorldToScreen(Vec2 world) const {
  float upp = UnitsPerPixel();
  Vec2 centre = GetTransform().Position2D();
  return {(world.x - centre.x) / upp + Screen().width * 0.5f,
          Screen().height * 0.5f - (world.y - centre.y) / upp};
}

}  // namespace tellomi
