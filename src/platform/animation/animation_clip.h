#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/geometry/easing.h"
#include "platform/scene/component.h"

namespace tellomi {

// How a key moves on to the next one.
enum class KeyInterp { Linear, Constant, Eased };

// What a curve drives. Transform values are local to the parent, like the editor shows them.
enum class CurveTarget {
  PositionX,
  PositionY,
  PositionZ,
  RotationZ,
  ScaleX,
  ScaleY,
  Active,  // the object's own active flag
  Field,   // "Type.field" or "Type.field.x" on a component of the object
};

// Numbers drive floats, ints, bools and single channels; colours drive whole Color fields; text
// drives string fields (sprite paths) and always steps.
enum class CurveValue { Number, Colour, Text };

struct ClipKey {
  float time = 0;
  float number = 0;
  Color colour;
  std::string text;
  KeyInterp interp = KeyInterp::Linear;  // towards the next key
  Ease ease = Ease::Linear;              // when interp is Eased
};

struct ClipCurve {
  std::string path;      // relative to the animated object; "" is the object itself
  std::string property;  // as written in the file
  CurveTarget target = CurveTarget::Field;
  std::string componentType;  // Field only
  std::string fieldName;      // Field only
  char channel = 0;           // 'x', 'y', 'z', 'r', 'g', 'b', 'a' or 0 for the whole field
  CurveValue value = CurveValue::Number;
  std::vector<ClipKey> keys;  // sorted by time, never empty

  float SampleNumber(float time) const;
  Color SampleColour(float time) const;
  const std::string& SampleText(float time) const;
};

struct ClipEvent {
  float time = 0;
  std::string method;
  MessageArg arg;
};

struct AnimationClip {
  std::string name;
  float length = 0;
  bool loop = false;
  std::vector<ClipCurve> curves;
  std::vector<ClipEvent> events;  // sorted by time

  // Clip time for a play time: wrapped when looping, clamped to [0, length] otherwise.
  float ClipTime(float playTime) const;
};

using ClipPtr = std::shared_ptr<const AnimationClip>;

// Clip files. {"format": "tellomi-clip", "version": 1, <clip>} holds one clip;
// {"format": "tellomi-animations", "version": 1, "clips": [<clip>, ...]} several, each named.
//   <clip>:  "name", "length" (default: the last key or event), "loop" (false),
//            "curves": [<curve>], "events": [<event>]
//   <curve>: "path" ("" or "Panel/Title"), "property" (position.x|y|z, rotation.z, scale.x|y,
//            active, "Type.field" or "Type.field.x|y|z|r|g|b|a"), "interp" (default for keys),
//            "type" (number|colour|text; else guessed from the first value),
//            "keys": [{"time", "value", "interp"}]
//   interp:  "linear" (default), "constant" or an ease name ("outBack"); bools and text step.
//   values:  numbers or true/false; colours "#RRGGBB(AA)" or [r, g, b(, a)]; text.
//   <event>: "time", "method", and an optional "string", "int" or "float" argument.
// Broken data throws ContentError naming the file and the field.
std::vector<ClipPtr> ParseClips(std::istream& in, const std::string& fileName);
// "anim/panel.json" (a one-clip file, or the first clip of a list) or "anim/ui.json#Open".
// Files are read under the assets root once and kept.
ClipPtr LoadClip(const std::string& assetRef);
// Forgets every loaded clip and controller (tests, asset reloads).
void ClearAnimationCache();

}  // namespace tellomi
