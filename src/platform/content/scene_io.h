#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tellomi {

class Scene;
class GameObject;

// Scene and template files: {"format": "tellomi-scene", "version": 1, "objects": [...]}.
// See docs/scene-format.md. Loading builds the objects off-stage, fills the fields, resolves the
// links and only then moves them under `parent` (null: the top level), so hooks see whole
// objects. A broken file throws ContentError and leaves the scene as it was.
std::vector<GameObject*> LoadScene(Scene& scene, const std::string& assetPath,
                                   GameObject* parent = nullptr);
std::vector<GameObject*> LoadSceneFromStream(Scene& scene, std::istream& in,
                                             const std::string& fileName,
                                             GameObject* parent = nullptr);

// A scene loaded a piece per call, so that frames can be drawn in between: Step() reads the
// file, then parses it, then builds it off-stage; nothing of it runs or draws until Activate()
// moves it in. A broken file throws ContentError from the Step() that finds it. Dropping an
// unactivated load removes what it built.
class StagedSceneLoad {
 public:
  StagedSceneLoad(Scene& scene, std::string assetPath);
  ~StagedSceneLoad();
  StagedSceneLoad(const StagedSceneLoad&) = delete;
  StagedSceneLoad& operator=(const StagedSceneLoad&) = delete;

  // Does the next piece; false once the load is ready to activate.
  bool Step();
  // From 0 to 0.9; 0.9 when ready, 1 once activated.
  float Progress() const;
  bool Ready() const { return stage_ == kBuilt; }
  bool Activated() const { return stage_ == kActivated; }
  // Moves the built objects under `parent` (null: the top level); only when Ready().
  std::vector<GameObject*> Activate(GameObject* parent = nullptr);

 private:
  enum Stage { kStart, kRead, kParsed, kBuilt, kActivated };
  Scene& scene_;
  std::string path_;
  Stage stage_ = kStart;
  std::string text_;
  std::unique_ptr<nlohmann::json> doc_;
  GameObject* staging_ = nullptr;
  std::vector<GameObject*> tops_;
};

// Whether a load checks that every method the file's buttons and animations name has a receiver
// (on by default). A template loaded on its own may name methods of components that only the
// scene including it adds to its root, so tools that load templates alone turn it off.
void SetNamedCallCheck(bool on);

// A copy of the subtree: links inside it point into the copy, links outside stay as they were.
GameObject* CloneObject(GameObject* source, GameObject* parent, const std::string& name);

struct DumpOptions {
  bool fields = true;           // component fields
  bool inactiveChildren = true; // descend into inactive objects
  bool children = true;         // descend at all
};
// The readable state of one object and its subtree.
nlohmann::json DumpObject(GameObject* object, const DumpOptions& options = {});
nlohmann::json DumpScene(Scene& scene, const DumpOptions& options = {});

}  // namespace tellomi
