#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/animation/animator_controller.h"
#include "platform/scene/component.h"

namespace tellomi::test {

// A component with one field of every kind a curve can drive, and a method events can call.
class AnimProbe : public Component {
 public:
  float value = 0;
  int count = 0;
  bool on = false;
  Color tint = Color::White();
  Vec2 offset;
  std::string sprite;
  std::vector<std::string> heard;  // "Method:arg" per call

  void Fields(FieldVisitor& v) override {
    v("value", value);
    v("count", count);
    v("on", on);
    v("tint", tint);
    v("offset", offset);
    v("sprite", sprite);
  }
  bool Call(std::string_view method, const MessageArg& arg) override {
    if (method != "Ping" && method != "Shut") return false;
    if (arg.probe) return true;
    heard.push_back(std::string(method) + ":" + arg.s);
    return true;
  }
};

inline ClipPtr ClipFrom(const std::string& text) {
  std::istringstream in(text);
  return ParseClips(in, "clip.json").at(0);
}

inline ControllerPtr ControllerFrom(const std::string& text) {
  std::istringstream in(text);
  return ParseController(in, "ctl.json");
}

}  // namespace tellomi::test
