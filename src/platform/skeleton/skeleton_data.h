#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/geometry/easing.h"

namespace tellomi {

// 2D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  constexpr Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  constexpr float Determinant() const { return a * d - b * c; }
  // Scale, then rotation (degrees), then translation: how a bone composes its local pose.
  static Affine2 FromPose(float x, float y, float rotationDeg, float scaleX, float scaleY);
};

struct BoneData {
  std::string name;
  int parent = -1;  // always lower than the bone's own index
  float length = 0;
  float x = 0, y = 0;
  float rotation = 0;  // degrees, counter-clockwise
  float scaleX = 1, scaleY = 1;
};

enum class AttachmentKind : uint8_t { Line, Circle, Polygon, Image };

// Vector shapes in the bone's space. Colours multiply with the slot colour; the outline is a
// darker band of `outline` width drawn under the shape.
struct AttachmentData {
  std::string name;
  AttachmentKind kind = AttachmentKind::Line;
  Color color = Color::White();
  float outline = 0;
  Color outlineColor = Color::Black();
  // Line: a stroke with round caps from `from` to `to`.
  Vec2 from, to;
  float thickness = 0.05f;
  // Circle.
  Vec2 center;
  float radius = 0.1f;
  // Polygon: filled when `fill`, stroked along its edges when `stroke` > 0.
  std::vector<Vec2> points;
  std::vector<uint16_t> indices;  // triangulation of `points`, made once when loaded
  bool fill = true;
  bool closed = true;
  float stroke = 0;
  // Image: an asset path (an SVG picture) placed as a rectangle around `center`.
  std::string imagePath;
  Vec2 size{0.1f, 0.1f};
  float rotation = 0;
};

struct SlotData {
  std::string name;
  int bone = 0;
  Color color = Color::White();
  int attachment = -1;  // index into `attachments`, -1 shows nothing
  // Consecutive slots in draw order sharing a non-zero group draw all their outlines first, so
  // the group reads as one silhouette.
  int outlineGroup = 0;
  std::vector<AttachmentData> attachments;

  int FindAttachment(std::string_view attachmentName) const;
};

// A skin overrides the shown attachment and/or the colour of some slots.
struct SkinSlot {
  int slot = 0;
  bool setsAttachment = false;
  int attachment = -1;
  bool setsColor = false;
  Color color;
};

struct SkinData {
  std::string name;
  std::vector<SkinSlot> slots;
};

enum class CurveKind : uint8_t { Linear, Stepped, Bezier, Ease };

// How a key moves towards the next one.
struct Curve {
  CurveKind kind = CurveKind::Linear;
  Ease ease = Ease::Linear;
  float c1x = 0, c1y = 0, c2x = 1, c2y = 1;  // cubic Bezier from (0,0) to (1,1)

  // Maps the fraction of the way between two keys to the fraction of the value change.
  float Apply(float t) const;
};

struct RotateKey {
  float time = 0;
  float angle = 0;  // degrees added to the setup rotation
  Curve curve;
};

struct Vec2Key {
  float time = 0;
  Vec2 value;  // translate: added to the setup position; scale: multiplies the setup scale
  Curve curve;
};

struct ColorKey {
  float time = 0;
  Color color;
  Curve curve;
};

struct AttachmentKey {
  float time = 0;
  int attachment = -1;
};

struct BoneTimeline {
  int bone = 0;
  std::vector<RotateKey> rotate;
  std::vector<Vec2Key> translate;
  std::vector<Vec2Key> scale;
};

struct SlotTimeline {
  int slot = 0;
  std::vector<ColorKey> color;
  std::vector<AttachmentKey> attachment;
};

struct EventKey {
  float time = 0;
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

struct AnimationData {
  std::string name;
  float duration = 0;
  std::vector<BoneTimeline> bones;
  std::vector<SlotTimeline> slots;
  std::vector<EventKey> events;  // sorted by time
};

struct SkeletonData {
  std::string name;
  std::string file;
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<int> drawOrder;  // slot indices, back to front
  std::vector<SkinData> skins;
  std::vector<AnimationData> animations;

  int FindBone(std::string_view boneName) const;
  int FindSlot(std::string_view slotName) const;
  const SkinData* FindSkin(std::string_view skinName) const;
  const AnimationData* FindAnimation(std::string_view animationName) const;
};

// Value of a timeline at `time`; before the first key the first value holds, after the last the
// last one. Keys must be sorted by time and not empty.
float SampleRotate(const std::vector<RotateKey>& keys, float time);
Vec2 SampleVec2(const std::vector<Vec2Key>& keys, float time);
Color SampleColor(const std::vector<ColorKey>& keys, float time);
int SampleAttachment(const std::vector<AttachmentKey>& keys, float time);

}  // namespace tellomi
