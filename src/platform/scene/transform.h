#pragma once

#include "platform/core/math.h"

namespace tellomi {

class GameObject;

// 2D affine with a z for draw order. Rotations about x or y fold into mirrors and squashes,
// which is what a y-rotation of 180 means on a flat stage.
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1;  // columns: (a, b) is the x axis, (c, d) the y axis
  float tx = 0, ty = 0, tz = 0;

  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  Affine2D operator*(const Affine2D& o) const;
  Affine2D Inverse() const;
  float Determinant() const { return a * d - b * c; }
};

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* Owner() const { return owner_; }
  Transform* Parent() const;

  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Vec3 LocalEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(Vec3 e);
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);
  float LocalRotationZ() const { return localEuler_.z; }
  void SetLocalRotationZ(float deg);

  // World space.
  Vec3 Position() const;
  void SetPosition(Vec3 p);
  void SetPosition2D(Vec2 p) { SetPosition({p, Position().z}); }
  Vec2 Position2D() const { return Position().xy(); }
  // World z angle: the sum of the z angles up the chain, mirrored where a parent mirrors.
  float RotationZ() const;
  void SetRotationZ(float deg);
  // World scale, as the product of local scales (2D axes only meaningful).
  Vec3 LossyScale() const;

  Vec2 Right() const;  // world direction of local +x
  Vec2 Up() const;     // world direction of local +y

  Vec2 TransformPoint(Vec2 local) const { return WorldMatrix().Apply(local); }
  Vec2 InverseTransformPoint(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }
  Vec2 TransformVector(Vec2 local) const { return WorldMatrix().ApplyVector(local); }
  Vec2 InverseTransformVector(Vec2 world) const {
    return WorldMatrix().Inverse().ApplyVector(world);
  }

  const Affine2D& WorldMatrix() const;
  Affine2D LocalMatrix() const;

  // Bumped on every change of this transform or a parent; physics uses it to sync bodies.
  uint64_t Version() const { return version_; }
  void MarkDirty();

 private:
  friend class GameObject;
  GameObject* owner_;
  Vec3 localPosition_{};
  Vec3 localEuler_{};
  Vec3 localScale_{1, 1, 1};
  mutable Affine2D world_{};
  mutable bool dirty_ = true;
  uint64_t version_ = 1;
};

}  // namespace tellomi
