// Seeded runs whose outcome is written down: the demo scene and one level played by its
// solution. Any change to what the simulation does (a body a hair off, a figure dying a frame
// later) changes the hash. When a change is meant, run this test and store the hash it prints.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "flow/game_setup.h"
#include "platform/app/app.h"
#include "platform/content/scene_io.h"
#include "platform/core/random.h"
#include "platform/driver/state_dump.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"

namespace tellomi {
namespace {

// FNV-1a over every body's pose and speed after each frame, and over the dump's `section`
// (when given) too.
class RunHash : public SceneSystem {
 public:
  // The number behind `out` belongs to the caller and must outlive this system. The hash carries
  // on from whatever it already holds. An empty `section` leaves just the bodies in the hash.
  RunHash(uint64_t* out, std::string section) : out_(out), section_(std::move(section)) {}
  void EndFrame(Scene& scene) override {
    // The mixing depends on order, so creating or nesting objects in another order changes the
    // hash even when no body moves differently.
    for (GameObject* top : scene.RootObjects()) {
      if (top->IsDestroyed()) continue;
      for (Rigidbody2D* rb : top->GetComponentsInChildren<Rigidbody2D>()) {
        const Vec2 p = rb->position(), v = rb->velocity();
        for (float f : {p.x, p.y, rb->rotation(), v.x, v.y, rb->angularVelocity()}) Add(f);
      }
    }
    // A section that the dump lacks becomes a JSON null, so the text "null" is mixed in and the
    // run goes on.
    if (!section_.empty()) AddText(DumpValue(scene, section_).value_or(nullptr).dump());
  }
  void AddText(const std::string& text) {
    for (unsigned char c : text) Mix(c);
  }

 private:
  void Add(float f) {
    // The raw bits go in without rounding, so a difference in the last bit counts, and so does 0.0
    // against -0.0.
    uint32_t bits = std::bit_cast<uint32_t>(f);
    // The lowest byte goes first by shifting, whatever the byte order of the machine: 1.0f is
    // 0x3f800000 and gives 00, 00, 80, 3f.
    for (int i = 0; i < 4; ++i, bits >>= 8) Mix(uint8_t(bits));
  }
  // FNV-1a mixes the byte in before it multiplies. The unsigned product wraps at 64 bits, which is
  // well defined and part of the hash.
  void Mix(uint8_t byte) { *out_ = (*out_ ^ byte) * 0x100000001b3ull; }
  uint64_t* out_;
  std::string section_;
};

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;

std::string Hex(uint64_t h) {
  // Room for "0x", 16 digits and the closing zero: 2 + 16 + 1 = 19.
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(h));
  return text;
}

uint64_t DemoRunHash() {
  // Declared before the scene, so it is destroyed after it and the recorder's pointer stays valid
  // throughout.
  uint64_t hash = kFnvOffset;
  // Seeded before the scene exists, so that random draws made while loading repeat too.
  GameRandom().Seed(7);
  Scene scene;
  scene.AddDefaultSystems();
  RunHash* recorder = scene.AddSystem(std::make_unique<RunHash>(&hash, ""));
  LoadScene(scene, "scenes/demo.json");
  // 600 steps of 1/60 s are 10 simulated seconds, however long the loop really takes.
  for (int i = 0; i < 600; ++i) scene.RunFrame(1.0 / 60);
  // The store and the game's section belong to whatever else this process ran.
  nlohmann::json dump = DumpState(scene);
  dump.erase("store");
  dump.erase("game");
  dump.erase("services");
  // The final dump goes into the same hash as the frames, so state that no rigid body shows still
  // counts.
  recorder->AddText(dump.dump());
  return hash;
}

// Plays a level through the whole app without a window, with the solution file as its script, and
// hashes the bodies and the "/game" section each frame.
uint64_t SolutionRunHash(const std::string& solution) {
  uint64_t hash = kFnvOffset;
  AppOptions options;
  options.headless = true;
  options.script = std::string(TELLOMI_SOURCE_DIR) + "/" + solution;
  options.seed = 1;
  options.seeded = true;
  // Single instances outlive a run. Without this reset, state from an earlier case would leak into
  // this one; the reset after the run does the same for the next.
  ResetAllSingleInstances();
  const int code = RunApp(options, [&](Scene& scene, const AppOptions& o) {
    SetUpGame(scene, o);
    scene.AddSystem(std::make_unique<RunHash>(&hash, "/game"));
  });
  ResetAllSingleInstances();
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning void.
  // The hash is returned even when the run failed.
  EXPECT_EQ(code, 0);
  return hash;
}

TEST(StoredRuns, SeededRunsMatchTheirStoredHash) {
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing.
    uint64_t (*run)();
    uint64_t stored;
  };
  const Case cases[] = {
      {"demo scene, seed 7, 600 frames", DemoRunHash, 0xdacda8302c846e26ull},
      {"normal level 8 by its solution",
       [] { return SolutionRunHash("assets/levels/normal/008.solution.json"); },
       0xe4134e2a69fafa93ull},
      {"normal level 014 by its solution: a block under its own gravity caught by a hook",
       [] { return SolutionRunHash("assets/levels/normal/014.solution.json"); },
       0x2bb0375b7f8358b7ull},
      {"normal level 015 by its solution: a platform carrying a saw",
       [] { return SolutionRunHash("assets/levels/normal/015.solution.json"); },
       0x63181f4ce2389d3aull},
      {"normal level 016 by its solution: a walking saw",
       [] { return SolutionRunHash("assets/levels/normal/016.solution.json"); },
       0x501c25390663c137ull},
      {"normal level 018 by its solution: a ball through a portal onto a button",
       [] { return SolutionRunHash("assets/levels/normal/018.solution.json"); },
       0x32fb632c72d8695bull},
      {"normal level 019 by its solution: a circling saw",
       [] { return SolutionRunHash("assets/levels/normal/019.solution.json"); },
       0x0679fa0d957731a6ull},
      {"normal level 020 by its solution: a ball off a spring",
       [] { return SolutionRunHash("assets/levels/normal/020.solution.json"); },
       0xb5ed73c591e8c152ull},
      {"normal level 048 by its solution: a ball on a belt, off a spring onto a button",
       [] { return SolutionRunHash("assets/levels/normal/048.solution.json"); },
       0xa0fd89a2fb6cc7d0ull},
      {"normal level 060 by its solution: a saw on a turning hook",
       [] { return SolutionRunHash("assets/levels/normal/060.solution.json"); },
       0x0949c99a212723fbull},
      {"normal level 075 by its solution: a swinging stick breaking a cup",
       [] { return SolutionRunHash("assets/levels/normal/075.solution.json"); },
       0xbcaae5d3e5517e6eull},
      {"normal level 097 by its solution: a crate chain whose blast rolls a ball",
       [] { return SolutionRunHash("assets/levels/normal/097.solution.json"); },
       0xceaffb0d5dd60c38ull},
      {"normal level 109 by its solution: a gun firing pooled bullets",
       [] { return SolutionRunHash("assets/levels/normal/109.solution.json"); },
       0x700d15b556d5a78cull},
      {"normal level 121 by its solution: a bow shooting down",
       [] { return SolutionRunHash("assets/levels/normal/121.solution.json"); },
       0xe64198dc49016046ull},
      {"normal level 133 by its solution: a wooden block floating in water",
       [] { return SolutionRunHash("assets/levels/normal/133.solution.json"); },
       0x4d0bace05491c148ull},
      {"normal level 145 by its solution: drops poured and a pipe blowing a block",
       [] { return SolutionRunHash("assets/levels/normal/145.solution.json"); },
       0x3c9824687b837110ull},
      {"normal level 157 by its solution: a sleeper woken by a figure sliding past",
       [] { return SolutionRunHash("assets/levels/normal/157.solution.json"); },
       0xa40b849957565497ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second run happens in the same process, so state left behind by the first shows up as a
    // mismatch. That mismatch ends the whole test, while a changed stored hash lets the remaining
    // cases run.
    const uint64_t first = c.run();
    // Two runs must agree before a stored value means anything.
    ASSERT_EQ(Hex(first), Hex(c.run())) << "the run is not repeatable";
    EXPECT_EQ(Hex(first), Hex(c.stored))
        << "the simulation changed; store " << Hex(first) << " if that is intended";
  }
}

}  // namespace
}  // namespace tellomi
