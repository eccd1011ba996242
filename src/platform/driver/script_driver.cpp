/*
 * Loads a JSON script, checks its steps, and plays them against a scene. LoadFromStream fills
 * Impl; ApplySetup then applies the clock, the store values and the registered header keys;
 * BeforeFrame calls RunStep until a step claims the coming frame. A step that spans frames keeps
 * its progress in Impl, and the next lambda in RunStep clears it when the step ends. Before play,
 * errors leave as ContentError; during play, Fail records them and playback stops. Registered
 * steps and headers are shared by all drivers, and a step must be registered before a script that
 * names it is loaded.
 */
#include "platform/driver/script_driver.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/content/content_error.h"
#include "platform/core/log.h"
#include "platform/core/wall_clock.h"
#include "platform/driver/script_check.h"
#include "platform/driver/state_dump.h"
#include "platform/input/input.h"
#include "platform/store/active_store.h"
#include "platform/ui/ui_root.h"
#include "platform/view/camera.h"

namespace tellomi {

using nlohmann::json;

namespace {

// Sums of frame times round: ten frames of 0.1 s add up to 0.9999999999999999, so without this
// slack a wait of 1 s would take an eleventh frame.
constexpr double kSlack = 1e-9;

// Built on the first call, so a step registered from another file's static initializer finds the
// map ready whatever the initialization order.
std::map<std::string, ScriptDriver::StepHandler>& CustomSteps() {
  static std::map<std::string, ScriptDriver::StepHandler> steps;
  return steps;
}

// The names LoadFromStream accepts besides the registered ones. A name added here needs its own
// branch in RunStep, or it passes the load and fails in play.
const char* const kBuiltInSteps[] = {
    "wait",  "waitFrames", "waitUntil",  "press",          "release",   "tap",
    "hold",  "drag",       "move",       "back",           "key",       "store",
    "clock", "advanceClock", "advanceRealTime", "focus",   "background", "expect",
    "dump",  "screenshot", "log",
};

// Reads the text as local time. `out` is written only on success.
bool ParseMoment(const std::string& text, WallClock::TimePoint& out) {
  std::tm tm{};
  std::istringstream in(text);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) return false;
  // Lets mktime work out daylight saving for that date; the 0 left by tm{} would mean standard
  // time and put summer moments an hour off where clocks change.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  out = std::chrono::system_clock::from_time_t(t);
  return true;
}

void SetStoreValues(const json& values) {
  KeyValueStore& store = ActiveStore();
  for (auto it = values.begin(); it != values.end(); ++it) {
    const json& v = it.value();
    // Integers are tested first because is_number is also true for them, and they would end up
    // stored as floats.
    if (v.is_number_integer())
      store.SetInt(it.key(), v.get<int32_t>());
    else if (v.is_number())
      store.SetFloat(it.key(), v.get<float>());
    else if (v.is_string())
      store.SetString(it.key(), v.get<std::string>());
    else if (v.is_boolean())
      store.SetInt(it.key(), v.get<bool>() ? 1 : 0);
    else
      throw ContentError(fmt::format("store value for '{}' must be a number or text", it.key()));
  }
}

std::string Show(const json& j) { return j.dump(); }

// Compares `actual` with the expectation's equals / atLeast / atMost / contains.
std::string Compare(const json& actual, const json& e, const std::string& what) {
  // An absolute margin shared by the three numeric comparisons: with the default, 4.99995 still
  // passes "atLeast": 5.
  double tol = e.value("tolerance", 1e-4);
  if (e.contains("equals")) {
    const json& want = e["equals"];
    // Numbers compare by value, so 1 equals 1.0; anything else must match in type as well, so the
    // text "1" does not equal the number 1.
    bool ok = actual.is_number() && want.is_number()
                  ? std::fabs(actual.get<double>() - want.get<double>()) <= tol
                  : actual == want;
    if (!ok) return fmt::format("{}: expected {}, got {}", what, Show(want), Show(actual));
  }
  if (e.contains("atLeast")) {
    // An absent store key arrives here as null and fails the bound rather than counting as 0.
    if (!actual.is_number() || actual.get<double>() + tol < e["atLeast"].get<double>())
      return fmt::format("{}: expected at least {}, got {}", what, Show(e["atLeast"]), Show(actual));
  }
  if (e.contains("atMost")) {
    if (!actual.is_number() || actual.get<double>() - tol > e["atMost"].get<double>())
      return fmt::format("{}: expected at most {}, got {}", what, Show(e["atMost"]), Show(actual));
  }
  if (e.contains("contains")) {
    std::string want = e["contains"].get<std::string>();
    if (!actual.is_string() || actual.get<std::string>().find(want) == std::string::npos)
      return fmt::format("{}: expected text containing {}, got {}", what, Show(e["contains"]),
                         Show(actual));
  }
  return {};
}

// Empty when the expectation holds, else what differs.
std::string Check(const json& e, Scene& scene) {
  // The first key found among object, store, text and dump picks what is read. Wrong value types
  // and malformed pointers throw, which RunStep turns into a failed step.
  if (!e.is_object()) return "expect needs an object";
  if (e.contains("object")) {
    std::string path = e["object"].get<std::string>();
    GameObject* o = scene.FindPath(path);
    if (e.contains("exists")) {
      bool want = e["exists"].get<bool>();
      if ((o != nullptr) != want)
        return fmt::format("object {}: expected {}", path, want ? "to exist" : "to be gone");
      // Reached with no object only when "exists" was false, so there is nothing further to
      // compare.
      if (!o) return {};
    }
    if (!o) return fmt::format("object {}: not found", path);
    if (e.contains("active") && o->ActiveInHierarchy() != e["active"].get<bool>())
      return fmt::format("object {}: expected active {}, got {}", path, Show(e["active"]),
                         o->ActiveInHierarchy());
    if (e.contains("activeSelf") && o->ActiveSelf() != e["activeSelf"].get<bool>())
      return fmt::format("object {}: expected activeSelf {}, got {}", path, Show(e["activeSelf"]),
                         o->ActiveSelf());
    if (e.contains("field")) {
      std::string field = e["field"].get<std::string>();
      // Without "component", the first component that has the field is used, in dump order.
      std::string type = e.value("component", "");
      for (const json& c : DumpComponents(*o))
        if ((type.empty() || c.value("type", "") == type) && c.contains(field))
          return Compare(c[field], e, fmt::format("{} {}", path, field));
      return fmt::format("object {}: no field {}", path, field);
    }
    return {};
  }
  if (e.contains("store")) {
    std::string key = e["store"].get<std::string>();
    // A missing key reads as null, so {"equals": null} checks that a key is absent.
    return Compare(DumpStoreValue(key), e, "store " + key);
  }
  if (e.contains("text")) {
    std::string path = e["text"].get<std::string>();
    GameObject* o = scene.FindPath(path);
    if (!o) return fmt::format("text {}: object not found", path);
    for (const json& c : DumpComponents(*o))
      if (c.contains("text")) return Compare(c["text"], e, "text " + path);
    return fmt::format("text {}: no label there", path);
  }
  if (e.contains("dump")) {
    std::string pointer = e["dump"].get<std::string>();
    std::optional<json> value = DumpValue(scene, pointer);
    if (!value) return fmt::format("dump {}: nothing there", pointer);
    return Compare(*value, e, "dump " + pointer);
  }
  return "expect needs one of object, store, text, dump";
}

}  // namespace

struct ScriptDriver::Impl {
  std::string name;
  json doc;
  std::vector<json> steps;
  size_t index = 0;
  // The step in progress when it spans frames.
  bool inProgress = false;
  double elapsed = 0;
  // Meaningful only while inProgress is set; waitFrames fills it on its first call.
  int framesLeft = 0;
  // The drag's path in screen coordinates, fixed when the drag starts.
  std::vector<Vec2> dragPoints;
  std::vector<std::string> screenshots;
  // For press, tap and hold: 0 until the press is queued, 1 while the release is still due.
  int phase = 0;
};

ScriptDriver::ScriptDriver() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
ScriptDriver::~ScriptDriver() = default;

static std::map<std::string, ScriptDriver::HeaderHandler>& CustomHeaders() {
  static std::map<std::string, ScriptDriver::HeaderHandler> headers;
  return headers;
}

// Registering a name again replaces the earlier handler.
void ScriptDriver::RegisterHeader(const std::string& name, HeaderHandler handler) {
  CustomHeaders()[name] = std::move(handler);
}

void ScriptDriver::RegisterStep(const std::string& name, StepHandler handler) {
  CustomSteps()[name] = std::move(handler);
}

void ScriptDriver::Load(const std::string& path) {
  std::error_code ec;
  // Opening a folder can succeed on some platforms and fail only on reading, which would show up
  // as a confusing parse error. The error_code form does not throw, so a missing path goes on to
  // the open check below.
  if (std::filesystem::is_directory(path, ec))
    throw ContentError(fmt::format("{}: is a folder, not a script", path));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(fmt::format("{}: cannot open script", path));
  LoadFromStream(in, path);
}

// Steps are appended and the position is not reset, so a driver is good for one script: a second
// load would queue its steps behind the first.
void ScriptDriver::LoadFromStream(std::istream& in, const std::string& name) {
  impl_->name = name;
  try {
    impl_->doc = json::parse(in);
  } catch (const json::exception& e) {
    throw ContentError(fmt::format("{}: {}", name, e.what()));
  }
  const json& d = impl_->doc;
  if (std::string bad = script_check::Header(d); !bad.empty())
    throw ContentError(fmt::format("{}: {}", name, bad));
  int n = 0;
  for (const json& s : d["steps"]) {
    ++n;
    if (!s.is_object()) throw ContentError(fmt::format("{}: step {}: expected an object", name, n));
    int actions = 0;
    for (auto it = s.begin(); it != s.end(); ++it) {
      // These two keys may sit beside the action. RunStep skips the same two when it looks for the
      // action, so both places must agree.
      if (it.key() == "comment" || it.key() == "frames") continue;
      bool known = CustomSteps().count(it.key()) > 0;
      for (const char* b : kBuiltInSteps) known = known || it.key() == b;
      if (!known) throw ContentError(fmt::format("{}: step {}: unknown step '{}'", name, n, it.key()));
      ++actions;
    }
    if (actions != 1)
      throw ContentError(fmt::format("{}: step {}: a step holds exactly one action", name, n));
    for (auto it = s.begin(); it != s.end(); ++it)
      if (it.key() != "comment" && it.key() != "frames")
        if (std::string bad = script_check::Step(it.key(), it.value()); !bad.empty())
          throw ContentError(fmt::format("{}: step {}: {}: {}", name, n, it.key(), bad));
    impl_->steps.push_back(s);
  }
}

// Header handlers run last, in alphabetical order of their keys, so they find the script's clock
// and store values already in place.
void ScriptDriver::ApplySetup() {
  const json& d = impl_->doc;
  if (d.contains("clock")) {
    WallClock::TimePoint t;
    if (!ParseMoment(d["clock"].get<std::string>(), t))
      throw ContentError(impl_->name + ": clock: expected \"YYYY-MM-DD HH:MM:SS\"");
    WallClock::Set(t);
  }
  if (d.contains("store")) SetStoreValues(d["store"]);
  for (const auto& [key, handler] : CustomHeaders())
    if (d.contains(key))
      if (std::string bad = handler(d[key]); !bad.empty())
        throw ContentError(fmt::format("{}: {}: {}", impl_->name, key, bad));
}

bool ScriptDriver::WantsScreenshots() const {
  for (const json& s : impl_->steps)
    if (s.contains("screenshot")) return true;
  return false;
}

std::vector<std::string> ScriptDriver::TakeScreenshotRequests() {
  std::vector<std::string> out;
  // The swap leaves the pending list empty, so each request is handed out once.
  out.swap(impl_->screenshots);
  return out;
}

// Call this before the index moves on, as the reported step number is taken from it, counted from
// 1 like the load errors.
void ScriptDriver::Fail(const std::string& message) {
  failed_ = true;
  failure_ = fmt::format("{}: step {}: {}", impl_->name, impl_->index + 1, message);
  LogError("{}", failure_);
}

// Steps that need no frame run back to back within one call: for log, store, wait, the first two
// finish and the wait claims the frame. The loop ends only because RunStep, whenever it returns
// false, has either advanced the index or failed.
bool ScriptDriver::BeforeFrame(Scene& scene, double frameDt) {
  while (!failed_ && impl_->index < impl_->steps.size()) {
    if (RunStep(scene, frameDt)) return true;  // this step needs the coming frame
  }
  return false;
}

namespace {

struct Target {
  bool hasObject = false;
  GameObject* object = nullptr;
  Vec2 screen;
};

// Without a main camera the point passes through unchanged.
Vec2 WorldToScreen(Vec2 w) {
  Camera* cam = Camera::Main();
  return cam ? cam->WorldToScreen(w) : w;
}

Vec2 ReadPoint(const json& j) {
  if (!j.is_array() || j.size() != 2) throw ContentError("expected a point [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}

Target ReadTarget(const json& j, Scene& scene, InputSystem& input) {
  Target t;
  // The pointer's present position is the fallback, so {"release": true} lifts where the pointer
  // is, and a hold that gives only "seconds" presses there.
  t.screen = input.PointerScreenPosition();
  if (j.is_null() || j.is_boolean()) return t;
  if (!j.is_object()) throw ContentError("a target is {object}, {world} or {screen}");
  if (j.contains("object")) {
    std::string path = j["object"].get<std::string>();
    t.object = scene.FindPath(path);
    if (!t.object) throw ContentError(fmt::format("no object at '{}'", path));
    t.hasObject = true;
    // Interface objects sit where their rect is; world objects where the camera shows them.
    if (auto centre = ui::UiRoot::ScreenCenter(*t.object))
      t.screen = *centre;
    else
      t.screen = WorldToScreen(t.object->GetTransform().Position2D());
  } else if (j.contains("world")) {
    t.screen = WorldToScreen(ReadPoint(j["world"]));
  } else if (j.contains("screen")) {
    t.screen = ReadPoint(j["screen"]);
  }
  return t;
}

// The point at fraction f of the path's length, not of its point count. For (0,0), (10,0), (10,30)
// and f = 0.5 the length is 40 and 20 is wanted: the first segment uses 10, the other 10 lie a
// third along the second, giving (10,10). `pts` must not be empty.
Vec2 AlongPolyline(const std::vector<Vec2>& pts, float f) {
  if (pts.size() == 1) return pts[0];
  float total = 0;
  for (size_t i = 1; i < pts.size(); ++i) total += Vec2::Distance(pts[i - 1], pts[i]);
  float want = std::clamp(f, 0.0f, 1.0f) * total;
  for (size_t i = 1; i < pts.size(); ++i) {
    float seg = Vec2::Distance(pts[i - 1], pts[i]);
    // The last segment takes whatever is left, so rounding cannot run off the end; repeated points
    // give a zero-length segment, which must not be divided by.
    if (want <= seg || i + 1 == pts.size())
      return seg > 0 ? Vec2::Lerp(pts[i - 1], pts[i], want / seg) : pts[i];
    want -= seg;
  }
  return pts.back();
}

}  // namespace

// Runs (part of) the current step. True when the coming frame belongs to this step.
bool ScriptDriver::RunStep(Scene& scene, double frameDt) {
  Impl& s = *impl_;
  const json& step = s.steps[s.index];
  std::string action;
  for (auto it = step.begin(); it != step.end(); ++it)
    if (it.key() != "comment" && it.key() != "frames") action = it.key();
  const json& arg = step[action];
  // May be null; that is tested only before the input steps, so a scene without input can still
  // run waits and checks.
  InputSystem* input = InputSystem::Of(scene);
  // Ends the current step. framesLeft and dragPoints need no reset, since the step that uses them
  // sets them again when it starts.
  auto next = [&s] {
    ++s.index;
    s.inProgress = false;
    s.elapsed = 0;
    s.phase = 0;
  };
  try {
    if (action == "wait") {
      double seconds = arg.get<double>();
      // Tested before the time is added, so a wait of 0 takes no frame. With 0.02 s frames a wait
      // of 0.05 claims three: elapsed goes 0.02, 0.04, 0.06 and the fourth call ends it.
      if (s.elapsed + kSlack >= seconds) {
        next();
        return false;
      }
      s.elapsed += frameDt;
      return true;
    }
    if (action == "waitFrames") {
      if (!s.inProgress) {
        s.inProgress = true;
        s.framesLeft = arg.get<int>();
      }
      if (s.framesLeft <= 0) {
        next();
        return false;
      }
      --s.framesLeft;
      return true;
    }
    if (action == "waitUntil") {
      double timeout = arg.value("timeout", 30.0);
      // The condition comes before the timeout, so one that already holds costs no frame, and one
      // that comes true on the last call still passes. The timeout counts frame time, not real
      // time.
      if (Check(arg, scene).empty()) {
        next();
        return false;
      }
      if (s.elapsed > timeout) {
        Fail(fmt::format("still waiting after {} s: {}", timeout, Check(arg, scene)));
        return false;
      }
      s.elapsed += frameDt;
      return true;
    }
    if (action == "expect") {
      std::string diff = Check(arg, scene);
      if (!diff.empty()) {
        Fail(diff);
        return false;
      }
      next();
      return false;
    }
    if (action == "dump") {
      std::ofstream out(arg.get<std::string>());
      out << DumpState(scene).dump(2) << "\n";
      // A stream that failed to open stays failed, so this one test also covers the open.
      if (!out) Fail("cannot write dump " + arg.get<std::string>());
      next();
      return false;
    }
    if (action == "screenshot") {
      // Only queued here. Later steps that need no frame still run before the coming frame is
      // drawn, so their effects can show in the picture.
      s.screenshots.push_back(arg.get<std::string>());
      next();
      return false;
    }
    if (action == "log") {
      LogInfo("script: {}", arg.get<std::string>());
      next();
      return false;
    }
    if (action == "store") {
      SetStoreValues(arg);
      next();
      return false;
    }
    if (action == "clock") {
      WallClock::TimePoint t;
      if (!ParseMoment(arg.get<std::string>(), t)) throw ContentError("expected \"YYYY-MM-DD HH:MM:SS\"");
      WallClock::Set(t);
      next();
      return false;
    }
    if (action == "advanceClock") {
      // Whole seconds only: 1.9 advances the clock by 1.
      WallClock::Advance(std::chrono::seconds(static_cast<int64_t>(arg.get<double>())));
      next();
      return false;
    }
    if (action == "advanceRealTime") {
      scene.GetClock().AdvanceRealTime(arg.get<double>());
      next();
      return false;
    }
    if (action == "focus") {
      scene.BroadcastFocus(arg.get<bool>());
      next();
      return false;
    }
    if (action == "background") {
      scene.BroadcastPause(arg.get<bool>());
      next();
      return false;
    }
    // Looked up after the steps above and before the input steps, so a registered name can replace
    // "tap" but not "wait".
    if (CustomSteps().count(action)) {
      std::string err = CustomSteps()[action](arg, scene);
      if (!err.empty()) {
        Fail(err);
        return false;
      }
      next();
      return false;
    }
    // Input steps: each event gets a frame of its own.
    if (!input) {
      Fail("the scene has no input");
      return false;
    }
    if (action == "back" || action == "key") {
      input->QueueKey(action == "back" ? Key::Escape : KeyFromName(arg.get<std::string>()));
      next();
      return true;
    }
    if (action == "move") {
      input->QueuePointerMove(ReadTarget(arg, scene, *input).screen);
      next();
      return true;
    }
    if (action == "press" || action == "release" || action == "tap" || action == "hold") {
      // Resolved again on each call, so the release follows an object that moved since the press.
      // The object must still exist then, or the step fails.
      Target t = ReadTarget(arg, scene, *input);
      bool wantsPress = action != "release";
      // First call: queue the press and give it this frame. A press ends here, while tap and hold
      // come back for the release.
      if (s.phase == 0 && wantsPress) {
        if (t.hasObject)
          input->QueuePressOn(t.object, t.screen);
        else
          input->QueuePointerDown(t.screen);
        s.phase = 1;
        if (action == "press") next();
        return true;
      }
      // Holding time starts after the press frame. With 0.02 s frames, 0.05 s takes one press
      // frame, three held frames and one release frame.
      if (action == "hold" && s.elapsed + kSlack < arg.value("seconds", 0.0)) {
        s.elapsed += frameDt;
        return true;
      }
      input->QueuePointerUp(t.screen);
      next();
      return true;
    }
    if (action == "drag") {
      // The first frame only places the pointer at the start; the drag's time begins on the next
      // one. Points are converted once, so a camera that moves during the drag does not bend the
      // path.
      if (!s.inProgress) {
        s.inProgress = true;
        s.dragPoints.clear();
        std::string space = arg.value("space", "world");
        auto toScreen = [&](const json& p) {
          Vec2 v = ReadPoint(p);
          return space == "screen" ? v : WorldToScreen(v);
        };
        if (arg.contains("points"))
          for (const json& p : arg["points"]) s.dragPoints.push_back(toScreen(p));
        // The final order is "from", then "points", then "to".
        if (arg.contains("from")) s.dragPoints.insert(s.dragPoints.begin(), toScreen(arg["from"]));
        if (arg.contains("to")) s.dragPoints.push_back(toScreen(arg["to"]));
        if (s.dragPoints.empty()) throw ContentError("drag needs points");
        // With "press" or "release" false the pointer is left as it is, so several drags can be
        // chained into one touch.
        if (arg.value("press", true)) input->QueuePointerDown(s.dragPoints.front());
        input->QueuePointerMove(s.dragPoints.front());
        return true;
      }
      double seconds = arg.value("seconds", 0.5);
      s.elapsed += frameDt;
      // A duration of 0 jumps to the end in a single move.
      float f = seconds > 0 ? static_cast<float>(s.elapsed / seconds) : 1.0f;
      input->QueuePointerMove(AlongPolyline(s.dragPoints, f));
      // Allows for rounding in the summed time, which could leave f just below 1 and cost another
      // frame.
      if (f >= 1.0f - 1e-6f) {
        if (arg.value("release", true)) input->QueuePointerUp(s.dragPoints.back());
        next();
      }
      return true;
    }
    Fail("unknown step " + action);
  } catch (const std::exception& e) {
    // Bad argument types and missing targets end the script with a step number instead of escaping
    // into the caller's frame loop.
    Fail(e.what());
  }
  return false;
}

}  // namespace tellomi
