/*
 * Checks that loading a scene also verifies the method names its data refers to, in button clicks
 * and animation events. Each case puts a button call, and in one case a further object, into a
 * fixed scene text and loads it from memory. A component answers through Call whether it knows a
 * method, and a probe argument asks this without running it. An unknown name must end in a
 * ContentError and leave no objects behind.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/content/content_error.h"
#include "platform/content/scene_io.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

// Answers "Ping" and counts the calls that ran.
class Pinged : public Component {
 public:
  int pings = 0;
  // A probe must return true without side effects. A real call raises the counter and then yields
  // true through the comma operator; other names go on to the base class.
  bool Call(std::string_view method, const MessageArg& arg) override {
    if (method == "Ping") return arg.probe || (++pings, true);
    return Component::Call(method, arg);
  }
};
TELLOMI_REGISTER_COMPONENT(Pinged);

// extra is pasted directly after the Button object in Root's list of children, so it must be empty
// or begin with a comma.
std::string SceneWith(const std::string& buttonCall, const std::string& extra = "") {
  return R"({"format": "tellomi-scene", "version": 1, "objects": [
    {"name": "Root", "children": [
      {"name": "Target", "components": [{"type": "Pinged"}]},
      {"name": "Button", "components": [{"type": "Button", "onClick": [)" +
         buttonCall + R"(]}]})" + extra + R"(
    ]}]})";
}

TEST(NamedCalls, EveryMethodTheDataNamesIsCheckedWhenTheSceneLoads) {
  struct Case {
    const char* name;
    std::string scene;
    std::vector<std::string> inError;  // empty: loads
  };
  // The animation case gives its button a valid call, so that only the event can cause the
  // failure.
  const std::vector<Case> cases = {
      {"a button calling a method its target has",
       SceneWith(R"({"target": "Root/Target", "method": "Ping"})"), {}},
      {"a misspelt method on the target",
       SceneWith(R"({"target": "Root/Target", "method": "Pong"})"),
       {"test.json", "'Root/Button'", "onClick of Button", "'Pong'", "'Root/Target'"}},
      {"no target: the button's own object, which has no such method",
       SceneWith(R"({"method": "Ping"})"), {"'Root/Button'", "'Ping'"}},
      {"an animation event no component of the animated object answers",
       SceneWith(R"({"target": "Root/Target", "method": "Ping"})",
                 R"(, {"name": "Anim", "components": [{"type": "Animator",
                       "controller": "animations/ui/press_button.json"}]})"),
       {"'Root/Anim'", "animation", "'Sfx'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    std::istringstream in(c.scene);
    if (c.inError.empty()) {
      ASSERT_NO_THROW(LoadSceneFromStream(scene, in, "test.json"));
      scene.Commit();
      GameObject* target = scene.FindPath("Root/Target");
      ASSERT_TRUE(target);
      EXPECT_EQ(target->GetComponent<Pinged>()->pings, 0) << "checking runs nothing";
      continue;
    }
    try {
      LoadSceneFromStream(scene, in, "test.json");
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      // Looks for fragments, which leaves the rest of the wording free to change.
      for (const std::string& part : c.inError)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
    scene.Commit();
    EXPECT_EQ(scene.FindPath("Root"), nullptr) << "nothing of a rejected file stays";
  }
}

}  // namespace
}  // namespace tellomi
