#pragma once

#include <cstdint>

namespace tellomi {

// The one source of game time: frame time, fixed physics step, time scale and real time.
class Clock {
 public:
  // Starts a frame that took `realDt` seconds of real time. Game time is capped per frame.
  void BeginFrame(double realDt);
  // True while another fixed step is due this frame; advances fixed time by one step.
  bool NextFixedStep();
  // Moves real time without a frame (driver's "advance real time").
  void AdvanceRealTime(double seconds) { realTime_ += seconds; }

  float FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  float MaxDeltaTime() const { return maxDeltaTime_; }
  void SetMaxDeltaTime(float dt) { maxDeltaTime_ = dt; }

  float DeltaTime() const { return deltaTime_; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  double Time() const { return time_; }
  double FixedTime() const { return fixedTime_; }
  double UnscaledTime() const { return unscaledTime_; }
  double RealTime() const { return realTime_; }
  int64_t FrameCount() const { return frameCount_; }
  bool InFixedStep() const { return inFixed_; }
  void SetInFixedStep(bool v) { inFixed_ = v; }

 private:
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1.0f;
  float maxDeltaTime_ = 1.0f / 3.0f;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  double fixedTime_ = 0;
  double unscaledTime_ = 0;
  double realTime_ = 0;
  int64_t frameCount_ = 0;
  bool inFixed_ = false;
};

}  // namespace tellomi
