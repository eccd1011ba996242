#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "platform/skeleton/skeleton_loader.h"

namespace tellomi::testing_skeleton {

// A two-bone arm: "root" and "arm" (length 1). The slot "arm" shows a line; "tip" has two
// circles. Animations:
//   swing (1 s): arm rotates 0 -> 90 linearly, events "half" at 0.5 and "done" at 1.0
//   lift (2 s): root moves up 0 -> 2 linearly; tip colour keyed red at 0
//   tipswap (1 s): tip attachment "big" from 0.5
inline const char* kArmJson = R"({
  "format": "tellomi-skeleton", "version": 1, "name": "arm",
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "length": 1}
  ],
  "slots": [
    {"name": "arm", "bone": "arm", "attachment": "stick", "color": "#ffffff"},
    {"name": "tip", "bone": "arm", "attachment": "small"}
  ],
  "attachments": {
    "arm": {"stick": {"type": "line", "thickness": 0.2}},
    "tip": {"small": {"type": "circle", "center": [1, 0], "radius": 0.1},
            "big": {"type": "circle", "center": [1, 0], "radius": 0.3}}
  },
  "skins": {
    "default": {"tip": {"color": "#00ff00"}},
    "blue": {"arm": {"color": "#0000ff"}},
    "bare": {"tip": {"attachment": null}}
  },
  "animations": {
    "swing": {
      "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
      "events": [{"time": 0.5, "name": "half"}, {"time": 1.0, "name": "done"}]
    },
    "lift": {
      "duration": 2,
      "bones": {"root": {"translate": [{"time": 0, "y": 0}, {"time": 2, "y": 2}]}},
      "slots": {"tip": {"color": [{"time": 0, "color": "#ff0000"}]}}
    },
    "tipswap": {
      "duration": 1,
      "slots": {"tip": {"attachment": [{"time": 0, "name": "small"}, {"time": 0.5, "name": "big"}]}}
    }
  }
})";

inline std::shared_ptr<const SkeletonData> ParseString(const std::string& text,
                                                       const std::string& file = "test.json") {
  std::istringstream in(text);
  return ParseSkeletonData(in, file);
}

inline std::shared_ptr<const SkeletonData> ArmData() {
  return ParseString(kArmJson, "arm.json");
}

}  // namespace tellomi::testing_skeleton
