/*
 * Turns linear progress into eased progress and converts curves to and from their text names.
 * ApplyEase settles both ends itself and hands Evaluate only values strictly between 0 and 1.
 * Several two-sided curves are built from their ease-in half by InOut. One constant table serves
 * ParseEase, EaseName and AllEases, so a new curve needs a row there as well as a case in
 * Evaluate.
 */
#include "platform/geometry/easing.h"

#include <array>
#include <cmath>

#include "platform/core/math.h"

namespace tellomi {
namespace {

struct Named {
  Ease ease;
  std::string_view name;
};

// Row order is the order AllEases reports; the deduced size also sizes kAll.
constexpr std::array kNames = {
    Named{Ease::Linear, "linear"},
    Named{Ease::InSine, "inSine"},         Named{Ease::OutSine, "outSine"},
    Named{Ease::InOutSine, "inOutSine"},   Named{Ease::InQuad, "inQuad"},
    Named{Ease::OutQuad, "outQuad"},       Named{Ease::InOutQuad, "inOutQuad"},
    Named{Ease::InCubic, "inCubic"},       Named{Ease::OutCubic, "outCubic"},
    Named{Ease::InOutCubic, "inOutCubic"}, Named{Ease::InQuart, "inQuart"},
    Named{Ease::OutQuart, "outQuart"},     Named{Ease::InOutQuart, "inOutQuart"},
    Named{Ease::InQuint, "inQuint"},       Named{Ease::OutQuint, "outQuint"},
    Named{Ease::InOutQuint, "inOutQuint"}, Named{Ease::InExpo, "inExpo"},
    Named{Ease::OutExpo, "outExpo"},       Named{Ease::InOutExpo, "inOutExpo"},
    Named{Ease::InCirc, "inCirc"},         Named{Ease::OutCirc, "outCirc"},
    Named{Ease::InOutCirc, "inOutCirc"},   Named{Ease::InBack, "inBack"},
    Named{Ease::OutBack, "outBack"},       Named{Ease::InOutBack, "inOutBack"},
    Named{Ease::InElastic, "inElastic"},   Named{Ease::OutElastic, "outElastic"},
    Named{Ease::InOutElastic, "inOutElastic"}, Named{Ease::InBounce, "inBounce"},
    Named{Ease::OutBounce, "outBounce"},   Named{Ease::InOutBounce, "inOutBounce"},
};

constexpr std::array<Ease, kNames.size()> MakeAll() {
  std::array<Ease, kNames.size()> all{};
  for (size_t i = 0; i < kNames.size(); ++i) all[i] = kNames[i].ease;
  return all;
}
constexpr std::array kAll = MakeAll();

// InBack dips to about -0.1 near t = 0.42 with this value before it climbs to 1.
constexpr double kBack = 1.70158;
constexpr double kPiD = 3.14159265358979323846;

// Four parabolas of equal steepness that meet at height 1. Since n equals d * d, the first reaches
// 1 at t = 1 / d; the second bottoms out at 0.75 when t = 1.5 / d and is back at 1 by 2 / d. The
// last ends on 0.015625 + 0.984375 = 1.
double OutBounce(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// Runs the ease-in at double speed and half height, then the same curve rotated about (0.5, 0.5).
// With x * x, t = 0.25 gives 0.25 / 2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
double InOut(double t, double (*in)(double)) {
  return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

// The 10.75 shift puts the sine at -1 when t = 1, so the curve ends on 1.
double InElastic(double t) {
  return -std::pow(2, 10 * t - 10) * std::sin((10 * t - 10.75) * (2 * kPiD / 3));
}

double Evaluate(Ease ease, double t) {
  const double u = 1 - t;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPiD / 2);
    case Ease::OutSine: return std::sin(t * kPiD / 2);
    case Ease::InOutSine: return (1 - std::cos(kPiD * t)) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - u * u;
    case Ease::InOutQuad: return InOut(t, [](double x) { return x * x; });
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - u * u * u;
    case Ease::InOutCubic: return InOut(t, [](double x) { return x * x * x; });
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - u * u * u * u;
    case Ease::InOutQuart: return InOut(t, [](double x) { return x * x * x * x; });
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - u * u * u * u * u;
    case Ease::InOutQuint: return InOut(t, [](double x) { return x * x * x * x * x; });
    case Ease::InExpo: return std::pow(2, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2, -10 * t);
    case Ease::InOutExpo: return InOut(t, [](double x) { return std::pow(2, 10 * x - 10); });
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - u * u);
    case Ease::InOutCirc: return InOut(t, [](double x) { return 1 - std::sqrt(1 - x * x); });
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: return 1 - ((kBack + 1) * u * u * u - kBack * u * u);
    case Ease::InOutBack:
      return InOut(t, [](double x) {
        // InOut halves the dip, so the larger factor deepens it first: about -0.2 here becomes
        // -0.1, matching InBack.
        constexpr double s = kBack * 1.525;
        return (s + 1) * x * x * x - s * x * x;
      });
    case Ease::InElastic: return InElastic(t);
    case Ease::OutElastic: return 1 - InElastic(u);
    case Ease::InOutElastic:
      return InOut(t, [](double x) {
        return -std::pow(2, 10 * x - 10) * std::sin((10 * x - 11.125) * (2 * kPiD / 4.5));
      });
    case Ease::InBounce: return 1 - OutBounce(u);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return InOut(t, [](double x) { return 1 - OutBounce(1 - x); });
  }
  // Reached only by a value that is none of the enumerators.
  return t;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

float ApplyEase(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also NaN
  // Some formulas miss their ends: OutExpo would stop at 1 - 2^-10, about 0.999.
  if (t >= 1) return 1;
  return static_cast<float>(Evaluate(ease, t));
}

// A linear scan; `known` may be null, and is what tells a real "linear" from the fallback.
Ease ParseEase(std::string_view name, bool* known) {
  for (const Named& n : kNames) {
    if (SameName(n.name, name)) {
      if (known) *known = true;
      return n.ease;
    }
  }
  if (known) *known = false;
  return Ease::Linear;
}

std::string_view EaseName(Ease ease) {
  for (const Named& n : kNames) {
    if (n.ease == ease) return n.name;
  }
  return "linear";
}

// The span views static storage, so it stays valid for the whole run.
std::span<const Ease> AllEases() { return kAll; }

}  // namespace tellomi
