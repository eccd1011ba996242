/*
 * Checks a script's header, store values and step arguments without running any of them. Each
 * checker returns an empty string for good input and otherwise a message about the first problem
 * it meets. Header covers the top level, and Step picks a checker by action name for one step's
 * argument. UnknownKey, Seconds and Point are the shared building blocks of the larger checks.
 * Types are tested before values are read, so the order of the tests matters.
 */
#include "platform/driver/script_check.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/input/keys.h"

namespace tellomi::script_check {

using nlohmann::json;

namespace {

// Longer than any script plays; short enough that frame and clock sums stay exact.
constexpr double kMaxSeconds = 1e6;
// About 300 years: room for any calendar test, far from overflowing the clock.
constexpr double kMaxClockStep = 1e10;

// Returns a message for the first key not in allowed. obj must be a JSON object, which callers
// test first, because key() throws on an array's iterator.
std::string UnknownKey(const json& obj, std::initializer_list<std::string_view> allowed) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool ok = false;
    for (auto a : allowed) ok = ok || it.key() == a;
    if (!ok) return fmt::format("unknown key '{}'", it.key());
  }
  return {};
}

std::string Seconds(const json& j, std::string_view what, double max = kMaxSeconds) {
  // Comes before the read because get<double> throws on text.
  if (!j.is_number()) return fmt::format("{}: expected a number of seconds", what);
  double v = j.get<double>();
  if (!std::isfinite(v) || v < 0 || v > max)
    return fmt::format("{}: expected seconds from 0 to {}", what, max);
  return {};
}

std::string Point(const json& j, std::string_view what) {
  // The size test must precede j[0] and j[1]: indexing a const array past its end is undefined.
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    return fmt::format("{}: expected a point [x, y]", what);
  for (const json& c : j)
    if (!std::isfinite(c.get<double>()) || std::fabs(c.get<double>()) > 1e6)
      return fmt::format("{}: coordinates must be finite and within 1e6", what);
  return {};
}

std::string Target(const json& j, bool hold) {
  // null, true and false pass as they are, so a step need not name a target.
  if (j.is_null() || j.is_boolean()) return {};
  if (!j.is_object()) return "a target is {object}, {world} or {screen}";
  // Only hold may carry seconds; for press, release, tap and move it is reported as an unknown
  // key.
  if (auto bad = hold ? UnknownKey(j, {"object", "world", "screen", "seconds"})
                      : UnknownKey(j, {"object", "world", "screen"});
      !bad.empty())
    return bad;
  if (j.contains("object") && !j["object"].is_string()) return "object: expected a path";
  for (const char* k : {"world", "screen"})
    if (j.contains(k))
      if (auto bad = Point(j[k], k); !bad.empty()) return bad;
  if (hold && j.contains("seconds")) return Seconds(j["seconds"], "seconds");
  return {};
}

// Checks an expect or waitUntil argument in stages: known keys, one subject, value types, then
// which keys may go together. Later stages read values without testing types again, so they must
// stay after the earlier ones. The waiting form differs only by its timeout.
std::string Expectation(const json& e, bool waiting) {
  if (!e.is_object()) return "expected {\"object\"|\"store\"|\"text\"|\"dump\": ...} and a check";
  const auto unknown =
      waiting ? UnknownKey(e, {"object", "store", "text", "dump", "exists", "active", "activeSelf",
                               "field", "component", "equals", "atLeast", "atMost", "contains",
                               "tolerance", "timeout"})
              : UnknownKey(e, {"object", "store", "text", "dump", "exists", "active", "activeSelf",
                               "field", "component", "equals", "atLeast", "atMost", "contains",
                               "tolerance"});
  if (!unknown.empty()) return unknown;
  int subjects = 0;
  for (const char* k : {"object", "store", "text", "dump"})
    if (e.contains(k)) {
      ++subjects;
      if (!e[k].is_string()) return fmt::format("{}: expected text", k);
    }
  // Store together with text counts 2, and equals alone counts 0; both stop here.
  if (subjects != 1) return "needs exactly one of object, store, text, dump";
  for (const char* k : {"exists", "active", "activeSelf"})
    if (e.contains(k) && !e[k].is_boolean()) return fmt::format("{}: expected true or false", k);
  for (const char* k : {"field", "component", "contains"})
    if (e.contains(k) && !e[k].is_string()) return fmt::format("{}: expected text", k);
  for (const char* k : {"atLeast", "atMost", "tolerance"})
    if (e.contains(k) && !(e[k].is_number() && std::isfinite(e[k].get<double>())))
      return fmt::format("{}: expected a number", k);
  if (e.contains("tolerance") && e["tolerance"].get<double>() < 0)
    return "tolerance: must not be negative";
  if (waiting && e.contains("timeout"))
    if (auto bad = Seconds(e["timeout"], "timeout"); !bad.empty()) return bad;
  if (e.contains("dump")) {
    try {
      // Built only for its parse error: the constructor throws on text such as a/b, which has no
      // leading slash.
      json::json_pointer pointer(e["dump"].get<std::string>());
    } catch (const json::exception&) {
      return fmt::format("dump: '{}' is not a JSON pointer (it starts with /)",
                         e["dump"].get<std::string>());
    }
  }
  const bool compares = e.contains("equals") || e.contains("atLeast") || e.contains("atMost") ||
                        e.contains("contains");
  const bool objectState = e.contains("exists") || e.contains("active") || e.contains("activeSelf");
  // An object can be checked by state, by field or by both. exists alone passes and field with
  // equals passes, but field alone or equals alone does not.
  if (e.contains("object")) {
    if (e.contains("component") && !e.contains("field")) return "component: only with field";
    if (e.contains("field") && !compares)
      return "field needs a comparison: equals, atLeast, atMost or contains";
    if (!e.contains("field") && compares) return "a comparison on an object needs field";
    if (!e.contains("field") && !objectState)
      return "object needs exists, active, activeSelf, or field and a comparison";
    return {};
  }
  // The subject is now store, text or dump. Naming the misplaced key first means text with only
  // exists reports exists, not a missing comparison.
  for (const char* k : {"exists", "active", "activeSelf", "field", "component"})
    if (e.contains(k)) return fmt::format("{}: only with object", k);
  if (!compares) return "needs a comparison: equals, atLeast, atMost or contains";
  return {};
}

std::string Drag(const json& a) {
  if (!a.is_object()) return "expected {\"points\": [[x, y], ...], \"seconds\": S}";
  if (auto bad = UnknownKey(a, {"points", "from", "to", "seconds", "space", "press", "release"});
      !bad.empty())
    return bad;
  // points, from and to share one count, so any one of them is enough. from plus two points gives
  // 3, while an empty points list alone gives 0 and is refused.
  size_t count = 0;
  if (a.contains("points")) {
    if (!a["points"].is_array()) return "points: expected a list of points";
    for (const json& p : a["points"])
      if (auto bad = Point(p, "points"); !bad.empty()) return bad;
    count += a["points"].size();
  }
  for (const char* k : {"from", "to"})
    if (a.contains(k)) {
      if (auto bad = Point(a[k], k); !bad.empty()) return bad;
      ++count;
    }
  if (count == 0) return "drag needs points";
  if (a.contains("seconds"))
    if (auto bad = Seconds(a["seconds"], "seconds"); !bad.empty()) return bad;
  // A value that is not text differs from both names, so it gets the same message.
  if (a.contains("space") && a["space"] != "world" && a["space"] != "screen")
    return "space: expected \"world\" or \"screen\"";
  for (const char* k : {"press", "release"})
    if (a.contains(k) && !a[k].is_boolean()) return fmt::format("{}: expected true or false", k);
  return {};
}

}  // namespace

// Serves both the header's store block and the store step. An empty object passes.
std::string StoreValues(const json& values) {
  if (!values.is_object()) return "expected {\"Key\": value, ...}";
  for (auto it = values.begin(); it != values.end(); ++it) {
    const json& v = it.value();
    // Unsigned comes first because is_number_integer is true for unsigned values too, and one
    // above the int64_t range would not survive the second read. 2147483647 passes and 2147483648
    // is refused.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > INT32_MAX
        : v.is_number_integer()
            ? v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX
            : false)
      return fmt::format("'{}': integers must fit in 32 bits", it.key());
    if (v.is_number_float() && !std::isfinite(v.get<double>()))
      return fmt::format("'{}': expected a finite number", it.key());
    // null, lists and nested objects are refused here.
    if (!v.is_number() && !v.is_string() && !v.is_boolean())
      return fmt::format("'{}': must be a number, text, true or false", it.key());
  }
  return {};
}

std::string Header(const json& doc) {
  if (!doc.is_object()) return "expected a JSON object";
  if (!doc.contains("format") || doc["format"] != "tellomi-script")
    return "format: must be \"tellomi-script\"";
  // The integer test is needed because JSON 1.0 compares equal to 1.
  if (!doc.contains("version") || !doc["version"].is_number_integer() || doc["version"] != 1)
    return "version: must be the number 1";
  // Only the type is checked here, not whether the text is a date.
  if (doc.contains("clock") && !doc["clock"].is_string())
    return "clock: expected \"YYYY-MM-DD HH:MM:SS\"";
  if (doc.contains("store"))
    if (auto bad = StoreValues(doc["store"]); !bad.empty()) return "store: " + bad;
  if (!doc.contains("steps") || !doc["steps"].is_array()) return "steps: missing steps list";
  return {};
}

std::string Step(const std::string& action, const json& arg) {
  if (action == "wait") return Seconds(arg, "wait");
  if (action == "waitFrames") {
    // A value written as 2.0 is refused, since it is stored as a floating-point number.
    if (!arg.is_number_integer() || arg.get<int64_t>() < 0 || arg.get<int64_t>() > INT32_MAX)
      return "expected a whole number of frames, 0 or more";
    return {};
  }
  if (action == "waitUntil") return Expectation(arg, true);
  if (action == "expect") return Expectation(arg, false);
  if (action == "press" || action == "release" || action == "tap" || action == "move")
    return Target(arg, false);
  if (action == "hold") return Target(arg, true);
  if (action == "drag") return Drag(arg);
  if (action == "key") {
    if (!arg.is_string()) return "expected a key name";
    if (KeyFromName(arg.get<std::string>()) == Key::Unknown)
      return fmt::format("unknown key '{}'", arg.get<std::string>());
    return {};
  }
  if (action == "store") return StoreValues(arg);
  if (action == "advanceClock") {
    // Negative steps are allowed, unlike in Seconds: -3600 passes here but not for
    // advanceRealTime.
    if (!arg.is_number() || !std::isfinite(arg.get<double>()) ||
        std::fabs(arg.get<double>()) > kMaxClockStep)
      return fmt::format("expected seconds within {} either way", kMaxClockStep);
    return {};
  }
  if (action == "advanceRealTime") return Seconds(arg, "advanceRealTime");
  if (action == "focus" || action == "background")
    return arg.is_boolean() ? std::string() : "expected true or false";
  if (action == "clock") return arg.is_string() ? std::string() : "expected \"YYYY-MM-DD HH:MM:SS\"";
  if (action == "dump" || action == "screenshot") return arg.is_string() ? std::string() : "expected a file name";
  if (action == "log") return arg.is_string() ? std::string() : "expected text";
  // An action without a branch above passes. The vibrator step, for one, checks its own argument
  // when it runs.
  return {};
}

}  // namespace tellomi::script_check
