#pragma once

#include <span>
#include <string_view>

namespace tellomi {

// The usual Penner curves. Every one maps 0 to 0 and 1 to 1; Back and Elastic overshoot between.
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// t is clamped to [0, 1]; the ends come back exact so a finished tween lands on its target.
float ApplyEase(Ease ease, float t);

// Names as data files write them: "linear", "inOutSine", "outBack". Case is ignored. An unknown
// name gives Linear, and *known (when given) says whether the name was recognised.
Ease ParseEase(std::string_view name, bool* known = nullptr);
std::string_view EaseName(Ease ease);
std::span<const Ease> AllEases();

}  // namespace tellomi
