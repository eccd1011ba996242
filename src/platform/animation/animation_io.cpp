/*
 * Turns JSON text into clips and controllers, and keeps what it has loaded by asset path. Parsing
 * runs downwards from document to clip or controller, then to curves, keys, events and
 * transitions, with a Where passed along so that a failure can name the place. LoadClip and
 * LoadController share one lock and go to the parsers only when their cache has no entry. A
 * controller may load clips of its own while it is being parsed, so the two paths nest. References
 * by name are resolved to indexes here, which ties those indexes to the order of the controller's
 * lists.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/animation/animation_clip.h"
#include "platform/animation/animator_controller.h"
#include "platform/animation/json_read.h"
#include "platform/core/assets.h"

namespace tellomi {

using anim_detail::json;
using anim_detail::Where;
using namespace anim_detail;

namespace {

constexpr int kClipVersion = 1;
constexpr int kControllerVersion = 1;

// ----- clips -----

void ParseProperty(ClipCurve& curve, const Where& w) {
  // The fixed words are compared whole and first, because "position.x" would otherwise be split at
  // its dot like a component field.
  static const std::pair<std::string_view, CurveTarget> kTransform[] = {
      {"position.x", CurveTarget::PositionX}, {"position.y", CurveTarget::PositionY},
      {"position.z", CurveTarget::PositionZ}, {"rotation.z", CurveTarget::RotationZ},
      {"scale.x", CurveTarget::ScaleX},       {"scale.y", CurveTarget::ScaleY},
      {"active", CurveTarget::Active}};
  for (auto& [name, target] : kTransform) {
    if (curve.property == name) {
      curve.target = target;
      return;
    }
  }
  // For "Label.tint.a" the dots are at 5 and 10, which gives component "Label", field "tint" and
  // channel 'a'. With "Label.tint" there is no second dot, so the field runs to the end and the
  // channel is 0.
  const std::string& p = curve.property;
  size_t dot = p.find('.');
  size_t dot2 = dot == std::string::npos ? dot : p.find('.', dot + 1);
  // Each part must hold something: ".tint", "Label." and "Label..a" all fail here. The order of
  // the tests matters, since dot + 1 wraps to 0 when no dot was found.
  bool ok = dot != std::string::npos && dot > 0 && dot + 1 < p.size() && dot2 != dot + 1;
  if (ok && dot2 != std::string::npos) {
    // Everything after the second dot has to be a single channel letter, so a trailing dot (size
    // 0) and a third dot, as in "A.b.c.d" (size 3), are refused too.
    std::string_view channel(p.c_str() + dot2 + 1);
    ok = channel.size() == 1 && std::string_view("xyzrgba").find(channel[0]) != channel.npos;
  }
  // A component type is a name, never a transform word.
  ok = ok && std::isupper(static_cast<unsigned char>(p[0]));
  if (!ok)
    w.Fail(fmt::format(
        "'{}' is not position.x|y|z, rotation.z, scale.x|y, active or Type.field[.x|y|z|r|g|b|a]",
        p));
  curve.target = CurveTarget::Field;
  curve.componentType = p.substr(0, dot);
  curve.fieldName =
      p.substr(dot + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot - 1);
  curve.channel = dot2 == std::string::npos ? 0 : p[dot2 + 1];
}

// Writes `ease` only when the name is neither linear nor constant, so the caller's value survives
// those two. That is harmless to sampling, which looks at the ease of Eased keys only.
KeyInterp ReadInterp(const json& j, const Where& w, Ease& ease) {
  std::string name = ReadText(j, w);
  if (name == "linear") return KeyInterp::Linear;
  if (name == "constant" || name == "step") return KeyInterp::Constant;
  bool known = false;
  ease = ParseEase(name, &known);
  if (!known) w.Fail(fmt::format("unknown interpolation '{}'", name));
  return KeyInterp::Eased;
}

// Judges by JSON type alone. A text curve whose first value happens to look like a hex colour is
// taken for a colour curve unless it states "type": "text".
CurveValue GuessValue(const json& v) {
  if (v.is_array()) return CurveValue::Colour;
  if (v.is_string())
    return LooksLikeHexColour(v.get<std::string>()) ? CurveValue::Colour : CurveValue::Text;
  return CurveValue::Number;
}

// The property is settled before the keys, because the target and channel decide which kinds of
// value are allowed and whether the curve must step.
ClipCurve ParseCurve(const json& j, const Where& w) {
  ExpectObject(j, w);
  CheckKeys(j, w, {"path", "property", "type", "interp", "keys"});
  ClipCurve c;
  if (auto* p = Find(j, "path")) c.path = ReadText(*p, w.At("path"));
  auto* prop = Find(j, "property");
  if (!prop) w.Fail("missing property");
  c.property = ReadText(*prop, w.At("property"));
  ParseProperty(c, w.At("property"));

  // The curve's own "interp" is only a starting value: it is copied into each key below and a
  // key's "interp" replaces it.
  KeyInterp defInterp = KeyInterp::Linear;
  Ease defEase = Ease::Linear;
  if (auto* i = Find(j, "interp")) defInterp = ReadInterp(*i, w.At("interp"), defEase);

  auto* keys = Find(j, "keys");
  if (!keys || !keys->is_array() || keys->empty()) w.At("keys").Fail("expected a list of keys");
  // Only the first key is consulted for the guess; later keys must then read as that same kind. If
  // it has no value, Number stands in until the key loop rejects the key.
  const json* first = Find((*keys)[0], "value");
  c.value = first ? GuessValue(*first) : CurveValue::Number;
  if (auto* t = Find(j, "type")) {
    std::string type = ReadText(*t, w.At("type"));
    if (type == "number")
      c.value = CurveValue::Number;
    else if (type == "colour" || type == "color")
      c.value = CurveValue::Colour;
    else if (type == "text")
      c.value = CurveValue::Text;
    else
      w.At("type").Fail("must be \"number\", \"colour\" or \"text\"");
  }
  // Colours and text replace an entire field, so neither can drive position.x, active or a single
  // channel such as "Label.tint.a".
  if (c.value != CurveValue::Number && (c.target != CurveTarget::Field || c.channel != 0))
    w.Fail(fmt::format("{} values need a whole component field",
                       c.value == CurveValue::Colour ? "colour" : "text"));

  // Once true, this covers the whole curve and not just one key. It is applied after the loop
  // because the first boolean may turn up in a later key, when earlier ones already carry a
  // blending interpolation.
  bool stepped = c.value == CurveValue::Text || c.target == CurveTarget::Active;
  for (size_t i = 0; i < keys->size(); ++i) {
    const json& kj = (*keys)[i];
    Where kw = w.At("keys").Index(i);
    ExpectObject(kj, kw);
    CheckKeys(kj, kw, {"time", "value", "interp"});
    ClipKey k;
    auto* t = Find(kj, "time");
    if (!t) kw.Fail("missing time");
    k.time = ReadNumber(*t, kw.At("time"));
    // Play time starts at 0 and does not go below it, so a negative key is treated as a mistake in
    // the data.
    if (k.time < 0) kw.At("time").Fail("must not be negative");
    auto* v = Find(kj, "value");
    if (!v) kw.Fail("missing value");
    Where vw = kw.At("value");
    switch (c.value) {
      case CurveValue::Number:
        if (v->is_boolean()) {
          k.number = v->get<bool>() ? 1.0f : 0.0f;
          stepped = true;  // flags never blend
        } else {
          k.number = ReadNumber(*v, vw);
        }
        break;
      case CurveValue::Colour:
        k.colour = ReadColour(*v, vw);
        break;
      case CurveValue::Text:
        k.text = ReadText(*v, vw);
        break;
    }
    // ReadInterp gets this key's own ease, so a named ease on one key does not leak into the
    // curve's default for the next.
    k.interp = defInterp;
    k.ease = defEase;
    if (auto* in = Find(kj, "interp")) k.interp = ReadInterp(*in, kw.At("interp"), k.ease);
    c.keys.push_back(std::move(k));
  }
  if (stepped)
    for (auto& k : c.keys) k.interp = KeyInterp::Constant;
  // Sampling does a binary search over the keys and needs them in time order. Being stable, the
  // sort lets two keys at one time make a jump: with 0 at time 0, then 5 and 9 both at time 1, a
  // linear curve climbs towards 5 and shows 9 from time 1 on.
  std::stable_sort(c.keys.begin(), c.keys.end(),
                   [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; });
  return c;
}

// The three argument slots are read independently, so one event may fill several; a slot that is
// absent keeps its default.
ClipEvent ParseEvent(const json& j, const Where& w) {
  ExpectObject(j, w);
  CheckKeys(j, w, {"time", "method", "string", "int", "float"});
  ClipEvent e;
  auto* t = Find(j, "time");
  if (!t) w.Fail("missing time");
  e.time = ReadNumber(*t, w.At("time"));
  if (e.time < 0) w.At("time").Fail("must not be negative");
  auto* m = Find(j, "method");
  if (!m) w.Fail("missing method");
  e.method = ReadText(*m, w.At("method"));
  if (e.method.empty()) w.At("method").Fail("must not be empty");
  if (auto* s = Find(j, "string")) e.arg.s = ReadText(*s, w.At("string"));
  if (auto* i = Find(j, "int")) e.arg.i = ReadInt(*i, w.At("int"));
  if (auto* f = Find(j, "float")) e.arg.f = ReadNumber(*f, w.At("float"));
  return e;
}

// `whole` is true when the clip is the document itself. Its keys then sit beside "format" and
// "version", which are refused in a clip nested in a list.
std::shared_ptr<AnimationClip> ParseClipBody(const json& j, const Where& w, bool whole) {
  ExpectObject(j, w);
  if (whole)
    CheckKeys(j, w, {"format", "version", "name", "length", "loop", "curves", "events"});
  else
    CheckKeys(j, w, {"name", "length", "loop", "curves", "events"});
  auto clip = std::make_shared<AnimationClip>();
  if (auto* n = Find(j, "name")) clip->name = ReadText(*n, w.At("name"));
  if (auto* l = Find(j, "loop")) clip->loop = ReadBool(*l, w.At("loop"));
  if (auto* curves = Find(j, "curves")) {
    if (!curves->is_array()) w.At("curves").Fail("expected a list");
    for (size_t i = 0; i < curves->size(); ++i)
      clip->curves.push_back(ParseCurve((*curves)[i], w.At("curves").Index(i)));
  }
  if (auto* events = Find(j, "events")) {
    if (!events->is_array()) w.At("events").Fail("expected a list");
    for (size_t i = 0; i < events->size(); ++i)
      clip->events.push_back(ParseEvent((*events)[i], w.At("events").Index(i)));
  }
  // Events that share a time stay in file order.
  std::stable_sort(clip->events.begin(), clip->events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  // back() is the latest key because ParseCurve has sorted the keys and refused an empty list.
  // With a last key at 0.5 and an event at 0.8 the default length is 0.8; a clip with neither gets
  // 0.
  float last = 0;
  for (auto& c : clip->curves) last = std::max(last, c.keys.back().time);
  for (auto& e : clip->events) last = std::max(last, e.time);
  if (auto* l = Find(j, "length")) {
    clip->length = ReadNumber(*l, w.At("length"));
    if (clip->length < 0) w.At("length").Fail("must not be negative");
    // Events after the stated end are errors, with a small allowance for rounding. Keys there are
    // accepted, since they still shape the blend up to the end: with length 1, linear keys of 0 at
    // time 0 and 10 at time 2 reach no more than 5.
    for (size_t i = 0; i < clip->events.size(); ++i)
      if (clip->events[i].time > clip->length + 1e-6f)
        w.At("events").Fail(fmt::format("'{}' at {} is after the end of the clip ({})",
                                        clip->events[i].method, clip->events[i].time,
                                        clip->length));
  } else {
    clip->length = last;
  }
  return clip;
}

// The format decides the shape: a single clip may go unnamed, while each clip in a list needs a
// name that differs from the others, because LoadClip picks by name. An empty list parses, and
// LoadClip reports it.
std::vector<ClipPtr> ParseClipDoc(const json& doc, const Where& w) {
  std::string format = CheckHeader(doc, w, {"tellomi-clip", "tellomi-animations"}, kClipVersion);
  std::vector<ClipPtr> out;
  if (format == "tellomi-clip") {
    out.push_back(ParseClipBody(doc, w, true));
    return out;
  }
  CheckKeys(doc, w, {"format", "version", "clips"});
  auto* clips = Find(doc, "clips");
  if (!clips || !clips->is_array()) w.At("clips").Fail("expected a list of clips");
  for (size_t i = 0; i < clips->size(); ++i) {
    Where cw = w.At("clips").Index(i);
    auto clip = ParseClipBody((*clips)[i], cw, false);
    if (clip->name.empty()) cw.At("name").Fail("a clip in a list needs a name");
    for (auto& other : out)
      if (other->name == clip->name) cw.At("name").Fail(fmt::format("'{}' twice", clip->name));
    out.push_back(std::move(clip));
  }
  return out;
}

// ----- caches -----

std::recursive_mutex& CacheMutex() {
  // Recursive because LoadController holds the lock while ParseControllerDoc calls LoadClip, which
  // locks again on the same thread. A plain mutex would not allow that.
  static std::recursive_mutex m;
  return m;
}
std::map<std::string, std::vector<ClipPtr>>& ClipFiles() {
  // Keyed by the path without "#name", so references to different clips of one file share a single
  // parse.
  static std::map<std::string, std::vector<ClipPtr>> files;
  return files;
}
std::map<std::string, ControllerPtr>& ControllerFiles() {
  static std::map<std::string, ControllerPtr> files;
  return files;
}

std::string ReadAsset(const std::string& path) {
  std::string text;
  if (!ReadTextFile(AssetPath(path), text))
    throw ContentError(fmt::format("{}: cannot open file", path));
  return text;
}

// Call with CacheMutex held. The reference points into the map: adding other files leaves it
// valid, but ClearAnimationCache ends it.
const std::vector<ClipPtr>& ClipFile(const std::string& path) {
  auto& files = ClipFiles();
  auto it = files.find(path);
  if (it != files.end()) return it->second;
  std::istringstream in(ReadAsset(path));
  // The parse is finished before the map entry is made, so a file that throws leaves nothing
  // behind and the next request reads it again.
  return files[path] = ParseClips(in, path);
}

// ----- controllers -----

ControllerPtr ParseControllerDoc(const json& doc, const Where& w) {
  // The sections are read in order of dependence, whatever their order in the file: clips before
  // the states that name them, then parameters and states before the transitions that store their
  // indexes.
  CheckHeader(doc, w, {"tellomi-controller"}, kControllerVersion);
  CheckKeys(doc, w,
            {"format", "version", "name", "parameters", "states", "defaultState", "transitions",
             "clips"});
  auto ctl = std::make_shared<AnimatorController>();
  if (auto* n = Find(doc, "name")) ctl->name = ReadText(*n, w.At("name"));

  std::vector<ClipPtr> inlineClips;
  if (auto* clips = Find(doc, "clips")) {
    if (!clips->is_array()) w.At("clips").Fail("expected a list");
    for (size_t i = 0; i < clips->size(); ++i) {
      Where cw = w.At("clips").Index(i);
      auto clip = ParseClipBody((*clips)[i], cw, false);
      if (clip->name.empty()) cw.At("name").Fail("a clip in a list needs a name");
      inlineClips.push_back(std::move(clip));
    }
  }

  if (auto* params = Find(doc, "parameters")) {
    if (!params->is_array()) w.At("parameters").Fail("expected a list");
    for (size_t i = 0; i < params->size(); ++i) {
      const json& pj = (*params)[i];
      Where pw = w.At("parameters").Index(i);
      ExpectObject(pj, pw);
      CheckKeys(pj, pw, {"name", "type", "default"});
      AnimatorParam p;
      auto* n = Find(pj, "name");
      if (!n) pw.Fail("missing name");
      p.name = ReadText(*n, pw.At("name"));
      // FindParam sees just the parameters added so far, so the second use of a name is the one
      // reported.
      if (ctl->FindParam(p.name) >= 0) pw.At("name").Fail(fmt::format("'{}' twice", p.name));
      std::string type = "bool";
      if (auto* t = Find(pj, "type")) type = ReadText(*t, pw.At("type"));
      if (type == "bool")
        p.type = ParamType::Bool;
      else if (type == "trigger")
        p.type = ParamType::Trigger;
      else
        pw.At("type").Fail("must be \"bool\" or \"trigger\"");
      if (auto* d = Find(pj, "default")) p.defaultValue = ReadBool(*d, pw.At("default"));
      ctl->params.push_back(std::move(p));
    }
  }

  auto* states = Find(doc, "states");
  if (!states || !states->is_array() || states->empty())
    w.At("states").Fail("expected a list of states");
  for (size_t i = 0; i < states->size(); ++i) {
    const json& sj = (*states)[i];
    Where sw = w.At("states").Index(i);
    ExpectObject(sj, sw);
    CheckKeys(sj, sw, {"name", "clip", "speed"});
    AnimatorState s;
    auto* n = Find(sj, "name");
    if (!n) sw.Fail("missing name");
    s.name = ReadText(*n, sw.At("name"));
    // "any" is reserved because a transition's "from" uses it to mean every state; a state of that
    // name could not be told apart.
    if (s.name.empty() || s.name == "any")
      sw.At("name").Fail("a state needs a name other than 'any'");
    if (ctl->FindState(s.name) >= 0) sw.At("name").Fail(fmt::format("'{}' twice", s.name));
    if (auto* sp = Find(sj, "speed")) {
      s.speed = ReadNumber(*sp, sw.At("speed"));
      // Zero is allowed and holds the state at its current time. A negative speed would make play
      // time run backwards, which the animator's event and exit windows do not expect.
      if (s.speed < 0) sw.At("speed").Fail("must not be negative");
    }
    if (auto* c = Find(sj, "clip")) {
      std::string ref = ReadText(*c, sw.At("clip"));
      // Inline clips come before files, so a name found in "clips" is not looked up as an asset.
      // An empty reference leaves the state without a clip, which the animator treats as already
      // finished.
      for (auto& clip : inlineClips)
        if (clip->name == ref) s.clip = clip;
      if (!s.clip && !ref.empty()) {
        try {
          s.clip = LoadClip(ref);
        } catch (const ContentError& e) {
          // Reported again from here so that the error also names the controller and the state,
          // with the clip's own message inside it.
          sw.At("clip").Fail(e.what());
        }
      }
    }
    ctl->states.push_back(std::move(s));
  }
  if (auto* d = Find(doc, "defaultState")) {
    std::string name = ReadText(*d, w.At("defaultState"));
    ctl->defaultState = ctl->FindState(name);
    if (ctl->defaultState < 0) w.At("defaultState").Fail(fmt::format("no state '{}'", name));
  }

  // Turns a state name into its index. Only "from" may be "any"; as a "to" it fails like any
  // unknown name, since no state can carry it.
  auto stateRef = [&](const json& j, const Where& sw, bool allowAny) {
    std::string name = ReadText(j, sw);
    if (allowAny && name == "any") return AnimatorTransition::kAny;
    int s = ctl->FindState(name);
    if (s < 0) sw.Fail(fmt::format("no state '{}'", name));
    return s;
  };
  if (auto* transitions = Find(doc, "transitions")) {
    if (!transitions->is_array()) w.At("transitions").Fail("expected a list");
    for (size_t i = 0; i < transitions->size(); ++i) {
      const json& tj = (*transitions)[i];
      Where tw = w.At("transitions").Index(i);
      ExpectObject(tj, tw);
      CheckKeys(tj, tw,
                {"from", "to", "conditions", "hasExitTime", "exitTime", "duration",
                 "canTransitionToSelf"});
      AnimatorTransition t;
      auto* from = Find(tj, "from");
      auto* to = Find(tj, "to");
      if (!from) tw.Fail("missing from");
      if (!to) tw.Fail("missing to");
      t.from = stateRef(*from, tw.At("from"), true);
      t.to = stateRef(*to, tw.At("to"), false);
      if (auto* h = Find(tj, "hasExitTime")) t.hasExitTime = ReadBool(*h, tw.At("hasExitTime"));
      if (auto* e = Find(tj, "exitTime")) {
        t.exitTime = ReadNumber(*e, tw.At("exitTime"));
        if (t.exitTime < 0) tw.At("exitTime").Fail("must not be negative");
      }
      if (auto* d = Find(tj, "duration")) {
        t.duration = ReadNumber(*d, tw.At("duration"));
        if (t.duration < 0) tw.At("duration").Fail("must not be negative");
      }
      if (auto* s = Find(tj, "canTransitionToSelf"))
        t.canTransitionToSelf = ReadBool(*s, tw.At("canTransitionToSelf"));
      if (auto* conds = Find(tj, "conditions")) {
        if (!conds->is_array()) tw.At("conditions").Fail("expected a list");
        for (size_t k = 0; k < conds->size(); ++k) {
          const json& cj = (*conds)[k];
          Where cw = tw.At("conditions").Index(k);
          ExpectObject(cj, cw);
          CheckKeys(cj, cw, {"param", "equals", "trigger"});
          auto* p = Find(cj, "param");
          auto* trig = Find(cj, "trigger");
          // The two negations are equal when both keys are present or both are missing, so exactly
          // one gets through. The code below can therefore take `trig` as null whenever `p` is
          // set.
          if (!p == !trig) cw.Fail("needs one of param or trigger");
          Where nw = cw.At(p ? "param" : "trigger");
          std::string name = ReadText(p ? *p : *trig, nw);
          AnimatorCondition c;
          c.param = ctl->FindParam(name);
          if (c.param < 0) nw.Fail(fmt::format("no parameter '{}'", name));
          const AnimatorParam& param = ctl->params[size_t(c.param)];
          if (auto* eq = Find(cj, "equals")) c.equals = ReadBool(*eq, cw.At("equals"));
          // "trigger" insists on a trigger parameter, while "param" accepts either type. That is
          // why the check on "equals" below goes by the parameter's type and not by the key used.
          if (trig && param.type != ParamType::Trigger)
            nw.Fail(fmt::format("'{}' is not a trigger", name));
          // Animator::ConditionsHold ignores `equals` for triggers, so "equals": false would be
          // read and then have no effect.
          if (param.type == ParamType::Trigger && !c.equals)
            cw.At("equals").Fail("a trigger condition waits for the trigger to be set");
          t.conditions.push_back(c);
        }
      }
      // With neither, nothing would hold the transition back, and the animator would take it at
      // the first evaluation that reached it.
      if (t.conditions.empty() && !t.hasExitTime)
        tw.Fail("a transition needs conditions or an exit time");
      ctl->transitions.push_back(std::move(t));
    }
  }
  // "any" transitions first, each group in file order.
  std::stable_partition(
      ctl->transitions.begin(), ctl->transitions.end(),
      [](const AnimatorTransition& t) { return t.from == AnimatorTransition::kAny; });
  return ctl;
}

}  // namespace

// The Where keeps a pointer to `fileName`, which therefore has to outlive the parse.
std::vector<ClipPtr> ParseClips(std::istream& in, const std::string& fileName) {
  json doc = ParseJson(in, fileName);
  return ParseClipDoc(doc, Where{&fileName, ""});
}

// "anim/ui.json#Open" splits into the file "anim/ui.json" and the clip "Open"; without '#' the
// whole text is the path and the first clip is returned. The result shares ownership, so it stays
// usable after the cache is cleared.
ClipPtr LoadClip(const std::string& assetRef) {
  std::lock_guard lock(CacheMutex());
  size_t hash = assetRef.find('#');
  std::string path = assetRef.substr(0, hash);
  const std::vector<ClipPtr>& clips = ClipFile(path);
  if (hash == std::string::npos) {
    if (clips.empty()) throw ContentError(fmt::format("{}: holds no clips", path));
    return clips.front();
  }
  std::string name = assetRef.substr(hash + 1);
  for (auto& c : clips)
    if (c->name == name) return c;
  throw ContentError(fmt::format("{}: no clip named '{}'", path, name));
}

ControllerPtr ParseController(std::istream& in, const std::string& fileName) {
  json doc = ParseJson(in, fileName);
  return ParseControllerDoc(doc, Where{&fileName, ""});
}

// Repeated requests for a path give the same shared controller, so its users must keep their
// running state elsewhere, as Animator does. A controller that fails to parse is not stored.
ControllerPtr LoadController(const std::string& assetPath) {
  std::lock_guard lock(CacheMutex());
  auto& files = ControllerFiles();
  auto it = files.find(assetPath);
  if (it != files.end()) return it->second;
  std::istringstream in(ReadAsset(assetPath));
  return files[assetPath] = ParseController(in, assetPath);
}

// Only the caches let go; clips and controllers still held elsewhere live on. An Animator that has
// already loaded its path keeps the old controller, because it compares paths and not contents.
void ClearAnimationCache() {
  std::lock_guard lock(CacheMutex());
  ClipFiles().clear();
  ControllerFiles().clear();
}

// Case-sensitive linear search. The index returned is what transitions and the animator store, so
// `states` must not be reordered once they refer to it.
int AnimatorController::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return int(i);
  return -1;
}

// The index also addresses the animator's own list of values, which runs parallel to `params`.
int AnimatorController::FindParam(std::string_view paramName) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == paramName) return int(i);
  return -1;
}

}  // namespace tellomi
