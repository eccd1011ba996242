/*
 * Turns scene JSON into live objects, clones object trees and writes objects back out as JSON. All
 * three go through each component's Fields method: one visitor reads JSON into fields, another
 * writes fields to JSON, and a LinkCodec decides what references to objects and components look
 * like in between. Loading and cloning both work under a staging object and create a tree's
 * objects and components before reading its fields, so that links can point forwards. The result
 * then moves to its parent and the stage is destroyed. Content that cannot be used is reported by
 * throwing ContentError.
 */
#include "platform/content/scene_io.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/content/content_error.h"
#include "platform/content/json_numbers.h"
#include "platform/core/assets.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

using nlohmann::json;

namespace {

// The newest version the loader takes, and the one DumpScene writes.
constexpr int kSceneVersion = 1;
// Deeper than any scene needs, shallow enough that reading it cannot exhaust the stack.
constexpr int kMaxObjectDepth = 64;

// Where a value came from, for error messages.
struct Where {
  std::string file;
  std::string object;
  std::string component;
  std::string field;
  // Files get range checks; clones copy what the game already holds, whatever it is.
  bool checked = true;

  // Joins the parts that are set, outermost first: file "a.json", object "Top/Arm" and field
  // "layer" give "a.json: Top/Arm: layer: unknown layer".
  std::string Describe(std::string_view what) const {
    std::string s = file;
    if (!object.empty()) s += ": " + object;
    if (!component.empty()) s += ": " + component;
    if (!field.empty()) s += ": " + field;
    return s + ": " + std::string(what);
  }
};

// Being noreturn, it lets ReadVec and ReadColor end in a call to it without returning a value.
[[noreturn]] void Fail(const Where& w, std::string_view what) {
  throw ContentError(w.Describe(what));
}

// With `checked` off, a value that is infinite or beyond the bound passes through as it is, which
// cloning needs to copy a field's present state.
float ReadFloat(const json& j, const Where& w) {
  if (!j.is_number()) Fail(w, "expected a number");
  if (w.checked)
    if (const char* bad = content::BadNumber(j.get<double>())) Fail(w, bad);
  return j.get<float>();
}

// A number written with a fraction, even 2.0, is not an integer here. The 32-bit check applies
// whether or not `checked` is set.
int ReadInt(const json& j, const Where& w) {
  if (!j.is_number_integer()) Fail(w, "expected an integer");
  int v = 0;
  if (const char* bad = content::BadInt32(j, v)) Fail(w, bad);
  return v;
}

// `defaultZ` fills in a z that the file leaves out, in both the list and the record form.
// Positions and rotations pass 0; scale passes 1, so that [2, 3] does not flatten the object. In
// the record form x and y may be missing too and become 0.
Vec3 ReadVec(const json& j, const Where& w, float defaultZ) {
  if (j.is_array()) {
    if (j.size() < 2 || j.size() > 3) Fail(w, "expected [x, y] or [x, y, z]");
    return {ReadFloat(j[0], w), ReadFloat(j[1], w), j.size() > 2 ? ReadFloat(j[2], w) : defaultZ};
  }
  if (j.is_object()) {
    auto get = [&](const char* k, float d) { return j.contains(k) ? ReadFloat(j[k], w) : d; };
    return {get("x", 0), get("y", 0), get("z", defaultZ)};
  }
  Fail(w, "expected a vector");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The leading # is optional and alpha defaults to 1: "#FF8000" gives 255/255 = 1, 128/255 = about
// 0.502, 0 and 1. The list form takes its numbers as channel values directly, without dividing by
// 255.
Color ReadColor(const json& j, const Where& w) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) Fail(w, "colour must be #RRGGBB or #RRGGBBAA");
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
      int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
      if (hi < 0 || lo < 0) Fail(w, "bad hex digit in colour");
      ch[i] = (hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4))
    return {ReadFloat(j[0], w), ReadFloat(j[1], w), ReadFloat(j[2], w),
            j.size() == 4 ? ReadFloat(j[3], w) : 1.0f};
  Fail(w, "expected a colour");
}

std::string ColorText(const Color& c) {
  // Adding 0.5 before the cast rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, written
  // as 80. Clamping first keeps each channel at two digits.
  auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return fmt::format("#{:02X}{:02X}{:02X}{:02X}", b(c.r), b(c.g), b(c.b), b(c.a));
}

// How links are written and read: paths in files and dumps, table slots while cloning.
class LinkCodec {
 public:
  virtual ~LinkCodec() = default;
  virtual GameObject* ReadObject(const json& j, const Where& w) = 0;
  // The slot comes along so that a codec can ask it which components the field accepts.
  virtual Component* ReadComponent(const json& j, const ComponentLinkSlot& slot,
                                   const Where& w) = 0;
  virtual json WriteObject(GameObject* o) = 0;
  virtual json WriteComponent(Component* c) = 0;
};

// Fills fields from one JSON record. A key that is absent leaves the field at the value it already
// had, so defaults set by the component survive. A name is looked up in `obj_`; an empty name
// stands for the current list element in `element_`.
class ReadVisitor final : public FieldVisitor {
 public:
  ReadVisitor(const json& obj, Where where, LinkCodec& links)
      : obj_(&obj), where_(std::move(where)), links_(links) {}

  const std::unordered_set<std::string>& Seen() const { return seen_; }

  void Visit(std::string_view name, bool& v) override {
    if (auto* j = Lookup(name)) {
      if (!j->is_boolean()) Fail(At(name), "expected true or false");
      v = j->get<bool>();
    }
  }
  void Visit(std::string_view name, int& v) override {
    if (auto* j = Lookup(name)) {
      v = ReadInt(*j, At(name));
    }
  }
  void Visit(std::string_view name, float& v) override {
    if (auto* j = Lookup(name)) v = ReadFloat(*j, At(name));
  }
  void Visit(std::string_view name, std::string& v) override {
    if (auto* j = Lookup(name)) {
      if (!j->is_string()) Fail(At(name), "expected text");
      v = j->get<std::string>();
    }
  }
  void Visit(std::string_view name, Vec2& v) override {
    if (auto* j = Lookup(name)) v = ReadVec(*j, At(name), 0).xy();
  }
  void Visit(std::string_view name, Vec3& v) override {
    if (auto* j = Lookup(name)) v = ReadVec(*j, At(name), 0);
  }
  void Visit(std::string_view name, Color& v) override {
    if (auto* j = Lookup(name)) v = ReadColor(*j, At(name));
  }
  void VisitObject(std::string_view name, const ObjectLinkSlot& slot) override {
    // An explicit null clears the link, while a missing key leaves it alone.
    if (auto* j = Lookup(name)) slot.set(j->is_null() ? nullptr : links_.ReadObject(*j, At(name)));
  }
  void CheckRange(std::string_view name, FieldRange range,
                  std::initializer_list<double> values) override {
    // Only what the file says: defaults are the code's own.
    bool given = name.empty() ? element_ != nullptr : obj_ && obj_->contains(name);
    if (!where_.checked || !given) return;
    for (double v : values)
      if (!(v >= range.min && v <= range.max))
        Fail(At(name), fmt::format("must be from {} to {}", range.min, range.max));
  }
  void VisitComponent(std::string_view name, const ComponentLinkSlot& slot) override {
    if (auto* j = Lookup(name))
      slot.set(j->is_null() ? nullptr : links_.ReadComponent(*j, slot, At(name)));
  }
  // The list takes the size of the JSON list before its elements are read, so entries it held
  // beyond that do not stay. Each element gets a visitor of its own with an indexed field name, so
  // an error in the third entry of "points" is reported at "points[2]".
  void VisitList(std::string_view name, ListAdapter& list) override {
    const json* j = Lookup(name);
    if (!j) return;
    if (!j->is_array()) Fail(At(name), "expected a list");
    list.Resize(j->size());
    std::string base = At(name).field;
    for (size_t i = 0; i < j->size(); ++i) {
      ReadVisitor element(*obj_, where_, links_);
      element.element_ = &(*j)[i];
      element.where_.field = fmt::format("{}[{}]", base, i);
      list.VisitElement(i, element);
    }
  }
  // Points this same visitor at the nested record while `body` visits its fields, then puts the
  // outer state back. The names seen so far are set aside, or a key of the outer record would pass
  // as known inside this one.
  void VisitStruct(std::string_view name, const std::function<void()>& body) override {
    const json* j = Lookup(name);
    if (!j) return;
    if (!j->is_object()) Fail(At(name), "expected a record");
    const json* savedObj = obj_;
    const json* savedElement = element_;
    std::string savedField = where_.field;
    auto savedSeen = std::move(seen_);
    obj_ = j;
    element_ = nullptr;
    where_.field = At(name).field;
    seen_.clear();
    body();
    // This has to follow `body`, because the lookups made there are what fill `seen_`.
    for (auto it = j->begin(); it != j->end(); ++it)
      if (!seen_.count(it.key())) Fail(where_, fmt::format("unknown field '{}'", it.key()));
    obj_ = savedObj;
    element_ = savedElement;
    where_.field = savedField;
    seen_ = std::move(savedSeen);
    seen_.insert(std::string(name));
  }

  // For records with a fixed set of keys: a misspelt key is an error instead of a setting that is
  // quietly ignored.
  static void CheckUnknown(const json& obj, const Where& w,
                           std::initializer_list<std::string_view> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (auto a : allowed) ok = ok || it.key() == a;
      if (!ok) Fail(w, fmt::format("unknown field '{}'", it.key()));
    }
  }

 private:
  const json* Lookup(std::string_view name) {
    if (name.empty()) return element_;
    if (!obj_) return nullptr;
    // Noted even when the key is absent; `seen_` holds the names the code asks for, not the ones
    // the file has.
    seen_.insert(std::string(name));
    auto it = obj_->find(name);
    return it == obj_->end() ? nullptr : &*it;
  }
  Where At(std::string_view name) const {
    Where w = where_;
    // Nested names are joined with dots: "b" inside "a" becomes "a.b", and "b" inside the first
    // entry of "points" becomes "points[0].b".
    if (!name.empty()) w.field = w.field.empty() ? std::string(name) : w.field + "." + std::string(name);
    return w;
  }

  const json* obj_;
  const json* element_ = nullptr;
  Where where_;
  LinkCodec& links_;
  std::unordered_set<std::string> seen_;
};

// Records which declared names a component has, to reject unknown keys in its JSON.
class NameCollector final : public FieldVisitor {
 public:
  std::unordered_set<std::string> names;
  void Add(std::string_view n) {
    // List elements are visited under an empty name, which is not a key.
    if (!n.empty()) names.insert(std::string(n));
  }
  void Visit(std::string_view n, bool&) override { Add(n); }
  void Visit(std::string_view n, int&) override { Add(n); }
  void Visit(std::string_view n, float&) override { Add(n); }
  void Visit(std::string_view n, std::string&) override { Add(n); }
  void Visit(std::string_view n, Vec2&) override { Add(n); }
  void Visit(std::string_view n, Vec3&) override { Add(n); }
  void Visit(std::string_view n, Color&) override { Add(n); }
  void VisitObject(std::string_view n, const ObjectLinkSlot&) override { Add(n); }
  void VisitComponent(std::string_view n, const ComponentLinkSlot&) override { Add(n); }
  // Neither lists nor records are entered, since only the component's top-level keys are wanted.
  // Keys inside nested records are checked by ReadVisitor::VisitStruct when the fields are read.
  void VisitList(std::string_view n, ListAdapter&) override { Add(n); }
  void VisitStruct(std::string_view n, const std::function<void()>&) override { Add(n); }
};

// Adds fields to the JSON it was given and keeps what is there, so DumpNode can put "type" and
// "enabled" into the record first. The visited fields themselves are only read.
class WriteVisitor final : public FieldVisitor {
 public:
  WriteVisitor(json& out, LinkCodec& links) : out_(&out), links_(links) {}

  void Visit(std::string_view n, bool& v) override { Put(n, v); }
  void Visit(std::string_view n, int& v) override { Put(n, v); }
  void Visit(std::string_view n, float& v) override { Put(n, v); }
  void Visit(std::string_view n, std::string& v) override { Put(n, v); }
  void Visit(std::string_view n, Vec2& v) override { Put(n, json::array({v.x, v.y})); }
  void Visit(std::string_view n, Vec3& v) override { Put(n, json::array({v.x, v.y, v.z})); }
  void Visit(std::string_view n, Color& v) override { Put(n, ColorText(v)); }
  void VisitObject(std::string_view n, const ObjectLinkSlot& slot) override {
    GameObject* o = slot.get();
    Put(n, o ? links_.WriteObject(o) : json(nullptr));
  }
  void VisitComponent(std::string_view n, const ComponentLinkSlot& slot) override {
    Component* c = slot.get();
    Put(n, c ? links_.WriteComponent(c) : json(nullptr));
  }
  void VisitList(std::string_view n, ListAdapter& list) override {
    json arr = json::array();
    for (size_t i = 0; i < list.Size(); ++i) {
      json element;
      WriteVisitor w(element, links_);
      // With this set, a value visited under an empty name becomes the whole element instead of a
      // key within it.
      w.element_ = true;
      list.VisitElement(i, w);
      arr.push_back(std::move(element));
    }
    Put(n, std::move(arr));
  }
  // Redirects output to a fresh record while `body` runs. The saved state must be back before the
  // final Put, which stores the finished record in the outer one, or as the list element when the
  // name is empty.
  void VisitStruct(std::string_view n, const std::function<void()>& body) override {
    json inner = json::object();
    json* saved = out_;
    bool savedElement = element_;
    out_ = &inner;
    element_ = false;
    body();
    out_ = saved;
    element_ = savedElement;
    Put(n, std::move(inner));
  }

 private:
  void Put(std::string_view n, json v) {
    if (element_ && n.empty())
      *out_ = std::move(v);
    else
      (*out_)[std::string(n)] = std::move(v);
  }
  json* out_;
  bool element_ = false;
  LinkCodec& links_;
};

// Paths in files: "Top/Child" from the file's own top-level objects, "/A/B" from the scene's.
class FileLinks final : public LinkCodec {
 public:
  // Keeps a reference to `tops`, so that vector has to outlive this object. It is used for reading
  // only; code that just writes links can pass an empty one.
  FileLinks(Scene& scene, const std::vector<GameObject*>& tops) : scene_(scene), tops_(tops) {}

  // A path with a leading slash is tried in the scene first, then among the file's own objects;
  // one without a slash is looked for only among the latter. For "/Top/Arm/Hand" the second try
  // finds the top object "Top" and asks it for "Arm/Hand". It never returns null: a path that
  // leads nowhere throws.
  GameObject* Resolve(const std::string& path, const Where& w) {
    GameObject* hit = nullptr;
    if (!path.empty() && path[0] == '/') hit = scene_.FindPath(path);
    if (!hit) {
      // Absolute paths may also name the file's own objects, as a dump of a whole scene does.
      std::string_view rel = path;
      while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
      size_t slash = rel.find('/');
      std::string_view head = rel.substr(0, slash);
      for (GameObject* t : tops_)
        if (t->Name() == head) {
          hit = slash == std::string_view::npos ? t : t->Find(rel.substr(slash + 1));
          // Only the first top object with a matching name is searched, even if a later one of the
          // same name has the child.
          break;
        }
    }
    if (!hit) Fail(w, fmt::format("no object at '{}'", path));
    return hit;
  }

  GameObject* ReadObject(const json& j, const Where& w) override {
    if (!j.is_string()) Fail(w, "expected an object path");
    return Resolve(j.get<std::string>(), w);
  }
  Component* ReadComponent(const json& j, const ComponentLinkSlot& slot, const Where& w) override {
    if (!j.is_string()) Fail(w, "expected an object path");
    std::string text = j.get<std::string>();
    std::string type;
    // Text after the last colon is a component type: "Top/Arm:Door" means the Door on Top/Arm.
    // Without a type, the first component on the object that the slot accepts is taken.
    if (size_t colon = text.rfind(':'); colon != std::string::npos) {
      type = text.substr(colon + 1);
      text.resize(colon);
    }
    GameObject* o = Resolve(text, w);
    for (auto& c : o->Components())
      if (slot.accepts(c.get()) && (type.empty() || c->TypeName() == type)) return c.get();
    Fail(w, fmt::format("'{}' has no component{} of the linked type", text,
                        type.empty() ? "" : " " + type));
  }
  json WriteObject(GameObject* o) override { return "/" + o->Path(); }
  // The type is written each time, so reading it back does not fall to another component that the
  // slot would also accept.
  json WriteComponent(Component* c) override {
    return "/" + c->Object().Path() + ":" + std::string(c->TypeName());
  }

 private:
  Scene& scene_;
  const std::vector<GameObject*>& tops_;
};

// Builds one document in two passes. The first creates the objects with their components, the
// second reads the component fields, when each object a link may name exists. Use a new Loader for
// each document: `pending_` is not emptied afterwards and points into the JSON it was filled from.
class Loader {
 public:
  Loader(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

  // Builds the file's objects under `stage` (inactive), fields and links included.
  // `level` counts objects from the outermost file, templates included.
  std::vector<GameObject*> Build(const json& doc, GameObject* stage, int depth, int level) {
    Where w{file_, "", "", ""};
    if (!doc.is_object()) Fail(w, "expected a JSON object");
    if (!doc.contains("format") || doc["format"] != "tellomi-scene")
      Fail(w, "format must be \"tellomi-scene\"");
    if (!doc.contains("version") || !doc["version"].is_number_integer())
      Fail(w, "missing version");
    int version = ReadInt(doc["version"], {file_, "", "", "version"});
    // Only newer versions are turned away; 1 and lower numbers pass.
    if (version > kSceneVersion)
      Fail(w, fmt::format("version {} is newer than this game reads ({})", version, kSceneVersion));
    if (!doc.contains("objects") || !doc["objects"].is_array()) Fail(w, "missing objects list");
    // Must be set before the objects are built, because Instance reads it to limit how deep
    // templates nest.
    depth_ = depth;
    std::vector<GameObject*> tops;
    for (const json& o : doc["objects"]) tops.push_back(BuildObject(o, stage, "", level));
    FileLinks links(scene_, tops);
    for (auto& p : pending_) {
      ReadVisitor reader(*p.doc, p.where, links);
      // Templates have finished their own second pass by now, so this covers only the components
      // listed in this file.
      p.component->Fields(reader);
    }
    return tops;
  }

 private:
  struct PendingFields {
    Component* component;
    // Points into the parsed document, which therefore has to stay alive and unchanged until Build
    // returns.
    const json* doc;
    Where where;
  };

  // Creates one object and then its children, depth first. `parentPath` is the path as the file
  // spells it and serves the error messages only. Keys that are present are applied on top of what
  // the object already has, which for a template means overriding the template's own settings.
  GameObject* BuildObject(const json& j, GameObject* parent, const std::string& parentPath,
                          int level) {
    Where w{file_, parentPath, "", ""};
    // Level 64 is still accepted and 65 fails. The check comes before anything is created at that
    // level.
    if (level > kMaxObjectDepth)
      Fail(w, fmt::format("children nest deeper than {} levels", kMaxObjectDepth));
    if (!j.is_object()) Fail(w, "expected an object record");
    if (!j.contains("name") || !j["name"].is_string()) Fail(w, "object without a name");
    std::string name = j["name"].get<std::string>();
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    w.object = path;
    ReadVisitor::CheckUnknown(j, w,
                              {"name", "tag", "layer", "active", "position", "rotation", "scale",
                               "components", "children", "template"});
    GameObject* o = nullptr;
    if (j.contains("template")) {
      if (!j["template"].is_string()) Fail(w, "template must be a path");
      o = Instance(j["template"].get<std::string>(), parent, w, level);
      // Renaming waits until the template is complete, because links within the template are
      // resolved by the name its top object has in the template file.
      o->SetName(name);
    } else {
      o = scene_.CreateObject(name, parent);
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) Fail({file_, path, "", "active"}, "expected true or false");
      o->SetActive(j["active"].get<bool>());
    }
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) Fail({file_, path, "", "tag"}, "expected text");
      o->SetTag(j["tag"].get<std::string>());
    }
    if (j.contains("layer")) {
      const json& l = j["layer"];
      // A value that is neither text nor an integer leaves -1 here and ends in the same error as
      // an unknown layer.
      int layer = -1;
      if (l.is_string()) layer = NameToLayer(l.get<std::string>());
      if (l.is_number_integer()) layer = ReadInt(l, {file_, path, "", "layer"});
      if (layer < 0 || layer >= kLayerCount) Fail({file_, path, "", "layer"}, "unknown layer");
      o->SetLayer(layer);
    }
    Transform& t = o->GetTransform();
    if (j.contains("position")) t.SetLocalPosition(ReadVec(j["position"], {file_, path, "", "position"}, 0));
    if (j.contains("rotation")) {
      const json& r = j["rotation"];
      Where rw{file_, path, "", "rotation"};
      // A single number turns the object about z: 90 becomes (0, 0, 90).
      t.SetLocalEulerAngles(r.is_number() ? Vec3{0, 0, ReadFloat(r, rw)} : ReadVec(r, rw, 0));
    }
    if (j.contains("scale")) {
      const json& s = j["scale"];
      Where sw{file_, path, "", "scale"};
      if (s.is_number()) {
        // A single number scales all three axes alike: 2 gives (2, 2, 2), whereas [2, 3] gives (2,
        // 3, 1).
        float f = ReadFloat(s, sw);
        t.SetLocalScale({f, f, f});
      } else {
        t.SetLocalScale(ReadVec(s, sw, 1));
      }
    }
    if (j.contains("components")) {
      if (!j["components"].is_array()) Fail({file_, path, "", "components"}, "expected a list");
      // Components listed beside a template are added to the ones it brought, not merged with
      // them. Children below are appended in the same way.
      for (const json& cj : j["components"]) AddComponentFrom(o, cj, path);
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) Fail({file_, path, "", "children"}, "expected a list");
      for (const json& child : j["children"]) BuildObject(child, o, path, level + 1);
    }
    return o;
  }

  // Creates a component and attaches it, but leaves its fields for the second pass in Build.
  // Unknown keys are reported already here, before the component is attached.
  void AddComponentFrom(GameObject* o, const json& cj, const std::string& path) {
    Where w{file_, path, "", ""};
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      Fail(w, "component without a type");
    std::string type = cj["type"].get<std::string>();
    w.component = type;
    auto component = CreateComponent(type);
    if (!component) Fail(w, "unknown component type");
    NameCollector names;
    // Fields is run on the fresh component just to learn its key names, so it has to work before
    // the component belongs to an object.
    component->Fields(names);
    for (auto it = cj.begin(); it != cj.end(); ++it)
      if (it.key() != "type" && it.key() != "enabled" && !names.names.count(it.key()))
        Fail(w, fmt::format("unknown field '{}'", it.key()));
    if (cj.contains("enabled")) {
      if (!cj["enabled"].is_boolean()) Fail({file_, path, type, "enabled"}, "expected true or false");
      // Set before the component is attached, so that it joins the object in the state the file
      // asks for.
      component->SetEnabled(cj["enabled"].get<bool>());
    }
    Component* raw = o->AddComponent(std::move(component));
    // Keeps the address of the record inside the document, not a copy.
    pending_.push_back({raw, &cj, w});
  }

  // Builds a template file's single object straight under `parent`. The object takes the place of
  // the one that named the template, so it keeps the same `level`; `depth_` counts template files
  // instead.
  GameObject* Instance(const std::string& templatePath, GameObject* parent, const Where& w,
                       int level) {
    // The outermost file has depth 0 and each template adds 1. A template whose top object names
    // the template itself never gets a deeper level, so it is this test that ends the recursion.
    if (depth_ > 16) Fail(w, "templates nest too deep (a template that includes itself?)");
    std::string text;
    std::string full = AssetPath(templatePath);
    if (!ReadTextFile(full, text)) Fail(w, fmt::format("cannot read template '{}'", templatePath));
    json doc;
    try {
      doc = json::parse(text);
    } catch (const json::exception& e) {
      throw ContentError(fmt::format("{}: {}", templatePath, e.what()));
    }
    // A separate Loader gives the template its own file name in errors and its own list of pending
    // fields, which point into the local `doc`.
    Loader inner(scene_, templatePath);
    auto tops = inner.Build(doc, parent, depth_ + 1, level);
    // Checked after the build, so surplus objects already exist at this point. The error carries
    // on to the outermost load, which destroys the stage with all that was built under it.
    if (tops.size() != 1) Fail(w, fmt::format("template '{}' must hold one top object", templatePath));
    return tops[0];
  }

  Scene& scene_;
  std::string file_;
  int depth_ = 0;
  std::vector<PendingFields> pending_;
};

std::vector<GameObject*> Attach(std::vector<GameObject*> tops, GameObject* parent) {
  for (GameObject* t : tops) t->SetParent(parent, false);
  return tops;
}

// The object's path below the loading stage, as the file names it.
std::string PathBelow(const GameObject* o, const GameObject* stage) {
  // Stops short of the stage, so its "<loading ...>" name does not show up in messages.
  std::string path = o->Name();
  for (const GameObject* p = o->Parent(); p && p != stage; p = p->Parent())
    path = p->Name() + "/" + path;
  return path;
}

// Every method that the loaded data names (button actions, animation events) must have a
// receiver: a misspelt name is a content error now, not a silent click later.
void CheckNamedCalls(GameObject* o, GameObject* stage, std::vector<std::string>& problems) {
  std::vector<NamedCall> calls;
  for (const auto& c : o->Components()) {
    calls.clear();
    c->NamedCalls(calls);
    for (const NamedCall& call : calls) {
      // A call without a target counts as a problem too and is reported with the target "nothing".
      if (call.target && call.target->Answers(call.method)) continue;
      const std::string target = call.target ? PathBelow(call.target, stage) : "nothing";
      problems.push_back(
          fmt::format("object '{}': {} of {} calls '{}', which no component of '{}' has",
                      PathBelow(o, stage), call.what, ComponentTypeName(*c), call.method, target));
    }
  }
  // Inactive children are checked as well; nothing here looks at the active state.
  for (GameObject* child : o->Children()) CheckNamedCalls(child, stage, problems);
}

// Shared by all loads in the process, plain and staged.
bool g_checkNamedCalls = true;

// All of a file's unknown names in one error.
void CheckNamedCalls(const std::vector<GameObject*>& tops, GameObject* stage,
                     const std::string& file) {
  if (!g_checkNamedCalls) return;
  std::vector<std::string> problems;
  for (GameObject* top : tops) CheckNamedCalls(top, stage, problems);
  if (problems.empty()) return;
  // Problems are joined with "; " so that one failed load shows the whole list.
  std::string text = file + ": " + problems[0];
  for (size_t i = 1; i < problems.size(); ++i) text += "; " + problems[i];
  throw ContentError(text);
}

// Either the whole file ends up under `parent` or nothing of it stays: objects are built under a
// stage below the staging root and moved only once the fields, links and named calls have passed.
std::vector<GameObject*> LoadParsed(Scene& scene, const json& doc, const std::string& name,
                                    GameObject* parent) {
  GameObject* stage = scene.CreateObject("<loading " + name + ">", scene.StagingRoot());
  std::vector<GameObject*> tops;
  try {
    tops = Loader(scene, name).Build(doc, stage, 0, 1);
    CheckNamedCalls(tops, stage, name);
  } catch (...) {
    scene.Destroy(stage);
    // On failure the removal is committed here, before the error reaches the caller. The
    // successful path below only calls Destroy and leaves the commit to others.
    scene.Commit();
    throw;
  }
  // Has to come before the stage is destroyed, because until then the top objects are its
  // children.
  Attach(tops, parent ? parent : nullptr);
  scene.Destroy(stage);
  return tops;
}

}  // namespace

// Affects loads that reach the check after this call; objects already loaded are not looked at
// again.
void SetNamedCallCheck(bool on) {
  g_checkNamedCalls = on;
}

std::vector<GameObject*> LoadSceneFromStream(Scene& scene, std::istream& in,
                                             const std::string& fileName, GameObject* parent) {
  json doc;
  try {
    // Parsing is finished before the scene is touched, so malformed JSON leaves it as it was.
    doc = json::parse(in);
  } catch (const json::exception& e) {
    throw ContentError(fmt::format("{}: {}", fileName, e.what()));
  }
  return LoadParsed(scene, doc, fileName, parent);
}

std::vector<GameObject*> LoadScene(Scene& scene, const std::string& assetPath, GameObject* parent) {
  std::ifstream in(AssetPath(assetPath), std::ios::binary);
  if (!in) throw ContentError(fmt::format("{}: cannot open file", assetPath));
  return LoadSceneFromStream(scene, in, assetPath, parent);
}

// Only stores its arguments; the file is first opened by Step. The scene is held by reference and
// has to outlive this object.
StagedSceneLoad::StagedSceneLoad(Scene& scene, std::string assetPath)
    : scene_(scene), path_(std::move(assetPath)) {}

StagedSceneLoad::~StagedSceneLoad() {
  // Covers a load that was built but never activated. Activate clears the pointer, so objects
  // handed over are not affected.
  if (staging_) scene_.Destroy(staging_);
}

// Does one stage per call, so that the work can be spread out: read the text, parse it, build the
// objects. True means there is more to do, so a successful load returns true, true, false. A stage
// that throws does not advance, and calling again repeats it.
bool StagedSceneLoad::Step() {
  switch (stage_) {
    case kStart:
      if (!ReadTextFile(AssetPath(path_), text_))
        throw ContentError(fmt::format("{}: cannot open file", path_));
      stage_ = kRead;
      return true;
    case kRead:
      try {
        doc_ = std::make_unique<json>(json::parse(text_));
      } catch (const json::exception& e) {
        throw ContentError(fmt::format("{}: {}", path_, e.what()));
      }
      // The parsed document replaces the text, so its memory is given up before the build.
      text_.clear();
      text_.shrink_to_fit();
      stage_ = kParsed;
      return true;
    case kParsed: {
      staging_ = scene_.CreateObject("<loading " + path_ + ">", scene_.StagingRoot());
      try {
        // Building is one step however large the file is, with the same depth and level as in
        // LoadParsed.
        tops_ = Loader(scene_, path_).Build(*doc_, staging_, 0, 1);
        CheckNamedCalls(tops_, staging_, path_);
      } catch (...) {
        scene_.Destroy(staging_);
        // Without this the destructor would destroy the stage a second time.
        staging_ = nullptr;
        scene_.Commit();
        throw;
      }
      // Can go only after Build, whose pending fields point into it.
      doc_.reset();
      stage_ = kBuilt;
      return false;
    }
    default:
      return false;
  }
}

// Fixed marks for the stages passed, not measured time. It stays at 0.9 until Activate has run.
float StagedSceneLoad::Progress() const {
  switch (stage_) {
    case kStart: return 0;
    case kRead: return 0.3f;
    case kParsed: return 0.6f;
    case kBuilt: return 0.9f;
    default: return 1;
  }
}

// Moves the built objects to `parent` and hands them to the caller. Called too early, or a second
// time, it returns an empty list and changes nothing.
std::vector<GameObject*> StagedSceneLoad::Activate(GameObject* parent) {
  if (stage_ != kBuilt) return {};
  // Attach works on a copy of the list, so `tops_` is still full for the return below.
  Attach(tops_, parent);
  scene_.Destroy(staging_);
  staging_ = nullptr;
  stage_ = kActivated;
  return std::move(tops_);
}

// ---- cloning ----

namespace {

// While cloning, links are slots of a table of the originals; inside ones map to the copies.
class CloneLinks final : public LinkCodec {
 public:
  std::vector<GameObject*> objects;
  std::vector<Component*> components;
  std::unordered_map<GameObject*, GameObject*> objectMap;
  std::unordered_map<Component*, Component*> componentMap;

  GameObject* ReadObject(const json& j, const Where&) override {
    GameObject* o = objects.at(j.at("$o").get<size_t>());
    auto it = objectMap.find(o);
    // A link to something outside the cloned tree has no entry in the map and goes on pointing at
    // the original. A link inside the tree moves to the copy.
    return it == objectMap.end() ? o : it->second;
  }
  Component* ReadComponent(const json& j, const ComponentLinkSlot&, const Where&) override {
    Component* c = components.at(j.at("$c").get<size_t>());
    auto it = componentMap.find(c);
    return it == componentMap.end() ? c : it->second;
  }
  json WriteObject(GameObject* o) override {
    // The slot number is the index just added, so the first link written is {"$o": 0}. An object
    // linked twice takes two slots, and both lead to the same place. The table only grows during a
    // clone, so earlier numbers stay valid.
    objects.push_back(o);
    return json{{"$o", objects.size() - 1}};
  }
  json WriteComponent(Component* c) override {
    components.push_back(c);
    return json{{"$c", components.size() - 1}};
  }
};

// Copies the shape of the tree: objects, transforms and components, with component fields still at
// their defaults. It fills the maps from originals to copies and lists the component pairs, which
// CloneObject needs for the fields.
GameObject* CopyTree(Scene& scene, GameObject* src, GameObject* parent, CloneLinks& links,
                     std::vector<std::pair<Component*, Component*>>& pairs) {
  GameObject* copy = scene.CreateObject(src->Name(), parent);
  copy->SetActive(src->ActiveSelf());
  copy->SetTag(src->Tag());
  copy->SetLayer(src->Layer());
  Transform& st = src->GetTransform();
  Transform& ct = copy->GetTransform();
  ct.SetLocalPosition(st.LocalPosition());
  ct.SetLocalEulerAngles(st.LocalEulerAngles());
  ct.SetLocalScale(st.LocalScale());
  links.objectMap[src] = copy;
  for (auto& c : src->Components()) {
    // Components already marked as destroyed are not copied and get no map entry. Destroyed
    // children are passed over in the same way below.
    if (c->IsDestroyed()) continue;
    auto fresh = CreateComponent(c->TypeName());
    if (!fresh)
      throw ContentError(fmt::format("{}: {}: cannot clone an unregistered component type",
                                     src->Path(), c->TypeName()));
    fresh->SetEnabled(c->Enabled());
    Component* raw = copy->AddComponent(std::move(fresh));
    links.componentMap[c.get()] = raw;
    pairs.emplace_back(c.get(), raw);
  }
  for (GameObject* child : src->Children())
    if (!child->IsDestroyed()) CopyTree(scene, child, copy, links, pairs);
  return copy;
}

}  // namespace

// Copies the whole tree first and the fields second. With the maps complete, a component can link
// to an object that comes later in the tree and still get the copy. The source itself is left
// unchanged.
GameObject* CloneObject(GameObject* source, GameObject* parent, const std::string& name) {
  Scene& scene = source->GetScene();
  CloneLinks links;
  std::vector<std::pair<Component*, Component*>> pairs;
  GameObject* stage = scene.CreateObject("<cloning>", scene.StagingRoot());
  GameObject* copy = CopyTree(scene, source, stage, links, pairs);
  // Only the top object is renamed; its descendants keep the names of their originals.
  copy->SetName(name);
  for (auto& [from, to] : pairs) {
    json fields = json::object();
    WriteVisitor writer(fields, links);
    // Fields travel through JSON in memory: the writer stores links as table slots, and the reader
    // turns them into copies or leaves them at the originals.
    from->Fields(writer);
    ReadVisitor reader(
        fields, Where{"<clone>", to->Object().Path(), std::string(to->TypeName()), "", false},
        links);
    to->Fields(reader);
  }
  // Moved out before the stage goes, as the copy is still its child.
  copy->SetParent(parent, false);
  scene.Destroy(stage);
  return copy;
}

// ---- dump ----

namespace {

// Writes an object in the form the loader reads, leaving out tag, layer, rotation and scale when
// they have their default values. Name, active state and position are written each time.
json DumpNode(GameObject* o, const DumpOptions& options, FileLinks& links) {
  json j;
  j["name"] = o->Name();
  j["active"] = o->ActiveSelf();
  // The two differ when an ancestor is inactive: an object that is itself active then shows false
  // here.
  if (o->ActiveSelf() != o->ActiveInHierarchy()) j["activeInHierarchy"] = o->ActiveInHierarchy();
  if (o->Tag() != "Untagged") j["tag"] = o->Tag();
  if (o->Layer() != 0) j["layer"] = LayerToName(o->Layer());
  Vec3 p = o->GetTransform().LocalPosition();
  j["position"] = json::array({p.x, p.y, p.z});
  Vec3 r = o->GetTransform().LocalEulerAngles();
  // Mirrors the two forms BuildObject takes: a turn about z alone is written as one number, any
  // other as a list, and no rotation at all leaves the key out.
  if (r.x != 0 || r.y != 0)
    j["rotation"] = json::array({r.x, r.y, r.z});
  else if (r.z != 0)
    j["rotation"] = r.z;
  Vec3 s = o->GetTransform().LocalScale();
  if (s.x != 1 || s.y != 1 || s.z != 1) j["scale"] = json::array({s.x, s.y, s.z});
  if (!o->Components().empty()) {
    json comps = json::array();
    for (auto& c : o->Components()) {
      if (c->IsDestroyed()) continue;
      json cj = json::object();
      cj["type"] = std::string(c->TypeName());
      if (!c->Enabled()) cj["enabled"] = false;
      if (options.fields) {
        // Fields go into the same record as "type" and "enabled", which is where AddComponentFrom
        // looks for them.
        WriteVisitor w(cj, links);
        c->Fields(w);
      }
      comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
  }
  // With `inactiveChildren` off, an inactive object is still written, but its children are not,
  // and the "children" key is left out.
  if (options.children && !o->Children().empty() &&
      (options.inactiveChildren || o->ActiveInHierarchy())) {
    json kids = json::array();
    for (GameObject* child : o->Children())
      if (!child->IsDestroyed()) kids.push_back(DumpNode(child, options, links));
    j["children"] = std::move(kids);
  }
  return j;
}

}  // namespace

json DumpObject(GameObject* object, const DumpOptions& options) {
  // The empty list is enough because a dump only writes links, and FileLinks takes those from the
  // object's own path. It must be declared before `links`, which refers to it.
  std::vector<GameObject*> none;
  FileLinks links(object->GetScene(), none);
  return DumpNode(object, options, links);
}

json DumpScene(Scene& scene, const DumpOptions& options) {
  json arr = json::array();
  std::vector<GameObject*> none;
  FileLinks links(scene, none);
  for (GameObject* o : scene.RootObjects())
    if (!o->IsDestroyed()) arr.push_back(DumpNode(o, options, links));
  // Wraps the objects in the header that Loader::Build demands: the format name, a version it
  // accepts and an object list.
  return json{{"format", "tellomi-scene"}, {"version", kSceneVersion}, {"objects", arr}};
}

}  // namespace tellomi
