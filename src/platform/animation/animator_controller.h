#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation_clip.h"

namespace tellomi {

enum class ParamType { Bool, Trigger };

struct AnimatorParam {
  std::string name;
  ParamType type = ParamType::Bool;
  bool defaultValue = false;
};

// A bool parameter compared with `equals`, or a trigger that must be set.
struct AnimatorCondition {
  int param = -1;
  bool equals = true;
};

struct AnimatorState {
  std::string name;
  ClipPtr clip;  // null: an empty state that holds no pose
  float speed = 1;
};

struct AnimatorTransition {
  static constexpr int kAny = -1;
  int from = kAny;
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;                // normalised time of the source state
  float duration = 0;                // read for completeness; the switch is immediate
  bool canTransitionToSelf = false;  // "any" transitions only
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParam> params;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // "any" ones are checked first, then in order
  int defaultState = 0;

  int FindState(std::string_view stateName) const;
  int FindParam(std::string_view paramName) const;
};

using ControllerPtr = std::shared_ptr<const AnimatorController>;

// {"format": "tellomi-controller", "version": 1,
//  "parameters": [{"name", "type": "bool"|"trigger", "default": false}],
//  "states": [{"name", "clip", "speed": 1}], "defaultState" (default: the first state),
//  "transitions": [{"from": state|"any", "to", "conditions": [{"param", "equals": true} or
//                   {"trigger"}], "hasExitTime", "exitTime": 1, "duration",
//                   "canTransitionToSelf"}],
//  "clips": [<clip>, ...]}
// A state's clip names a clip of the file's own "clips" list, or is an asset reference for
// LoadClip ("anim/ui.json#Open"). A transition needs conditions or an exit time.
ControllerPtr ParseController(std::istream& in, const std::string& fileName);
// Read under the assets root once and kept; ClearAnimationCache forgets them.
ControllerPtr LoadController(const std::string& assetPath);

}  // namespace tellomi
