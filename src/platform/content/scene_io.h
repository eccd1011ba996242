#pragma once

#include <iosfwd>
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
