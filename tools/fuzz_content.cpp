// Fuzzes the content loader: mutated copies of the shipped scene, level and template files are
// loaded into a scene with every system, which then runs frames with every object switched on.
// A broken file must end in a ContentError; anything else (another exception, a crash, a hang)
// is a finding. See docs/fuzzing.md.
//
//   fuzz_content [--seconds S] [--runs N] [--seed N] [--timeout S] [--out DIR] [--replay]
//                [FILE|FOLDER ...]
//
// Under clang with -DTELLOMI_LIBFUZZER the same entry point serves libFuzzer instead.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/content/content_error.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFramesBefore = 3;
constexpr int kFramesAfter = 10;

void ActivateAll(tellomi::GameObject* o) {
  if (o->IsDestroyed()) return;
  o->SetActive(true);
  std::vector<tellomi::GameObject*> children = o->Children();
  for (tellomi::GameObject* child : children) ActivateAll(child);
}

// Loads one document and plays it. Empty when it loaded or was rejected with a ContentError,
// else what escaped.
// A template's root gets some of its receivers from the scene that includes it, so a template
// loaded alone is not held to the named-call check.
bool IsTemplate(const std::string& path) {
  return path.find("/templates/") != std::string::npos;
}

std::string RunOne(const std::string& text, bool* rejected = nullptr,
                   std::string* why = nullptr) {
  using namespace tellomi;
  SetActiveStore(MakeMemoryStore());
  ResetAllSingleInstances();
  std::string escaped;
  {
    auto scene = std::make_unique<Scene>();
    scene->AddSystem(std::make_unique<InputSystem>());
    scene->AddDefaultSystems();
    try {
      std::istringstream in(text);
      LoadSceneFromStream(*scene, in, "fuzz.json");
      for (int i = 0; i < kFramesBefore; ++i) scene->RunFrame(1.0 / 60);
      // What is left of the file after its first frames (components may destroy objects).
      std::vector<GameObject*> roots = scene->RootObjects();
      for (GameObject* root : roots) ActivateAll(root);
      for (int i = 0; i < kFramesAfter; ++i) scene->RunFrame(1.0 / 60);
      if (rejected) *rejected = false;
    } catch (const ContentError& e) {
      if (rejected) *rejected = true;
      if (why) *why = e.what();
    } catch (const std::exception& e) {
      escaped = std::string("escaped exception: ") + e.what();
    }
  }
  ResetAllSingleInstances();
  SetActiveStore(nullptr);
  return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    tellomi::SetLogQuiet(true);
    return true;
  }();
  (void)quiet;
  std::string escaped = RunOne(std::string(reinterpret_cast<const char*>(data), size));
  if (!escaped.empty()) {
    std::fprintf(stderr, "%s\n", escaped.c_str());
    std::abort();
  }
  return 0;
}

#ifndef TELLOMI_LIBFUZZER

namespace {

// ---- mutations ----

// Values that have broken loaders before: bounds of the number types, far-away and tiny values.
const char* const kOddNumbers[] = {
    "0",          "-0",          "-1",         "1e-45",      "1e-300",     "2147483647",
    "2147483648", "-2147483649", "4294967297", "9223372036854775808",        "1e39",
    "-1e39",      "3.4e38",      "2.3e29",     "1e400",      "-1e400",     "1e6",
    "1000001",    "0.5",         "-0.0001",    "18446744073709551615",
};

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string Mutate(const std::string& seed) {
    json doc = json::parse(seed, nullptr, false);
    std::string out;
    if (!doc.is_discarded() && Pick(10) < 8) {
      int edits = 1 + static_cast<int>(Pick(4));
      std::vector<std::string> texts;  // raw number texts spliced in after dumping
      for (int i = 0; i < edits; ++i) MutateTree(doc, texts);
      out = doc.dump(-1, ' ', false, json::error_handler_t::replace);
      for (size_t i = 0; i < texts.size(); ++i) {
        std::string mark = "\"@@num" + std::to_string(i) + "@@\"";
        size_t at = out.find(mark);
        if (at != std::string::npos) out.replace(at, mark.size(), texts[i]);
      }
    } else {
      out = seed;
    }
    if (Pick(4) == 0) MutateBytes(out);
    return out;
  }

 private:
  // Every node of the tree, for picking one at random.
  static void Collect(json& j, std::vector<json*>& all) {
    all.push_back(&j);
    if (j.is_object())
      for (auto& [k, v] : j.items()) Collect(v, all);
    else if (j.is_array())
      for (auto& v : j) Collect(v, all);
  }

  void MutateTree(json& doc, std::vector<std::string>& texts) {
    std::vector<json*> all;
    Collect(doc, all);
    json& node = *all[Pick(all.size())];
    switch (Pick(9)) {
      case 0:
      case 1:
      case 2: {  // an odd number in place of any value, numbers most often
        std::vector<json*> numbers;
        for (json* n : all)
          if (n->is_number()) numbers.push_back(n);
        json& target = numbers.empty() || Pick(4) == 0 ? node : *numbers[Pick(numbers.size())];
        if (&target == &doc) return;
        target = "@@num" + std::to_string(texts.size()) + "@@";
        texts.push_back(kOddNumbers[Pick(std::size(kOddNumbers))]);
        break;
      }
      case 3: {  // another type
        if (&node == &doc) return;
        const json others[] = {nullptr, true, "x", json::array(), json::object(), 7, 0.25,
                               json::array({1, 2})};
        node = others[Pick(std::size(others))];
        break;
      }
      case 4:  // drop a key or an element
        if (node.is_object() && !node.empty()) {
          auto it = node.begin();
          std::advance(it, static_cast<long>(Pick(node.size())));
          node.erase(it);
        } else if (node.is_array() && !node.empty()) {
          node.erase(node.begin() + static_cast<long>(Pick(node.size())));
        }
        break;
      case 5:  // duplicate a subtree inside itself: deeper nesting, more objects
        if (node.is_object() && node.contains("children") && node["children"].is_array()) {
          json copy = node;
          node["children"].push_back(std::move(copy));
        } else if (node.is_array() && !node.empty()) {
          node.push_back(node[Pick(node.size())]);
        }
        break;
      case 6:  // an odd key
        if (node.is_object()) {
          const char* keys[] = {"template", "children", "components", "scale", "position",
                                "layer",    "type",     "name",       "radius", "size"};
          const json values[] = {"templates/human.json", "levels/normal/001.json", "", "/", -1,
                                 json::array({0, 0}), "scenes/main.json"};
          node[keys[Pick(std::size(keys))]] = values[Pick(std::size(values))];
        }
        break;
      case 7:  // an odd text
        if (node.is_string()) {
          const char* texts2[] = {"", "/", "//", "../../etc/passwd", "A/../B", ":", "#",
                                  "#GGGGGG", "Obstacle", "Untagged", "\xff\xfe"};
          node = texts2[Pick(std::size(texts2))];
        }
        break;
      default:  // a negated or scaled number
        if (node.is_number_float()) node = node.get<double>() * (Pick(2) ? -1.0 : 1e5);
        if (node.is_number_integer()) node = node.get<int64_t>() * (Pick(2) ? -1 : 65536);
        break;
    }
  }

  void MutateBytes(std::string& s) {
    if (s.empty()) return;
    switch (Pick(4)) {
      case 0:
        s[Pick(s.size())] = static_cast<char>(Pick(256));
        break;
      case 1:
        s.erase(Pick(s.size()), 1 + Pick(8));
        break;
      case 2:
        s.insert(Pick(s.size()), 1, "{}[]\",:0-e."[Pick(11)]);
        break;
      default:
        s.resize(Pick(s.size()));
        break;
    }
  }

  std::mt19937_64 rng_;
};

// ---- the loop ----

std::string g_current;  // where the input in progress is kept, for a crash or a hang

void OnAlarm(int) {
  const char msg[] = "fuzz_content: HANG (input in the current file)\n";
  (void)!write(2, msg, sizeof msg - 1);
  _exit(3);
}

bool ReadFile(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  long maxRuns = -1;  // -1: as many as the time allows
  uint64_t seed = 1;
  unsigned timeout = 10;
  fs::path out = "fuzz-out";
  bool replay = false;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--seconds")
      seconds = std::stod(next());
    else if (a == "--runs")
      maxRuns = std::stol(next());
    else if (a == "--seed")
      seed = std::stoull(next());
    else if (a == "--timeout")
      timeout = static_cast<unsigned>(std::stoul(next()));
    else if (a == "--out")
      out = next();
    else if (a == "--replay")
      replay = true;
    else
      inputs.emplace_back(a);
  }
  if (inputs.empty())
    for (const char* d : {"levels", "templates", "scenes"}) inputs.push_back(tellomi::AssetPath(d));

  std::vector<std::pair<std::string, std::string>> seeds;  // name, text
  for (const fs::path& in : inputs) {
    std::vector<fs::path> files;
    if (fs::is_directory(in)) {
      for (const auto& e : fs::recursive_directory_iterator(in))
        if (e.is_regular_file() && e.path().extension() == ".json" &&
            e.path().string().find(".solution.") == std::string::npos)
          files.push_back(e.path());
    } else {
      files.push_back(in);
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      std::string text;
      // Folders also hold other data files; a file named on its own is taken as it is.
      if (ReadFile(f, text) && ((files.size() == 1 && !fs::is_directory(in)) ||
                                text.find("\"tellomi-scene\"") != std::string::npos))
        seeds.emplace_back(f.string(), text);
    }
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "fuzz_content: no scene files to start from\n");
    return 64;
  }
  fs::create_directories(out);
  g_current = (out / "current.json").string();
  tellomi::SetLogQuiet(true);
  std::signal(SIGALRM, OnAlarm);

  if (replay) {
    int escapedCount = 0;
    for (const auto& [name, text] : seeds) {
      tellomi::SetNamedCallCheck(!IsTemplate(name));
      WriteFile(g_current, text);
      alarm(timeout);
      bool rejected = false;
      std::string why;
      std::string escaped = RunOne(text, &rejected, &why);
      alarm(0);
      escapedCount += !escaped.empty();
      std::fprintf(stderr, "fuzz_content: %s: %s\n", name.c_str(),
                  !escaped.empty() ? escaped.c_str()
                  : rejected       ? ("rejected: " + why).c_str()
                                   : "loads and runs");
    }
    fs::remove(g_current);
    return escapedCount ? 1 : 0;
  }

  // The shipped files themselves must load cleanly.
  for (const auto& [name, text] : seeds) {
    tellomi::SetNamedCallCheck(!IsTemplate(name));
    WriteFile(g_current, text);
    alarm(timeout);
    bool rejected = false;
    std::string escaped = RunOne(text, &rejected);
    alarm(0);
    if (!escaped.empty() || rejected) {
      std::fprintf(stderr, "fuzz_content: shipped file %s does not load: %s\n", name.c_str(),
                   escaped.empty() ? "ContentError" : escaped.c_str());
      return 1;
    }
  }

  Mutator mutator(seed);
  std::set<std::string> findings;
  long runs = 0, rejected = 0;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  while (elapsed() < seconds && (maxRuns < 0 || runs < maxRuns)) {
    const auto& [name, text] = seeds[mutator.Pick(seeds.size())];
    tellomi::SetNamedCallCheck(!IsTemplate(name));
    std::string input = mutator.Mutate(text);
    WriteFile(g_current, input);
    alarm(timeout);
    bool wasRejected = false;
    std::string escaped = RunOne(input, &wasRejected);
    alarm(0);
    ++runs;
    rejected += wasRejected;
    if (!escaped.empty() && findings.insert(escaped).second) {
      fs::path kept = out / ("finding-" + std::to_string(findings.size()) + ".json");
      WriteFile(kept, input);
      std::fprintf(stderr, "fuzz_content: finding %zu (from %s): %s -> %s\n", findings.size(), name.c_str(),
                  escaped.c_str(), kept.c_str());
    }
  }
  fs::remove(g_current);
  std::fprintf(stderr, "fuzz_content: %ld runs in %.0f s from %zu files, %ld rejected as broken, %zu findings\n",
              runs, elapsed(), seeds.size(), rejected, findings.size());
  return findings.empty() ? 0 : 1;
}

#endif
