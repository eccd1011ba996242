/*
 * Turns the input events seen each frame into script steps. Start writes the header and installs
 * OnFrame as the input's observer; OnFrame passes events to Add, which inserts the waits that keep
 * them on their frames. frame_ counts recorded frames and cursor_ the frames playback will have
 * used; their difference is the wait to write.
 */
#include "platform/driver/script_recorder.h"

#include <cmath>
#include <ctime>
#include <fstream>

#include "platform/core/wall_clock.h"

namespace tellomi {

namespace {

// Rounded to a tenth of a pixel: 123.456 becomes 123.5.
nlohmann::json Screen(Vec2 p) {
  return {{"screen", nlohmann::json::array({std::round(double{p.x} * 10) / 10,
                                            std::round(double{p.y} * 10) / 10})}};
}

}  // namespace

void ScriptRecorder::Start(InputSystem& input, const nlohmann::json& store, int width, int height) {
  const std::time_t now = std::chrono::system_clock::to_time_t(WallClock::Now());
  std::tm local{};
  localtime_r(&now, &local);
  char clock[32];
  std::strftime(clock, sizeof clock, "%Y-%m-%d %H:%M:%S", &local);
  header_ = {{"format", "tellomi-script"}, {"version", 1}, {"clock", clock}};
  if (store.is_object() && !store.empty()) header_["store"] = store;
  // The note rides on a wait of 0 frames because the loader wants exactly one action in every
  // step.
  steps_.push_back({{"comment", "recorded at " + std::to_string(width) + "x" +
                                    std::to_string(height) + ": play back with --size " +
                                    std::to_string(width) + "x" + std::to_string(height)},
                    {"waitFrames", 0}});
  // The observer keeps `this`, so the recorder must stay alive and in place while it is installed.
  input.SetFrameObserver([this](const std::vector<InputSystem::SeenEvent>& e) { OnFrame(e); });
}

// With the cursor at 0, a press and a release both seen in frame 5 give a wait of 5, the press in
// 5 and the release in 6. The cursor is then 7, and later waits shrink until playback has caught
// up.
void ScriptRecorder::Add(long frame, nlohmann::json step) {
  // Every input step takes a frame of its own on playback.
  if (frame > cursor_) {
    steps_.push_back({{"waitFrames", frame - cursor_}});
    cursor_ = frame;
  }
  steps_.push_back(std::move(step));
  ++cursor_;
}

void ScriptRecorder::OnFrame(const std::vector<InputSystem::SeenEvent>& events) {
  using T = InputSystem::SeenEvent::Type;
  for (size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    switch (e.type) {
      case T::Down:
        held_ = true;
        Add(frame_, {{"press", Screen(e.screen)}});
        break;
      case T::Up:
        held_ = false;
        Add(frame_, {{"release", Screen(e.screen)}});
        break;
      case T::Move:
        // Only the last of a frame's moves counts, and only while pressed: a hover moves nothing.
        if (held_ && (i + 1 == events.size() || events[i + 1].type != T::Move))
          Add(frame_, {{"move", Screen(e.screen)}});
        break;
      case T::Key:
        if (IsBackKey(e.key)) Add(frame_, {{"back", true}});
        break;
    }
  }
  ++frame_;
}

nlohmann::json ScriptRecorder::Script() const {
  nlohmann::json doc = header_;
  nlohmann::json steps = steps_;
  // The frames after the last event still belong to the run.
  if (frame_ > cursor_) steps.push_back({{"waitFrames", frame_ - cursor_}});
  doc["steps"] = steps;
  return doc;
}

bool ScriptRecorder::Write(const std::string& path) const {
  std::ofstream out(path);
  out << Script().dump(1) << "\n";
  // Closing flushes the buffer, so a late write error shows in the result.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace tellomi
