#include "platform/device/vibrator.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/driver/script_driver.h"

namespace tellomi {

void RecordingVibrator::Vibrate(int milliseconds) {
  if (!present_ || milliseconds <= 0) return;
  Keep({{milliseconds}, -1});
}

void RecordingVibrator::Vibrate(const std::vector<int>& pattern, int repeat) {
  if (!present_ || pattern.empty()) return;
  // A repeat index outside the pattern plays it once, as the device does.
  Keep({pattern, repeat >= 0 && repeat < static_cast<int>(pattern.size()) ? repeat : -1});
}

void RecordingVibrator::Keep(VibrationRecord record) {
  ++count_;
  recent_.push_back(std::move(record));
  if (recent_.size() > kKept) recent_.pop_front();
}

void RecordingVibrator::Reset() {
  present_ = true;
  recent_.clear();
  count_ = 0;
  cancels_ = 0;
}

RecordingVibrator& Vibrator() {
  static RecordingVibrator vibrator;
  return vibrator;
}

namespace {

// {"vibrator": true | false}: whether the device has a vibrator.
const bool kRegistered = [] {
  ScriptDriver::RegisterStep("vibrator", [](const nlohmann::json& args, Scene&) {
    if (!args.is_boolean()) return std::string("vibrator: expected true or false");
    Vibrator().SetPresent(args.get<bool>());
    return std::string();
  });
  return true;
}();

}  // namespace

}  // namespace tellomi
