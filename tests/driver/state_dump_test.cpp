/*
 * Checks that reading one part of the state dump gives the same answer as looking it up in the
 * whole dump. A scene, an extra section and a few store values are dumped once in full, then read
 * again piece by piece through a pointer, a store key or an object.
 */
#include "platform/driver/state_dump.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/store/active_store.h"

namespace tellomi {
namespace {

class Gauge : public Component {
 public:
  int level = 3;
  std::string text = "full";
  void Fields(FieldVisitor& v) override {
    v("level", level);
    v("text", text);
  }
};
TELLOMI_REGISTER_COMPONENT(Gauge);

// A check reads one part of the dump built alone; it must see exactly what the whole dump
// shows there, including where the whole dump has nothing.
TEST(StateDumpParts, ReadAsTheWholeDumpShowsThem) {
  SetActiveStore(nullptr);
  ActiveStore().SetInt("Coins", 7);
  ActiveStore().SetFloat("Volume", 0.25f);
  ActiveStore().SetString("Name", "x");
  // The keys hold the two characters a JSON pointer must escape: "b~c" is addressed as "b~0c" and
  // "d/e" as "d~1e".
  RegisterDumpSection("probe", [](Scene&) {
    return nlohmann::json{{"a", {{"b~c", 1}, {"d/e", {1, 2}}}}};
  });
  Scene scene;
  GameObject* tank = scene.CreateObject("Tank");
  tank->AddComponent<Gauge>()->level = 5;
  GameObject* inner = scene.CreateObject("Inner", tank);
  inner->AddComponent<Gauge>();
  inner->SetActive(false);
  scene.RunFrame(1.0 / 60);

  // No frame may run after this, or "/frame" and "/time" would differ between the whole and the
  // parts.
  const nlohmann::json whole = DumpState(scene);
  for (const char* pointer :
       {"", "/frame", "/time", "/timeScale", "/store", "/store/Coins", "/store/Missing",
        "/probe/a/b~0c", "/probe/a/d~1e/1", "/probe/a/d~1e/5", "/probe/a/x", "/scene/0/name",
        "/scene/0/children/0/components/0/level", "/nothing", "/nothing/deeper"}) {
    SCOPED_TRACE(pointer);
    const nlohmann::json::json_pointer ptr(pointer);
    const auto part = DumpValue(scene, pointer);
    // The paths include an index past the end of a two-element array and missing keys, where the
    // part must be empty.
    if (whole.contains(ptr)) {
      ASSERT_TRUE(part.has_value());
      EXPECT_EQ(*part, whole[ptr]);
    } else {
      EXPECT_FALSE(part.has_value());
    }
  }
  for (const char* key : {"Coins", "Volume", "Name", "Missing"}) {
    SCOPED_TRACE(key);
    // A key that is not in the store compares as JSON null.
    EXPECT_EQ(DumpStoreValue(key), whole["store"].value(key, nlohmann::json()));
  }
  const nlohmann::json& tankRecord = whole["scene"][0];
  EXPECT_EQ(DumpComponents(*tank), tankRecord["components"]);
  EXPECT_EQ(DumpComponents(*inner), tankRecord["children"][0]["components"]);
  SetActiveStore(nullptr);
}

}  // namespace
}  // namespace tellomi
