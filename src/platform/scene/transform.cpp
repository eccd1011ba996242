/*
 * Builds 2D world matrices from local position, rotation and scale along the parent chain, and
 * converts world values back into local ones. A setter marks the object and all its descendants
 * dirty and bumps their versions; the world matrix is then rebuilt on the next read and cached, so
 * a change that skips MarkDirty would leave stale results.
 */
#include "platform/scene/transform.h"

#include <cmath>

#include "platform/scene/game_object.h"

namespace tellomi {

// The right-hand matrix acts first, so a world matrix is parent * local. The z offsets just add.
Affine2D Affine2D::operator*(const Affine2D& o) const {
  Affine2D r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  r.tz = tz + o.tz;
  return r;
}

Affine2D Affine2D::Inverse() const {
  Affine2D r;
  float det = Determinant();
  if (std::fabs(det) < 1e-20f) {
    // A zero scale has no inverse. Rather than divide by zero, the linear part becomes zero and
    // every point maps to (-tx, -ty).
    r.a = r.d = 0;
    r.tx = -tx;
    r.ty = -ty;
    r.tz = -tz;
    return r;
  }
  float inv = 1.0f / det;
  r.a = d * inv;
  r.b = -b * inv;
  r.c = -c * inv;
  r.d = a * inv;
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  r.tz = -tz;
  return r;
}

Transform* Transform::Parent() const {
  GameObject* p = owner_->Parent();
  return p ? &p->GetTransform() : nullptr;
}

void Transform::MarkDirty() {
  dirty_ = true;
  ++version_;
  for (GameObject* child : owner_->Children()) child->GetTransform().MarkDirty();
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalEulerAngles(Vec3 e) {
  localEuler_ = e;
  MarkDirty();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}
void Transform::SetLocalRotationZ(float deg) {
  localEuler_.z = deg;
  MarkDirty();
}

Affine2D Transform::LocalMatrix() const {
  float rz = localEuler_.z * kDeg2Rad;
  float cz = std::cos(rz), sz = std::sin(rz);
  // Exact mirrors for the common 180-degree flips, instead of cos() rounding.
  auto fold = [](float deg) {
    // A y angle of 180 turns an x scale of 2 into -2, and one of 60 squashes it to 1.
    float w = std::fmod(std::fabs(deg), 360.0f);
    if (w == 0.0f) return 1.0f;
    if (w == 180.0f) return -1.0f;
    return std::cos(deg * kDeg2Rad);
  };
  float sx = localScale_.x * fold(localEuler_.y);
  float sy = localScale_.y * fold(localEuler_.x);
  Affine2D m;
  m.a = cz * sx;
  m.b = sz * sx;
  m.c = -sz * sy;
  m.d = cz * sy;
  m.tx = localPosition_.x;
  m.ty = localPosition_.y;
  m.tz = localPosition_.z;
  return m;
}

const Affine2D& Transform::WorldMatrix() const {
  if (dirty_) {
    Transform* parent = Parent();
    world_ = parent ? parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
    dirty_ = false;
  }
  return world_;
}

Vec3 Transform::Position() const {
  const Affine2D& m = WorldMatrix();
  return {m.tx, m.ty, m.tz};
}

void Transform::SetPosition(Vec3 p) {
  Transform* parent = Parent();
  if (!parent) {
    SetLocalPosition(p);
    return;
  }
  const Affine2D& pm = parent->WorldMatrix();
  Vec2 local = pm.Inverse().Apply(p.xy());
  SetLocalPosition({local, p.z - pm.tz});
}

float Transform::RotationZ() const {
  const Affine2D& m = WorldMatrix();
  // With z at 30 and y at 180, the x axis reads as -150 while the y axis still gives 30.
  float angle = std::atan2(m.b, m.a) * kRad2Deg;
  // Under a mirror the x axis flips, so read the angle off the y axis instead.
  if (m.Determinant() < 0) angle = std::atan2(-m.c, m.d) * kRad2Deg;
  return WrapAngle(angle);
}

void Transform::SetRotationZ(float deg) {
  float delta = WrapAngle(deg - RotationZ());
  Transform* parent = Parent();
  // Under a mirrored parent the world angle falls as the local one rises, so to turn from 0 to 20
  // the local angle drops by 20.
  bool mirrored = parent && parent->WorldMatrix().Determinant() < 0;
  SetLocalRotationZ(localEuler_.z + (mirrored ? -delta : delta));
}

Vec3 Transform::LossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = Parent(); p; p = p->Parent()) {
    Vec3 ps = p->LocalScale();
    s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
  }
  return s;
}

Vec2 Transform::Right() const { return WorldMatrix().ApplyVector({1, 0}).Normalized(); }
Vec2 Transform::Up() const { return WorldMatrix().ApplyVector({0, 1}).Normalized(); }

}  // namespace tellomi
