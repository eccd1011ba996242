#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/skeleton/skeleton_data.h"

namespace tellomi {

struct BonePose {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotPose {
  Color color = Color::White();
  int attachment = -1;
};

enum class DrawKind : uint8_t {
  Triangles,  // indexed triangles
  Polyline,   // connected points, one pixel wide (bone debugging)
  Image,      // a quad (corners in order) to be covered by the picture at `imagePath`
};

// One shape of the draw list. Its points and indices live in the list's shared buffers; indices
// count from the primitive's own first point.
struct DrawPrimitive {
  DrawKind kind = DrawKind::Triangles;
  Color color;
  uint32_t firstPoint = 0, pointCount = 0;
  uint32_t firstIndex = 0, indexCount = 0;
  int slot = -1;  // -1 for debug lines
  const std::string* imagePath = nullptr;
};

struct DrawList {
  std::vector<DrawPrimitive> primitives;  // back to front
  std::vector<Vec2> points;
  std::vector<uint16_t> indices;

  std::span<const Vec2> PointsOf(const DrawPrimitive& p) const {
    return {points.data() + p.firstPoint, p.pointCount};
  }
  std::span<const uint16_t> IndicesOf(const DrawPrimitive& p) const {
    return {indices.data() + p.firstIndex, p.indexCount};
  }
  void Clear() {
    primitives.clear();
    points.clear();
    indices.clear();
  }
};

// One posed figure. Everything it outputs is in the skeleton's own space (y up, the root bone's
// parent frame); placing it in the world is the caller's business.
class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& Data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& SharedData() const { return data_; }

  // An unknown name is logged and the current skin stays. "default", when the file has it, lies
  // under every other skin.
  bool SetSkin(std::string_view name);
  const std::string& SkinName() const { return skinName_; }

  // Bones and slots back to the setup pose as the current skin dresses it.
  void SetToSetupPose();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();

  int FindBone(std::string_view name) const { return data_->FindBone(name); }
  int FindSlot(std::string_view name) const { return data_->FindSlot(name); }
  BonePose& Bone(int index) { return bones_[size_t(index)]; }
  const BonePose& Bone(int index) const { return bones_[size_t(index)]; }
  SlotPose& Slot(int index) { return slots_[size_t(index)]; }
  const SlotPose& Slot(int index) const { return slots_[size_t(index)]; }
  // The setup values under the current skin, which animations start from.
  const SlotPose& SkinnedSlot(int index) const { return skinnedSlots_[size_t(index)]; }
  // Shows the named attachment of a slot (empty: nothing); false when either is unknown.
  bool SetAttachment(std::string_view slot, std::string_view attachment);

  void SetFlipX(bool flip) { flipX_ = flip; }
  bool FlipX() const { return flipX_; }
  // Multiplies every colour, e.g. to fade the figure out.
  void SetTint(Color tint) { tint_ = tint; }
  Color Tint() const { return tint_; }
  void SetDebugBones(bool on) { debugBones_ = on; }

  // Bone frames from the current pose, parents first.
  void UpdateWorldTransforms();
  const Affine2& BoneWorld(int index) const { return world_[size_t(index)]; }
  // A bone's origin in skeleton space (after UpdateWorldTransforms).
  Vec2 BoneWorldPosition(int index) const {
    return {world_[size_t(index)].tx, world_[size_t(index)].ty};
  }

  // Updates the world transforms and tessellates every visible attachment, back to front. The
  // returned list is reused by the next call.
  const DrawList& BuildDrawList();

 private:
  void EmitAttachment(const AttachmentData& a, const Affine2& m, Color color, int slot,
                      bool outlinePass);
  void EmitCapsule(Vec2 p0, Vec2 p1, float radius, Color color, int slot);
  void EmitDisc(Vec2 center, float radius, Color color, int slot);
  void EmitStroke(std::span<const Vec2> pts, bool closed, float radius, Color color, int slot);
  DrawPrimitive& Begin(DrawKind kind, Color color, int slot);
  void End(DrawPrimitive& p);

  std::shared_ptr<const SkeletonData> data_;
  std::string skinName_;
  std::vector<BonePose> bones_;
  std::vector<SlotPose> slots_;
  std::vector<SlotPose> skinnedSlots_;
  std::vector<Affine2> world_;
  std::vector<Vec2> scratch_;
  DrawList draw_;
  Color tint_ = Color::White();
  bool flipX_ = false;
  bool debugBones_ = false;
};

}  // namespace tellomi
