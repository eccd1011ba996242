/*
 * Turns a JSON skeleton document into a SkeletonData in which references by name to bones, slots
 * and attachments have become list indices. The header fields are checked first, then bones, slots
 * with their attachments, skins and animations are read in that order, because later stages look
 * up names that earlier ones stored. One Reader passes through the stages, carrying the file name
 * and converting single values. A bad value throws ContentError with the path of its field, and
 * the half-built object is dropped, so callers get a whole skeleton or none.
 */
#include "platform/skeleton/skeleton_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/content/content_error.h"
#include "platform/content/json_numbers.h"
#include "platform/core/assets.h"
#include "platform/geometry/triangulate.h"

namespace tellomi {

using nlohmann::json;

namespace {

// ReadDocument accepts exactly this number, so raising it makes files with the old number fail to
// load.
constexpr int kVersion = 1;

// Typed access to JSON values. Each call takes the path of the field as text, because a JSON value
// does not know where it sits in its document. The "Or" variants fall back only when the key is
// absent: an explicit null is still converted and fails the type check.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void Fail(const std::string& field, std::string_view what) const {
    throw ContentError(fmt::format("{}: {}: {}", file_, field, what));
  }

  // Returns a reference into obj, so the document must outlive it. The contains check has to come
  // first, since operator[] on a const json with a missing key is undefined rather than an
  // exception.
  const json& Member(const json& obj, const char* key, const std::string& field) const {
    if (!obj.is_object() || !obj.contains(key)) Fail(field, "missing");
    return obj[key];
  }

  float Float(const json& j, const std::string& field) const {
    if (!j.is_number()) Fail(field, "expected a number");
    // The value is checked as a double, before it is narrowed to float. BadNumber gives the reason
    // as text, or null when the number is acceptable.
    if (const char* bad = content::BadNumber(j.get<double>())) Fail(field, bad);
    return j.get<float>();
  }

  float FloatOr(const json& obj, const char* key, float fallback, const std::string& at) const {
    return obj.contains(key) ? Float(obj[key], Sub(at, key)) : fallback;
  }

  int IntOr(const json& obj, const char* key, int fallback, const std::string& at) const {
    if (!obj.contains(key)) return fallback;
    // A number written as 2.0 is stored by the JSON library as floating point, so it is refused
    // here even though its value is whole.
    if (!obj[key].is_number_integer()) Fail(Sub(at, key), "expected an integer");
    int v = 0;
    // BadInt32 writes the converted number to v and returns null on success, so v must not be used
    // before this test.
    if (const char* bad = content::BadInt32(obj[key], v)) Fail(Sub(at, key), bad);
    return v;
  }

  bool BoolOr(const json& obj, const char* key, bool fallback, const std::string& at) const {
    if (!obj.contains(key)) return fallback;
    if (!obj[key].is_boolean()) Fail(Sub(at, key), "expected true or false");
    return obj[key].get<bool>();
  }

  std::string String(const json& j, const std::string& field) const {
    if (!j.is_string()) Fail(field, "expected a string");
    return j.get<std::string>();
  }

  std::string StringOr(const json& obj, const char* key, std::string fallback,
                       const std::string& at) const {
    return obj.contains(key) ? String(obj[key], Sub(at, key)) : fallback;
  }

  Vec2 Point(const json& j, const std::string& field) const {
    if (!j.is_array() || j.size() != 2) Fail(field, "expected [x, y]");
    return {Float(j[0], field + "[0]"), Float(j[1], field + "[1]")};
  }

  // Takes six or eight hex digits in either case, with or without the leading #. "#FF8000" becomes
  // the pairs 255, 128 and 0, so the result is (1, 0.502, 0, 1).
  Color ColorValue(const json& j, const std::string& field) const {
    if (!j.is_string()) Fail(field, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) Fail(field, "colour must be #RRGGBB or #RRGGBBAA");
    // Six digits fill only the first three channels, which leaves alpha at its starting value of
    // 1.
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
      const int hi = Hex(s[2 * i]), lo = Hex(s[2 * i + 1]);
      if (hi < 0 || lo < 0) Fail(field, "bad hex digit in colour");
      ch[i] = float(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
  }

  Color ColorOr(const json& obj, const char* key, Color fallback, const std::string& at) const {
    return obj.contains(key) ? ColorValue(obj[key], Sub(at, key)) : fallback;
  }

  void RequireObject(const json& j, const std::string& field) const {
    if (!j.is_object()) Fail(field, "expected an object");
  }
  void RequireArray(const json& j, const std::string& field) const {
    if (!j.is_array()) Fail(field, "expected an array");
  }

  // Builds the dotted path used in messages: "bones[2]" and "x" give "bones[2].x". An empty parent
  // means the top of the document and adds no leading dot.
  static std::string Sub(const std::string& at, std::string_view key) {
    return at.empty() ? std::string(key) : at + "." + std::string(key);
  }
  static std::string Index(const std::string& at, size_t i) { return fmt::format("{}[{}]", at, i); }

 private:
  // Gives -1 for a character that is not a hex digit, which ColorValue turns into a failure.
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string file_;
};

// Appends bones in file order and resolves each parent among those already appended. A parent's
// index is therefore smaller than its child's, so one forward pass over the list meets parents
// first and cycles cannot form.
void ReadBones(const Reader& r, const json& doc, SkeletonData& out) {
  const json& bones = r.Member(doc, "bones", "bones");
  r.RequireArray(bones, "bones");
  if (bones.empty()) r.Fail("bones", "a skeleton needs at least one bone");
  for (size_t i = 0; i < bones.size(); ++i) {
    const std::string at = Reader::Index("bones", i);
    const json& b = bones[i];
    r.RequireObject(b, at);
    BoneData bone;
    bone.name = r.String(r.Member(b, "name", Reader::Sub(at, "name")), Reader::Sub(at, "name"));
    // Names must be unique because parents, slots and animations refer to bones by name.
    if (out.FindBone(bone.name) >= 0) r.Fail(Reader::Sub(at, "name"), "duplicate bone name");
    if (b.contains("parent") && !b["parent"].is_null()) {
      const std::string parent = r.String(b["parent"], Reader::Sub(at, "parent"));
      // The current bone has not been appended yet, so naming itself or a later bone as parent
      // ends in the same failure.
      bone.parent = out.FindBone(parent);
      if (bone.parent < 0) {
        r.Fail(Reader::Sub(at, "parent"),
               fmt::format("unknown bone \"{}\" (parents must be listed first)", parent));
      }
    } else if (i != 0) {
      r.Fail(Reader::Sub(at, "parent"), "only the first bone may have no parent");
    }
    bone.length = r.FloatOr(b, "length", 0, at);
    bone.x = r.FloatOr(b, "x", 0, at);
    bone.y = r.FloatOr(b, "y", 0, at);
    bone.rotation = r.FloatOr(b, "rotation", 0, at);
    // Scale defaults to 1 and the other numbers to 0, so a bone with only a name and a parent
    // leaves its parent's transform unchanged.
    bone.scaleX = r.FloatOr(b, "scaleX", 1, at);
    bone.scaleY = r.FloatOr(b, "scaleY", 1, at);
    out.bones.push_back(std::move(bone));
  }
}

// Flattens the triangles into one index list, three entries per triangle, each pointing into
// a.points. The cast to uint16_t relies on the caller's limit of 4000 points, far below 65535.
void TriangulateOutline(AttachmentData& a) {
  a.indices.clear();
  for (const auto& tri : Triangulate(a.points)) {
    for (int v : tri) a.indices.push_back(uint16_t(v));
  }
}

// Reads the colour and outline fields shared by the four kinds, then the fields of the kind named
// by "type". The bone is needed only for a line's default end point.
AttachmentData ReadAttachment(const Reader& r, const json& j, const std::string& name,
                              const BoneData& bone, const std::string& at) {
  r.RequireObject(j, at);
  AttachmentData a;
  a.name = name;
  const std::string type =
      r.String(r.Member(j, "type", Reader::Sub(at, "type")), Reader::Sub(at, "type"));
  a.color = r.ColorOr(j, "color", Color::White(), at);
  a.outline = r.FloatOr(j, "outline", 0, at);
  if (a.outline < 0) r.Fail(Reader::Sub(at, "outline"), "must not be negative");
  a.outlineColor = r.ColorOr(j, "outlineColor", Color::Black(), at);
  if (type == "line") {
    a.kind = AttachmentKind::Line;
    a.from = j.contains("from") ? r.Point(j["from"], Reader::Sub(at, "from")) : Vec2{};
    // Without "to", the line ends at the bone's length on the x axis: with no "from" either, a
    // bone of length 2 gives a line from (0, 0) to (2, 0).
    a.to = j.contains("to") ? r.Point(j["to"], Reader::Sub(at, "to")) : Vec2{bone.length, 0};
    a.thickness = r.FloatOr(j, "thickness", 0.05f, at);
    if (a.thickness <= 0) r.Fail(Reader::Sub(at, "thickness"), "must be positive");
  } else if (type == "circle") {
    a.kind = AttachmentKind::Circle;
    a.center = j.contains("center") ? r.Point(j["center"], Reader::Sub(at, "center")) : Vec2{};
    a.radius = r.Float(r.Member(j, "radius", Reader::Sub(at, "radius")), Reader::Sub(at, "radius"));
    if (a.radius <= 0) r.Fail(Reader::Sub(at, "radius"), "must be positive");
  } else if (type == "polygon") {
    a.kind = AttachmentKind::Polygon;
    const std::string pat = Reader::Sub(at, "points");
    const json& pts = r.Member(j, "points", pat);
    r.RequireArray(pts, pat);
    for (size_t i = 0; i < pts.size(); ++i)
      a.points.push_back(r.Point(pts[i], Reader::Index(pat, i)));
    a.fill = r.BoolOr(j, "fill", true, at);
    a.closed = r.BoolOr(j, "closed", true, at);
    a.stroke = r.FloatOr(j, "stroke", 0, at);
    if (a.stroke < 0) r.Fail(Reader::Sub(at, "stroke"), "must not be negative");
    // Must stay ahead of TriangulateOutline, which narrows point indices to 16 bits.
    if (a.points.size() > 4000) r.Fail(pat, "too many points");
    // A filled polygon needs three points and a triangulation that yields something, and its
    // stroke may be 0. An unfilled one is drawn by its stroke alone, so two points are enough but
    // the stroke must be above 0.
    if (a.fill) {
      if (a.points.size() < 3) r.Fail(pat, "a filled polygon needs at least three points");
      TriangulateOutline(a);
      if (a.indices.empty()) r.Fail(pat, "the outline has no area");
    } else {
      if (a.points.size() < 2) r.Fail(pat, "a stroke needs at least two points");
      if (a.stroke <= 0) r.Fail(Reader::Sub(at, "stroke"), "an unfilled polygon needs a stroke");
    }
  } else if (type == "image") {
    a.kind = AttachmentKind::Image;
    a.imagePath = r.String(r.Member(j, "path", Reader::Sub(at, "path")), Reader::Sub(at, "path"));
    a.center = j.contains("center") ? r.Point(j["center"], Reader::Sub(at, "center")) : Vec2{};
    a.size = r.Point(r.Member(j, "size", Reader::Sub(at, "size")), Reader::Sub(at, "size"));
    a.rotation = r.FloatOr(j, "rotation", 0, at);
  } else {
    r.Fail(Reader::Sub(at, "type"),
           fmt::format("unknown attachment type \"{}\" (line, circle, polygon, image)", type));
  }
  return a;
}

// Needs the bones already in out. Each slot is completed, attachments included, before it is
// appended, and the draw order is worked out once the slots are all known.
void ReadSlots(const Reader& r, const json& doc, SkeletonData& out) {
  const json& slots = r.Member(doc, "slots", "slots");
  r.RequireArray(slots, "slots");
  // A named object stands in for a missing "attachments", so the reference below binds to
  // something that lives as long as the function and the later lookups need no special case.
  const json empty = json::object();
  const json& attachments = doc.contains("attachments") ? doc["attachments"] : empty;
  r.RequireObject(attachments, "attachments");
  std::vector<std::pair<int, std::string>> defaults;
  std::vector<float> orders;
  for (size_t i = 0; i < slots.size(); ++i) {
    const std::string at = Reader::Index("slots", i);
    const json& s = slots[i];
    r.RequireObject(s, at);
    SlotData slot;
    slot.name = r.String(r.Member(s, "name", Reader::Sub(at, "name")), Reader::Sub(at, "name"));
    if (out.FindSlot(slot.name) >= 0) r.Fail(Reader::Sub(at, "name"), "duplicate slot name");
    const std::string boneName =
        r.String(r.Member(s, "bone", Reader::Sub(at, "bone")), Reader::Sub(at, "bone"));
    slot.bone = out.FindBone(boneName);
    if (slot.bone < 0)
      r.Fail(Reader::Sub(at, "bone"), fmt::format("unknown bone \"{}\"", boneName));
    slot.color = r.ColorOr(s, "color", Color::White(), at);
    slot.outlineGroup = r.IntOr(s, "outlineGroup", 0, at);
    // A slot without "order" uses its position in the file. Giving only the third slot the order
    // 0.5 makes the values 0, 1 and 0.5, which draws the slots as 0, 2, 1.
    orders.push_back(r.FloatOr(s, "order", float(i), at));
    if (attachments.contains(slot.name)) {
      const std::string aat = Reader::Sub("attachments", slot.name);
      const json& list = attachments[slot.name];
      r.RequireObject(list, aat);
      // The JSON library keeps object keys sorted, so attachment indices follow the names' sort
      // order and not the order in the file. Adding an attachment can shift the indices of others.
      for (auto it = list.begin(); it != list.end(); ++it) {
        slot.attachments.push_back(ReadAttachment(
            r, it.value(), it.key(), out.bones[size_t(slot.bone)], Reader::Sub(aat, it.key())));
      }
    }
    // This comes after the slot's attachments are read, since the name is looked up among them. A
    // missing or null value leaves the slot at SlotData's default.
    if (s.contains("attachment") && !s["attachment"].is_null()) {
      const std::string name = r.String(s["attachment"], Reader::Sub(at, "attachment"));
      slot.attachment = slot.FindAttachment(name);
      if (slot.attachment < 0) {
        r.Fail(Reader::Sub(at, "attachment"),
               fmt::format("no attachment \"{}\" under attachments.{}", name, slot.name));
      }
    }
    out.slots.push_back(std::move(slot));
  }
  // Only possible once every slot is known. Without this pass, attachments listed under a misspelt
  // slot name would be dropped silently.
  for (auto it = attachments.begin(); it != attachments.end(); ++it) {
    if (out.FindSlot(it.key()) < 0) r.Fail(Reader::Sub("attachments", it.key()), "unknown slot");
  }
  out.drawOrder.resize(out.slots.size());
  for (size_t i = 0; i < out.drawOrder.size(); ++i) out.drawOrder[i] = int(i);
  // The list holds slot indices, so the slots stay in place and indices kept elsewhere remain
  // valid. The stable sort leaves slots of equal order in file order.
  std::stable_sort(out.drawOrder.begin(), out.drawOrder.end(),
                   [&](int a, int b) { return orders[size_t(a)] < orders[size_t(b)]; });
}

// An attachment named in a skin or key: null or "" hides the slot.
int ReadAttachmentRef(const Reader& r, const json& j, const SlotData& slot,
                      const std::string& field) {
  if (j.is_null()) return -1;
  const std::string name = r.String(j, field);
  if (name.empty()) return -1;
  const int index = slot.FindAttachment(name);
  // A negative lookup result must not be returned as it is, because callers would take -1 as a
  // request to hide the slot.
  if (index < 0) {
    r.Fail(field, fmt::format("no attachment \"{}\" in slot \"{}\"", name, slot.name));
  }
  return index;
}

// Skins are optional, and a skin lists only the slots it changes. Slot and attachment names are
// resolved against the slots already in out, so this has to run after ReadSlots.
void ReadSkins(const Reader& r, const json& doc, SkeletonData& out) {
  if (!doc.contains("skins")) return;
  const json& skins = doc["skins"];
  r.RequireObject(skins, "skins");
  for (auto it = skins.begin(); it != skins.end(); ++it) {
    const std::string at = Reader::Sub("skins", it.key());
    r.RequireObject(it.value(), at);
    SkinData skin;
    skin.name = it.key();
    for (auto s = it.value().begin(); s != it.value().end(); ++s) {
      const std::string sat = Reader::Sub(at, s.key());
      const int slotIndex = out.FindSlot(s.key());
      if (slotIndex < 0) r.Fail(sat, "unknown slot");
      r.RequireObject(s.value(), sat);
      const SlotData& slot = out.slots[size_t(slotIndex)];
      SkinSlot entry;
      entry.slot = slotIndex;
      if (s.value().contains("attachment")) {
        // The flag separates a skin that hides the slot, with attachment -1, from one that says
        // nothing about its attachment.
        entry.setsAttachment = true;
        entry.attachment =
            ReadAttachmentRef(r, s.value()["attachment"], slot, Reader::Sub(sat, "attachment"));
      }
      if (s.value().contains("color")) {
        entry.setsColor = true;
        entry.color = r.ColorValue(s.value()["color"], Reader::Sub(sat, "color"));
      }
      skin.slots.push_back(entry);
    }
    out.skins.push_back(std::move(skin));
  }
}

// Reads how a key's value eases. A missing "curve" and the name "linear" both return the default
// Curve; an array gives a Bezier, and other names are "stepped" or an ease known to ParseEase.
Curve ReadCurve(const Reader& r, const json& key, const std::string& at) {
  Curve c;
  if (!key.contains("curve")) return c;
  const json& j = key["curve"];
  const std::string field = Reader::Sub(at, "curve");
  if (j.is_array()) {
    if (j.size() != 4) r.Fail(field, "a Bezier curve is [c1x, c1y, c2x, c2y]");
    c.kind = CurveKind::Bezier;
    c.c1x = r.Float(j[0], field + "[0]");
    c.c1y = r.Float(j[1], field + "[1]");
    c.c2x = r.Float(j[2], field + "[2]");
    c.c2y = r.Float(j[3], field + "[3]");
    // With x inside [0, 1] the curve never runs backwards in time, so each moment has one value.
    // The y values are not limited, which lets a curve overshoot its end values.
    if (c.c1x < 0 || c.c1x > 1 || c.c2x < 0 || c.c2x > 1) {
      r.Fail(field, "the control points' x must lie in [0, 1]");
    }
    return c;
  }
  const std::string name = r.String(j, field);
  if (name == "linear") return c;
  if (name == "stepped") {
    c.kind = CurveKind::Stepped;
    return c;
  }
  bool known = false;
  // Success is reported through the flag, so the returned ease counts only when known has become
  // true.
  c.ease = ParseEase(name, &known);
  if (!known) r.Fail(field, fmt::format("unknown curve \"{}\"", name));
  c.kind = CurveKind::Ease;
  return c;
}

// Reads the keys of one timeline, each through `one`, checking that times rise and fit.
template <class Key, class ReadOne>
std::vector<Key> ReadKeys(const Reader& r, const json& j, const std::string& at, ReadOne one) {
  r.RequireArray(j, at);
  // Because an empty list fails here, callers can read back() on the result without testing it.
  if (j.empty()) r.Fail(at, "a timeline needs at least one key");
  std::vector<Key> keys;
  keys.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string kat = Reader::Index(at, i);
    r.RequireObject(j[i], kat);
    Key k = one(j[i], kat);
    // The time is stored after `one` has built the key, so the readers passed in need not handle
    // it. A missing time means 0.
    k.time = r.FloatOr(j[i], "time", 0, kat);
    if (k.time < 0) r.Fail(Reader::Sub(kat, "time"), "must not be negative");
    // Equal times are allowed: 0, 0.5, 0.5 passes, while 0.5, 0.4 fails.
    if (!keys.empty() && k.time < keys.back().time) {
      r.Fail(Reader::Sub(kat, "time"), "keys must be in time order");
    }
    keys.push_back(std::move(k));
  }
  return keys;
}

// Resolves bone, slot and attachment names against skel, which must already hold its bones and
// slots. The three sections are optional, and the time of the latest key across them sets the
// shortest duration allowed.
AnimationData ReadAnimation(const Reader& r, const json& j, const std::string& name,
                            const SkeletonData& skel) {
  const std::string at = Reader::Sub("animations", name);
  r.RequireObject(j, at);
  AnimationData anim;
  anim.name = name;
  float lastKey = 0;
  auto seen = [&](float t) { lastKey = std::max(lastKey, t); };

  if (j.contains("bones")) {
    const std::string bat = Reader::Sub(at, "bones");
    r.RequireObject(j["bones"], bat);
    for (auto it = j["bones"].begin(); it != j["bones"].end(); ++it) {
      const std::string tat = Reader::Sub(bat, it.key());
      BoneTimeline tl;
      tl.bone = skel.FindBone(it.key());
      if (tl.bone < 0) r.Fail(tat, "unknown bone");
      const json& t = it.value();
      r.RequireObject(t, tat);
      // A misspelt timeline such as "rotation" fails here; the lookups below would otherwise pass
      // over it in silence.
      for (auto f = t.begin(); f != t.end(); ++f) {
        if (f.key() != "rotate" && f.key() != "translate" && f.key() != "scale") {
          r.Fail(Reader::Sub(tat, f.key()), "unknown timeline (rotate, translate, scale)");
        }
      }
      if (t.contains("rotate")) {
        tl.rotate = ReadKeys<RotateKey>(r, t["rotate"], Reader::Sub(tat, "rotate"),
                                        [&](const json& k, const std::string& kat) {
                                          RotateKey key;
                                          key.angle = r.FloatOr(k, "angle", 0, kat);
                                          key.curve = ReadCurve(r, k, kat);
                                          return key;
                                        });
        seen(tl.rotate.back().time);
      }
      for (const char* which : {"translate", "scale"}) {
        if (!t.contains(which)) continue;
        // The value for an axis the key leaves out, chosen so that it changes nothing. A key with
        // only "x": 2 gives (2, 1) for scale and (2, 0) for translate.
        const float d = std::string_view(which) == "scale" ? 1.0f : 0.0f;
        auto keys = ReadKeys<Vec2Key>(
            r, t[which], Reader::Sub(tat, which), [&](const json& k, const std::string& kat) {
              Vec2Key key;
              key.value = {r.FloatOr(k, "x", d, kat), r.FloatOr(k, "y", d, kat)};
              key.curve = ReadCurve(r, k, kat);
              return key;
            });
        // The last time has to be read before the next statement moves the keys away.
        seen(keys.back().time);
        (d == 1.0f ? tl.scale : tl.translate) = std::move(keys);
      }
      anim.bones.push_back(std::move(tl));
    }
  }

  if (j.contains("slots")) {
    const std::string sat = Reader::Sub(at, "slots");
    r.RequireObject(j["slots"], sat);
    for (auto it = j["slots"].begin(); it != j["slots"].end(); ++it) {
      const std::string tat = Reader::Sub(sat, it.key());
      SlotTimeline tl;
      tl.slot = skel.FindSlot(it.key());
      if (tl.slot < 0) r.Fail(tat, "unknown slot");
      // Attachment names in this timeline are looked up within this slot alone, so the same name
      // may mean different attachments in different slots.
      const SlotData& slot = skel.slots[size_t(tl.slot)];
      const json& t = it.value();
      r.RequireObject(t, tat);
      for (auto f = t.begin(); f != t.end(); ++f) {
        if (f.key() != "color" && f.key() != "attachment") {
          r.Fail(Reader::Sub(tat, f.key()), "unknown timeline (color, attachment)");
        }
      }
      if (t.contains("color")) {
        tl.color = ReadKeys<ColorKey>(
            r, t["color"], Reader::Sub(tat, "color"), [&](const json& k, const std::string& kat) {
              ColorKey key;
              // A colour key has no default and must state its colour, unlike a rotate key, whose
              // angle falls back to 0.
              key.color = r.ColorValue(r.Member(k, "color", Reader::Sub(kat, "color")),
                                       Reader::Sub(kat, "color"));
              key.curve = ReadCurve(r, k, kat);
              return key;
            });
        seen(tl.color.back().time);
      }
      if (t.contains("attachment")) {
        // These keys carry no curve, since an attachment index cannot be blended. "name" must be
        // present even to hide the slot, in which case it is null or "".
        tl.attachment = ReadKeys<AttachmentKey>(r, t["attachment"], Reader::Sub(tat, "attachment"),
                                                [&](const json& k, const std::string& kat) {
                                                  AttachmentKey key;
                                                  const std::string nat = Reader::Sub(kat, "name");
                                                  key.attachment = ReadAttachmentRef(
                                                      r, r.Member(k, "name", nat), slot, nat);
                                                  return key;
                                                });
        seen(tl.attachment.back().time);
      }
      anim.slots.push_back(std::move(tl));
    }
  }

  if (j.contains("events")) {
    // Events form a single timeline for the whole animation, under the same rules of order and at
    // least one key. Several events may share a time.
    anim.events = ReadKeys<EventKey>(r, j["events"], Reader::Sub(at, "events"),
                                     [&](const json& k, const std::string& kat) {
                                       EventKey e;
                                       const std::string nat = Reader::Sub(kat, "name");
                                       e.name = r.String(r.Member(k, "name", nat), nat);
                                       if (e.name.empty()) r.Fail(nat, "must not be empty");
                                       e.intValue = r.IntOr(k, "int", 0, kat);
                                       e.floatValue = r.FloatOr(k, "float", 0, kat);
                                       e.stringValue = r.StringOr(k, "string", "", kat);
                                       return e;
                                     });
    seen(anim.events.back().time);
  }

  // Without "duration" the animation ends at its last key, or at 0 when it has none. With a last
  // key at 1.5, a stated 2 is kept and leaves time after that key, while 1.2 fails.
  anim.duration = r.FloatOr(j, "duration", lastKey, at);
  if (anim.duration < lastKey) {
    r.Fail(Reader::Sub(at, "duration"),
           fmt::format("{} is shorter than the last key at {}", anim.duration, lastKey));
  }
  return anim;
}

std::shared_ptr<const SkeletonData> ReadDocument(const json& doc, const std::string& fileName) {
  const Reader r(fileName);
  if (!doc.is_object()) r.Fail("(top)", "expected an object");
  // Format and version are checked before any content, so a file of another kind is reported as
  // such and not by some missing field.
  const json& format = r.Member(doc, "format", "format");
  if (!format.is_string() || format.get<std::string>() != "tellomi-skeleton") {
    r.Fail("format", "expected \"tellomi-skeleton\"");
  }
  const json& version = r.Member(doc, "version", "version");
  if (!version.is_number_integer() || version.get<int64_t>() != kVersion) {
    r.Fail("version", fmt::format("expected {}", kVersion));
  }
  auto out = std::make_shared<SkeletonData>();
  out->file = fileName;
  out->name = r.StringOr(doc, "name", "", "");
  // The slots need the bones' lengths as well as their indices, for lines without an end point.
  ReadBones(r, doc, *out);
  ReadSlots(r, doc, *out);
  ReadSkins(r, doc, *out);
  if (doc.contains("animations")) {
    const json& anims = doc["animations"];
    r.RequireObject(anims, "animations");
    for (auto it = anims.begin(); it != anims.end(); ++it) {
      // The skeleton being filled is also passed in for lookups; ReadAnimation only reads it, and
      // the result is appended after it returns.
      out->animations.push_back(ReadAnimation(r, it.value(), it.key(), *out));
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<const SkeletonData> ParseSkeletonData(std::istream& in,
                                                      const std::string& fileName) {
  json doc;
  // Syntax errors become ContentError too, with "(json)" in place of a field, so callers have one
  // exception type to catch for broken content.
  try {
    doc = json::parse(in);
  } catch (const json::exception& e) {
    throw ContentError(fmt::format("{}: (json): {}", fileName, e.what()));
  }
  return ReadDocument(doc, fileName);
}

// Messages show the path as the caller gave it, not the resolved one from AssetPath. A file that
// cannot be opened is reported here, before the parser could mistake it for empty input.
std::shared_ptr<const SkeletonData> LoadSkeletonData(const std::string& assetPath) {
  std::ifstream in(AssetPath(assetPath), std::ios::binary);
  if (!in) throw ContentError(fmt::format("{}: (file): cannot open", assetPath));
  return ParseSkeletonData(in, assetPath);
}

}  // namespace tellomi
