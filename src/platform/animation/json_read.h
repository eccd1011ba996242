/*
 * Turns JSON values into plain numbers, text, colours and vectors, and stops at the first bad one
 * with a ContentError that says where it sits. A Where travels down alongside the JSON: callers
 * extend it with At or Index as they descend, and each reader calls its Fail. A reader of a whole
 * file runs ParseJson, then CheckHeader, then the value readers on the fields.
 */
#pragma once

// Small helpers shared by the animation data readers. Only .cpp files include this: it pulls
// in nlohmann/json.

#include <fmt/format.h>

#include <initializer_list>
#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/content/content_error.h"
#include "platform/content/json_numbers.h"
#include "platform/core/math.h"

namespace tellomi::anim_detail {

using nlohmann::json;

// A place in a data file: "fire.json: bursts[0].count".
struct Where {
  // Borrowed, and copied into every Where made from this one, so the file name must outlive them
  // all.
  const std::string* file;
  std::string field;

  Where At(std::string_view key) const {
    // At the top level the key stands alone, which avoids a leading dot.
    return {file, field.empty() ? std::string(key) : fmt::format("{}.{}", field, key)};
  }
  Where Index(size_t i) const { return {file, fmt::format("{}[{}]", field, i)}; }
  // Being noreturn, it lets ReadColour and ReadVec end in a Fail without returning a value.
  [[noreturn]] void Fail(std::string_view what) const {
    if (field.empty()) throw ContentError(fmt::format("{}: {}", *file, what));
    throw ContentError(fmt::format("{}: {}: {}", *file, field, what));
  }
};

inline json ParseJson(std::istream& in, const std::string& fileName) {
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    // The library's own exception is turned into ContentError, so callers have one type to catch
    // for bad data.
    throw ContentError(fmt::format("{}: not valid JSON ({})", fileName, e.what()));
  }
}

inline int ReadInt(const json& j, const Where& w);

// Checks "format" and "version" of a whole file; returns the format name.
inline std::string CheckHeader(const json& doc, const Where& w,
                               std::initializer_list<std::string_view> formats, int newest) {
  if (!doc.is_object()) w.Fail("expected a JSON object");
  auto f = doc.find("format");
  // A missing format, or one that is not text, ends in the same "must be" message as a wrong name.
  std::string format = f != doc.end() && f->is_string() ? f->get<std::string>() : "";
  bool ok = false;
  for (auto name : formats) ok = ok || format == name;
  if (!ok) {
    std::string names;
    for (auto name : formats) names += fmt::format("{}\"{}\"", names.empty() ? "" : " or ", name);
    w.At("format").Fail(fmt::format("must be {}", names));
  }
  auto v = doc.find("version");
  // A version written as 1.0 is refused here too, since the library does not count it as an
  // integer.
  if (v == doc.end() || !v->is_number_integer()) w.At("version").Fail("missing version");
  int version = ReadInt(*v, w.At("version"));
  if (version < 1) w.At("version").Fail("must be 1 or more");
  if (version > newest)
    w.At("version").Fail(
        fmt::format("version {} is newer than this game reads ({})", version, newest));
  return format;
}

// Fails on the first key outside the list, so a misspelt optional field is reported instead of
// silently leaving its default.
inline void CheckKeys(const json& obj, const Where& w,
                      std::initializer_list<std::string_view> allowed) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool ok = false;
    for (auto a : allowed) ok = ok || it.key() == a;
    if (!ok) w.Fail(fmt::format("unknown field '{}'", it.key()));
  }
}

// The pointer looks into obj and lasts only while obj is unchanged. Null means the key is absent;
// a key holding JSON null gives a valid pointer, which the typed readers then refuse.
inline const json* Find(const json& obj, std::string_view key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

inline void ExpectObject(const json& j, const Where& w) {
  if (!j.is_object()) w.Fail("expected a record");
}

inline float ReadNumber(const json& j, const Where& w) {
  if (!j.is_number()) w.Fail("expected a number");
  // The check sees the full double, before narrowing to float could hide what was written.
  if (const char* bad = content::BadNumber(j.get<double>())) w.Fail(bad);
  return j.get<float>();
}

inline int ReadInt(const json& j, const Where& w) {
  if (!j.is_number_integer()) w.Fail("expected an integer");
  int v = 0;
  // The check also delivers the value through v, so v is meaningful only when no message comes
  // back.
  if (const char* bad = content::BadInt32(j, v)) w.Fail(bad);
  return v;
}

inline bool ReadBool(const json& j, const Where& w) {
  if (!j.is_boolean()) w.Fail("expected true or false");
  return j.get<bool>();
}

inline std::string ReadText(const json& j, const Where& w) {
  if (!j.is_string()) w.Fail("expected text");
  return j.get<std::string>();
}

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool LooksLikeHexColour(std::string_view s) {
  if (s.empty() || s[0] != '#') return false;
  s.remove_prefix(1);
  if (s.size() != 6 && s.size() != 8) return false;
  for (char c : s)
    if (HexDigit(c) < 0) return false;
  return true;
}

// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1, as scene files write colours.
inline Color ReadColour(const json& j, const Where& w) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!LooksLikeHexColour(s)) w.Fail("colour must be #RRGGBB or #RRGGBBAA");
    float ch[4] = {1, 1, 1, 1};
    // Two digits make one channel: "#FF8000" has three pairs, and 80 gives 8 * 16 + 0 = 128, or
    // about 0.502. Alpha keeps its preset 1 when there is no fourth pair.
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i)
      ch[i] = (HexDigit(s[1 + 2 * i]) * 16 + HexDigit(s[2 + 2 * i])) / 255.0f;
    return {ch[0], ch[1], ch[2], ch[3]};
  }
  // Numbers in the list form are taken as written, without clamping to 0..1.
  if (j.is_array() && (j.size() == 3 || j.size() == 4))
    return {ReadNumber(j[0], w), ReadNumber(j[1], w), ReadNumber(j[2], w),
            j.size() == 4 ? ReadNumber(j[3], w) : 1.0f};
  w.Fail("expected a colour");
}

// [x, y(, z)] or {"x":, "y":, "z":}.
inline Vec3 ReadVec(const json& j, const Where& w) {
  if (j.is_array()) {
    if (j.size() < 2 || j.size() > 3) w.Fail("expected [x, y] or [x, y, z]");
    return {ReadNumber(j[0], w), ReadNumber(j[1], w), j.size() > 2 ? ReadNumber(j[2], w) : 0.0f};
  }
  if (j.is_object()) {
    CheckKeys(j, w, {"x", "y", "z"});
    // An axis left out reads as 0, so {"y": 2} gives (0, 2, 0).
    auto get = [&](const char* k) { return j.contains(k) ? ReadNumber(j[k], w.At(k)) : 0.0f; };
    return {get("x"), get("y"), get("z")};
  }
  w.Fail("expected a vector");
}

}  // namespace tellomi::anim_detail
