/*
 * Poses one figure and turns it into primitives to draw. bones_ holds local poses, slots_ the live
 * slot values and skinnedSlots_ the values they reset to under the current skin. BuildDrawList
 * recomputes world_ from bones_, walks the draw order and has the visible attachments appended to
 * the shared buffers of draw_. Appends are bracketed by Begin and End, because a primitive's
 * ranges are measured from the buffer sizes at those two moments.
 */
#include "platform/skeleton/skeleton.h"

#include <array>
#include <cmath>

#include "platform/core/log.h"

namespace tellomi {

namespace {

constexpr int kCapSegments = 6;  // half circle at each end of a line: smooth at phone size
constexpr int kCircleSegments = 20;

// Unit directions computed once for all round shapes. The cap includes both ends, so 6 segments
// need 7 points; the circle omits 360 degrees, which would repeat its first point.
struct UnitTables {
  std::array<Vec2, kCapSegments + 1> cap;  // -90..+90 degrees
  std::array<Vec2, kCircleSegments> circle;
  UnitTables() {
    for (int i = 0; i <= kCapSegments; ++i) {
      const float a = -kPi / 2 + kPi * float(i) / float(kCapSegments);
      cap[size_t(i)] = {std::cos(a), std::sin(a)};
    }
    for (int i = 0; i < kCircleSegments; ++i) {
      const float a = 2 * kPi * float(i) / float(kCircleSegments);
      circle[size_t(i)] = {std::cos(a), std::sin(a)};
    }
  }
};

const UnitTables& Tables() {
  static const UnitTables tables;
  return tables;
}

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// One length factor for a map that may stretch its axes differently: scales 2 and 0.5 give 1,
// scales 2 and 2 give 2. Mirroring makes the determinant negative, hence the absolute value.
float ScaleOf(const Affine2& m) {
  return std::sqrt(std::fabs(m.Determinant()));
}

}  // namespace

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  bones_.resize(data_->bones.size());
  slots_.resize(data_->slots.size());
  skinnedSlots_.resize(data_->slots.size());
  world_.resize(data_->bones.size());
  // SetSkin runs below only if a "default" skin exists; without one, these values keep the slots
  // from staying at attachment -1, showing nothing.
  for (size_t i = 0; i < data_->slots.size(); ++i) {
    skinnedSlots_[i] = {data_->slots[i].color, data_->slots[i].attachment};
  }
  if (data_->FindSkin("default")) SetSkin("default");
  SetToSetupPose();
  UpdateWorldTransforms();
}

bool Skeleton::SetSkin(std::string_view name) {
  const SkinData* skin = data_->FindSkin(name);
  if (!skin) {
    LogWarn("skeleton {}: no skin \"{}\", keeping \"{}\"", data_->file, name, skinName_);
    return false;
  }
  // Starting again from the slot data drops whatever the previous skin had overridden.
  for (size_t i = 0; i < data_->slots.size(); ++i) {
    skinnedSlots_[i] = {data_->slots[i].color, data_->slots[i].attachment};
  }
  auto dress = [&](const SkinData& s) {
    for (const SkinSlot& e : s.slots) {
      SlotPose& p = skinnedSlots_[size_t(e.slot)];
      // The flag, not the index, tells whether the skin decides: -1 with the flag set hides the
      // slot, without it the value from below stays.
      if (e.setsAttachment) p.attachment = e.attachment;
      if (e.setsColor) p.color = e.color;
    }
  };
  if (const SkinData* base = data_->FindSkin("default"); base && base != skin) dress(*base);
  dress(*skin);
  skinName_ = skin->name;
  SetSlotsToSetupPose();
  return true;
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (size_t i = 0; i < bones_.size(); ++i) {
    const BoneData& b = data_->bones[i];
    bones_[i] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY};
  }
}

void Skeleton::SetSlotsToSetupPose() {
  slots_ = skinnedSlots_;
}

// Changes only the live slot, so the next SetSlotsToSetupPose or successful SetSkin undoes it. On
// false the slot is left as it was.
bool Skeleton::SetAttachment(std::string_view slot, std::string_view attachment) {
  const int s = FindSlot(slot);
  if (s < 0) return false;
  if (attachment.empty()) {
    slots_[size_t(s)].attachment = -1;
    return true;
  }
  const int a = data_->slots[size_t(s)].FindAttachment(attachment);
  if (a < 0) return false;
  slots_[size_t(s)].attachment = a;
  return true;
}

void Skeleton::UpdateWorldTransforms() {
  // Parents have lower indices, so world_[parent] already holds this pass's value. Mirroring is
  // applied to root bones alone, as children inherit it through the product; a root at x = 2 lands
  // at x = -2.
  for (size_t i = 0; i < bones_.size(); ++i) {
    const BonePose& p = bones_[i];
    const Affine2 local = Affine2::FromPose(p.x, p.y, p.rotation, p.scaleX, p.scaleY);
    const int parent = data_->bones[i].parent;
    if (parent >= 0) {
      world_[i] = world_[size_t(parent)] * local;
    } else if (flipX_) {
      world_[i] = Affine2{-1, 0, 0, 1, 0, 0} * local;
    } else {
      world_[i] = local;
    }
  }
}

// The reference points into draw_.primitives, which the next Begin may reallocate, so a primitive
// must be ended before another is begun.
DrawPrimitive& Skeleton::Begin(DrawKind kind, Color color, int slot) {
  DrawPrimitive& p = draw_.primitives.emplace_back();
  p.kind = kind;
  p.color = color;
  p.slot = slot;
  p.firstPoint = uint32_t(draw_.points.size());
  p.firstIndex = uint32_t(draw_.indices.size());
  return p;
}

void Skeleton::End(DrawPrimitive& p) {
  p.pointCount = uint32_t(draw_.points.size()) - p.firstPoint;
  p.indexCount = uint32_t(draw_.indices.size()) - p.firstIndex;
}

namespace {

// A convex fan over the points appended since `first`, indexed from the primitive's start.
void Fan(std::vector<uint16_t>& indices, uint32_t base, uint32_t first, uint32_t count) {
  // The first point is the hub: 20 points give 18 triangles, fewer than 3 give none.
  const auto o = uint16_t(first - base);
  for (uint32_t i = 1; i + 1 < count; ++i) {
    indices.push_back(o);
    indices.push_back(uint16_t(o + i));
    indices.push_back(uint16_t(o + i + 1));
  }
}

// A capsule as a body quad plus a fan round each end's centre: no long slivers, which software
// rasterisers pay for by their bounding boxes. Indices are relative to `base`.
void AppendCapsule(std::vector<Vec2>& pts, std::vector<uint16_t>& indices, uint32_t base,
                   Vec2 p0, Vec2 p1, float radius) {
  Vec2 dir = p1 - p0;
  const float len = dir.Length();
  // A line of no length takes the x axis as its direction, which avoids dividing by zero and
  // yields a round dot.
  dir = len > 1e-6f ? dir / len : Vec2{1, 0};
  const Vec2 n{-dir.y, dir.x};
  const auto o = uint16_t(uint32_t(pts.size()) - base);
  constexpr uint16_t kArc = kCapSegments + 1;
  // Layout from o: p1, its 7 arc points, p0, its 7 arc points. That puts a1 at o + 1, c0 at o + 8
  // and a0 at o + 9, 16 points in all; the pushes below must keep this order.
  const uint16_t c1 = o, a1 = uint16_t(o + 1), c0 = uint16_t(o + 1 + kArc),
                 a0 = uint16_t(o + 2 + kArc);
  pts.push_back(p1);
  for (const Vec2& u : Tables().cap) pts.push_back(p1 + (dir * u.x + n * u.y) * radius);
  pts.push_back(p0);
  for (const Vec2& u : Tables().cap) pts.push_back(p0 - (dir * u.x + n * u.y) * radius);
  for (uint16_t i = 0; i < kCapSegments; ++i) {
    for (uint16_t v : {c1, uint16_t(a1 + i), uint16_t(a1 + i + 1)}) indices.push_back(v);
    for (uint16_t v : {c0, uint16_t(a0 + i), uint16_t(a0 + i + 1)}) indices.push_back(v);
  }
  // The arcs run p1-n..p1+n and p0+n..p0-n.
  const uint16_t quad[] = {a1, uint16_t(a1 + kCapSegments), a0,
                           a1, a0, uint16_t(a0 + kCapSegments)};
  indices.insert(indices.end(), std::begin(quad), std::end(quad));
}

}  // namespace

void Skeleton::EmitCapsule(Vec2 p0, Vec2 p1, float radius, Color color, int slot) {
  DrawPrimitive& p = Begin(DrawKind::Triangles, color, slot);
  AppendCapsule(draw_.points, draw_.indices, p.firstPoint, p0, p1, radius);
  End(p);
}

void Skeleton::EmitDisc(Vec2 center, float radius, Color color, int slot) {
  DrawPrimitive& p = Begin(DrawKind::Triangles, color, slot);
  for (const Vec2& u : Tables().circle) draw_.points.push_back(center + u * radius);
  Fan(draw_.indices, p.firstPoint, p.firstPoint, kCircleSegments);
  End(p);
}

void Skeleton::EmitStroke(std::span<const Vec2> pts, bool closed, float radius, Color color,
                          int slot) {
  DrawPrimitive& p = Begin(DrawKind::Triangles, color, slot);
  // The modulo joins the last point of a closed path to the first: 4 points make 4 capsules
  // closed, 3 open. Neighbours overlap at their shared point, where the caps form a round joint.
  const size_t segments = closed ? pts.size() : pts.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    AppendCapsule(draw_.points, draw_.indices, p.firstPoint, pts[i], pts[(i + 1) % pts.size()],
                  radius);
  }
  End(p);
}

void Skeleton::EmitAttachment(const AttachmentData& a, const Affine2& m, Color color, int slot,
                              bool outlinePass) {
  if (outlinePass && (a.outline <= 0 || a.kind == AttachmentKind::Image)) return;
  const float s = ScaleOf(m);
  const float grow = outlinePass ? a.outline : 0.0f;  // in the bone's units
  switch (a.kind) {
    case AttachmentKind::Line:
      // Thickness 0.05 with outline 0.01 gives radius 0.035 in the outline pass and 0.025 for the
      // shape, leaving a band of 0.01 before scaling.
      EmitCapsule(m.Apply(a.from), m.Apply(a.to), (a.thickness * 0.5f + grow) * s, color, slot);
      break;
    case AttachmentKind::Circle: {
      // Through the full transform, so a squashed bone squashes the circle too.
      DrawPrimitive& p = Begin(DrawKind::Triangles, color, slot);
      const float r = a.radius + grow;
      for (const Vec2& u : Tables().circle) draw_.points.push_back(m.Apply(a.center + u * r));
      Fan(draw_.indices, p.firstPoint, p.firstPoint, kCircleSegments);
      End(p);
      break;
    }
    case AttachmentKind::Polygon: {
      scratch_.clear();
      for (const Vec2& q : a.points) scratch_.push_back(m.Apply(q));
      if (outlinePass) {
        // Edges as round strokes: the half outside the shape is the visible outline.
        EmitStroke(scratch_, a.closed, (a.stroke * 0.5f + a.outline) * s, color, slot);
        break;
      }
      if (a.fill) {
        DrawPrimitive& p = Begin(DrawKind::Triangles, color, slot);
        draw_.points.insert(draw_.points.end(), scratch_.begin(), scratch_.end());
        // The stored triangulation counts from the polygon's first point, as a primitive's indices
        // do, so it is copied unchanged; the points must go in whole and in order.
        draw_.indices.insert(draw_.indices.end(), a.indices.begin(), a.indices.end());
        End(p);
      }
      if (a.stroke > 0) EmitStroke(scratch_, a.closed, a.stroke * 0.5f * s, color, slot);
      break;
    }
    case AttachmentKind::Image: {
      DrawPrimitive& p = Begin(DrawKind::Image, color, slot);
      const Vec2 h = a.size * 0.5f;
      const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
      for (const Vec2& c : corners)
        draw_.points.push_back(m.Apply(a.center + Vec2::Rotate(c, a.rotation)));
      for (uint16_t i : {0, 1, 2, 0, 2, 3}) draw_.indices.push_back(i);
      p.imagePath = &a.imagePath;
      End(p);
      break;
    }
  }
}

const DrawList& Skeleton::BuildDrawList() {
  UpdateWorldTransforms();
  draw_.Clear();
  const std::vector<int>& order = data_->drawOrder;
  auto emit = [&](int slotIndex, bool outlinePass) {
    const SlotPose& pose = slots_[size_t(slotIndex)];
    if (pose.attachment < 0) return;
    const SlotData& slot = data_->slots[size_t(slotIndex)];
    const AttachmentData& a = slot.attachments[size_t(pose.attachment)];
    // The outline takes only alpha from slot and attachment, not their hue: a slot at alpha 0.5
    // halves the outline's alpha along with the shape's.
    Color c = outlinePass ? a.outlineColor.WithAlpha(a.outlineColor.a * pose.color.a * a.color.a)
                          : Multiply(pose.color, a.color);
    c = Multiply(c, tint_);
    if (c.a <= 0) return;
    EmitAttachment(a, world_[size_t(slot.bone)], c, slotIndex, outlinePass);
  };
  // Each run of neighbouring slots with the same non-zero group is drawn twice, outlines before
  // shapes, so no outline crosses a shape of its run. Groups 0, 2, 2, 0 make three runs; a slot in
  // group 0 stands alone.
  for (size_t i = 0; i < order.size();) {
    const int group = data_->slots[size_t(order[i])].outlineGroup;
    size_t j = i + 1;
    if (group != 0) {
      while (j < order.size() && data_->slots[size_t(order[j])].outlineGroup == group) ++j;
    }
    for (size_t k = i; k < j; ++k) emit(order[k], true);
    for (size_t k = i; k < j; ++k) emit(order[k], false);
    i = j;
  }
  if (debugBones_) {
    for (size_t b = 0; b < world_.size(); ++b) {
      DrawPrimitive& p = Begin(DrawKind::Polyline, Color::Red(), -1);
      const Affine2& m = world_[b];
      draw_.points.push_back(m.Apply({0, 0}));
      // The minimum of 0.02 keeps bones without a length visible.
      draw_.points.push_back(m.Apply({std::max(data_->bones[b].length, 0.02f), 0}));
      End(p);
    }
  }
  return draw_;
}

}  // namespace tellomi
