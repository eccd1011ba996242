#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace tellomi {

// The device's vibrator. The desktop and the tests use a recording stand-in: each vibration is
// kept (the dump shows the latest) and nothing shakes. A driver script can take the vibrator
// away ("vibrator": false) to play a device that has none.
class VibratorBackend {
 public:
  virtual ~VibratorBackend() = default;
  virtual bool HasVibrator() const = 0;
  virtual void Vibrate(int milliseconds) = 0;
  // Off and on durations in turn, from `repeat` again when it is a valid index (-1: once).
  virtual void Vibrate(const std::vector<int>& pattern, int repeat) = 0;
  virtual void Cancel() = 0;
};

struct VibrationRecord {
  std::vector<int> pattern;  // one entry for a plain vibration
  int repeat = -1;
};

class RecordingVibrator final : public VibratorBackend {
 public:
  static constexpr size_t kKept = 64;

  bool HasVibrator() const override { return present_; }
  void Vibrate(int milliseconds) override;
  void Vibrate(const std::vector<int>& pattern, int repeat) override;
  void Cancel() override { ++cancels_; }

  void SetPresent(bool present) { present_ = present; }
  // Vibrations the device made, the latest kKept of them, oldest first; Count() counts all.
  const std::deque<VibrationRecord>& Recent() const { return recent_; }
  int Count() const { return count_; }
  int Cancels() const { return cancels_; }
  void Reset();

 private:
  void Keep(VibrationRecord record);
  bool present_ = true;
  std::deque<VibrationRecord> recent_;
  int count_ = 0;
  int cancels_ = 0;
};

// The game's vibrator: the recording one on the desktop.
RecordingVibrator& Vibrator();

}  // namespace tellomi
