#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/draw_list.h"
#include "platform/scene/component.h"

namespace tellomi {

class Renderer;
class TextureCache;
class TextRasterizer;
class TextCache;
class Camera;
class Scene;

// The drawing services of the running app. Null while nothing draws (most tests), so components
// must cope without it.
struct Graphics {
  Renderer* renderer = nullptr;
  TextureCache* textures = nullptr;
  TextRasterizer* rasterizer = nullptr;
  TextCache* texts = nullptr;
};
Graphics* ActiveGraphics();
void SetActiveGraphics(Graphics* graphics);

// What a world drawable needs to turn world geometry into screen triangles.
struct WorldDrawContext {
  Graphics& graphics;
  const Camera& camera;
  float pixelsPerUnit = 1;
  Vec2 ToScreen(Vec2 world) const;
};

// Base of everything drawn in the world through the main camera, ordered by sorting layer, then
// order, then z (smaller z nearer).
class WorldDrawable : public Component {
 public:
  int sortingLayer = 0;
  int sortingOrder = 0;

  void OnEnable() override;
  void OnDisable() override;
  virtual void Draw(WorldDrawContext& context) = 0;
  // Runs before anything of the frame is drawn, for drawables that draw others into a target of
  // their own. Returns the layers (a mask) whose drawables it drew: the world pass leaves them out.
  virtual uint32_t DrawOffscreen(WorldDrawContext& /*context*/) { return 0; }

 protected:
  DrawKeys Keys() const;
  void DrawableFields(FieldVisitor& v) {
    v("sortingLayer", sortingLayer);
    v("sortingOrder", sortingOrder);
  }
};

// Draws every enabled world drawable of the scene through its main camera.
void DrawWorld(Scene& scene, Graphics& graphics);
// The drawables enabled now, in no particular order (for tests and stats).
const std::vector<WorldDrawable*>& EnabledDrawables();

}  // namespace tellomi
