#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "platform/physics/physics_world.h"

namespace tellomi::physics_test {

constexpr float kDt = 0.02f;

inline BodyDesc Desc(BodyType type, Vec2 position, float gravityScale = 1) {
  BodyDesc d;
  d.type = type;
  d.position = position;
  d.gravityScale = gravityScale;
  return d;
}

inline ColliderDesc Solid(uint64_t tag, int layer = 0) {
  ColliderDesc d;
  d.userTag = tag;
  d.layer = layer;
  return d;
}

inline ColliderDesc Trigger(uint64_t tag, int layer = 0) {
  ColliderDesc d = Solid(tag, layer);
  d.isTrigger = true;
  return d;
}

inline char KindLetter(ContactKind kind) {
  switch (kind) {
    case ContactKind::ContactBegin:
      return 'B';
    case ContactKind::ContactStay:
      return 'S';
    case ContactKind::ContactEnd:
      return 'E';
    case ContactKind::TriggerEnter:
      return 'N';
    case ContactKind::TriggerStay:
      return 'T';
    case ContactKind::TriggerExit:
      return 'X';
  }
  return '?';
}

inline bool SamePair(const ContactEvent& e, ColliderId a, ColliderId b) {
  return (e.colliderA == a && e.colliderB == b) || (e.colliderA == b && e.colliderB == a);
}

// What the last step reported for one pair: "-" for nothing, one letter per event, several
// events in brackets, so that a run of steps reads like "--BSSSE--".
inline std::string StepLetters(const PhysicsWorld& world, ColliderId a, ColliderId b) {
  std::string letters;
  for (const ContactEvent& e : world.Reports()) {
    if (SamePair(e, a, b)) letters += KindLetter(e.kind);
  }
  if (letters.empty()) return "-";
  if (letters.size() == 1) return letters;
  return "[" + letters + "]";
}

// Checks the protocol over a run of steps: one report per pair and step, begin only for a pair
// that was not touching, stay and end only for one that was, A below B.
class ReportChecker {
 public:
  void Check(const PhysicsWorld& world) {
    std::map<std::pair<uint32_t, uint32_t>, int> seen;
    for (const ContactEvent& e : world.Reports()) {
      ASSERT_LT(e.colliderA.value, e.colliderB.value);
      auto key = std::make_pair(e.colliderA.value, e.colliderB.value);
      ++seen[key];
      const bool was = touching_.count(key) > 0;
      switch (e.kind) {
        case ContactKind::ContactBegin:
        case ContactKind::TriggerEnter:
          EXPECT_FALSE(was) << ContactKindName(e.kind) << " " << key.first << "-" << key.second;
          touching_[key] = e.kind == ContactKind::TriggerEnter;
          ++begins;
          break;
        case ContactKind::ContactStay:
        case ContactKind::TriggerStay:
          EXPECT_TRUE(was) << ContactKindName(e.kind) << " " << key.first << "-" << key.second;
          if (was) {
            EXPECT_EQ(touching_[key], e.kind == ContactKind::TriggerStay);
          }
          break;
        case ContactKind::ContactEnd:
        case ContactKind::TriggerExit:
          EXPECT_TRUE(was) << ContactKindName(e.kind) << " " << key.first << "-" << key.second;
          touching_.erase(key);
          ++ends;
          break;
      }
    }
    // Every touching pair must hear something each step.
    for (const auto& [key, trigger] : touching_) {
      EXPECT_TRUE(seen.count(key)) << "silent pair " << key.first << "-" << key.second;
    }
    for (const auto& [key, count] : seen) {
      if (count > 1) {
        // Only an interrupted pair may end and begin again in one batch.
        EXPECT_EQ(2, count) << key.first << "-" << key.second;
      }
    }
  }

  size_t Touching() const { return touching_.size(); }
  int begins = 0;
  int ends = 0;

 private:
  std::map<std::pair<uint32_t, uint32_t>, bool> touching_;
};

}  // namespace tellomi::physics_test
