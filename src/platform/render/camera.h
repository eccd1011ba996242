#pragma once

#include "platform/core/math.h"

namespace tellomi {

// Orthographic 2D camera: `orthographicSize` is half the visible height in world units. World y
// points up, screen y points down; the camera position is the centre of the screen.
struct Camera2D {
  Vec2 position;
  float orthographicSize = 5;
  Color background = Color::Hex(0x8ECAE6);
};

// A camera looking at a screen of a given pixel size.
struct CameraView {
  Camera2D camera;
  Vec2 screenSize{540, 960};

  float PixelsPerUnit() const {
    float size = camera.orthographicSize > kEpsilon ? camera.orthographicSize : kEpsilon;
    return screenSize.y / (2 * size);
  }
  float UnitsPerPixel() const { return 1.0f / PixelsPerUnit(); }
  float Aspect() const { return screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f; }
  // Half the visible width and height in world units.
  Vec2 HalfExtents() const { return {camera.orthographicSize * Aspect(), camera.orthographicSize}; }
  Vec2 WorldMin() const { return camera.position - HalfExtents(); }
  Vec2 WorldMax() const { return camera.position + HalfExtents(); }

  Vec2 WorldToScreen(Vec2 world) const {
    float ppu = PixelsPerUnit();
    return {screenSize.x * 0.5f + (world.x - camera.position.x) * ppu,
            screenSize.y * 0.5f - (world.y - camera.position.y) * ppu};
  }
  Vec2 ScreenToWorld(Vec2 screen) const {
    float upp = UnitsPerPixel();
    return {camera.position.x + (screen.x - screenSize.x * 0.5f) * upp,
            camera.position.y - (screen.y - screenSize.y * 0.5f) * upp};
  }
  // A length in world units as pixels, and back.
  float WorldToPixels(float length) const { return length * PixelsPerUnit(); }
  float PixelsToWorld(float pixels) const { return pixels * UnitsPerPixel(); }
};

inline Vec2 WorldToScreen(const Camera2D& camera, Vec2 screenSize, Vec2 world) {
  return CameraView{camera, screenSize}.WorldToScreen(world);
}
inline Vec2 ScreenToWorld(const Camera2D& camera, Vec2 screenSize, Vec2 screen) {
  return CameraView{camera, screenSize}.ScreenToWorld(screen);
}
inline float WorldUnitsPerPixel(const Camera2D& camera, Vec2 screenSize) {
  return CameraView{camera, screenSize}.UnitsPerPixel();
}

}  // namespace tellomi
