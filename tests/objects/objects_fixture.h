#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/content/scene_io.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace tellomi::test {

// A scene with the default systems, filled from scene-format text, run at 60 frames a second
// with one physics step per frame.
class ObjectsTest : public ::testing::Test {
 public:
  ObjectsTest() { scene.AddDefaultSystems(); }
  ~ObjectsTest() override { Physics2D::SetGravity({0, -9.81f}); }

  // `objects` is the text of the file's "objects" list, without the brackets.
  std::vector<GameObject*> Load(const std::string& objects) {
    std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [)" + objects +
                          "]}");
    return LoadSceneFromStream(scene, in, "test.json");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(1.0 / 60);
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
  GameObject& Obj(const std::string& path) {
    for (GameObject* top : scene.RootObjects()) {
      if (top->Name() == path) return *top;
      const auto slash = path.find('/');
      if (slash != std::string::npos && top->Name() == path.substr(0, slash))
        if (GameObject* o = top->Find(path.substr(slash + 1))) return *o;
    }
    ADD_FAILURE() << "no object " << path;
    return *scene.RootObjects().front();
  }
  template <class T>
  T& Get(const std::string& path) {
    T* c = Obj(path).GetComponent<T>();
    EXPECT_NE(nullptr, c) << path;
    return *c;
  }
  Vec2 Pos(const std::string& path) { return Obj(path).GetTransform().Position2D(); }
  Vec2 Vel(const std::string& path) { return Get<Rigidbody2D>(path).velocity(); }

  Scene scene;
};

}  // namespace tellomi::test
