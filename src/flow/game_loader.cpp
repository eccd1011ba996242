/*
 * Runs two sequences side by side: one cycles the label, the other builds the next scene in steps
 * while it fills the bar, then activates that scene and destroys the loading screen. A failed step
 * is stored and thrown again from the frame update.
 */
#include "flow/game_loader.h"

#include <algorithm>
#include <utility>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "presentation/localisation.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(GameLoader);

void GameLoader::Fields(FieldVisitor& v) {
  v("text", text);
  v("fillImg", fillImg);
  v("nextScene", nextScene);
}

void GameLoader::Start() {
  word_ = LanguageManager::LookUpStored("loading", "LOADING");
  StartSequence(CycleLabel());
  LoadScene();
}

void GameLoader::LoadScene() {
  // The old sequence must stop before its load is dropped, or it would resume and use a null
  // pointer.
  StopSequence(loading_);
  async.reset();
  if (fillImg) fillImg->fillAmount = 0;
  loading_ = StartSequence(Load());
}

void GameLoader::Update() {
  // The exchange empties the field before the throw, so one failure is raised once.
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

float GameLoader::Fill() const { return fillImg ? fillImg->fillAmount : 0; }

Sequence GameLoader::CycleLabel() {
  static constexpr int kDots[] = {0, 1, 2, 3, 2, 1};
  for (int i = 0;; i = (i + 1) % 6) {
    if (text && Enabled()) text->text = word_ + std::string(kDots[i], '.');
    co_await WaitSeconds{kLabelStep};
  }
}

Sequence GameLoader::Load() {
  co_await WaitSeconds{kStartWait};
  LogInfo("loading {}", nextScene);
  async = std::make_unique<StagedSceneLoad>(GetScene(), nextScene);
  float fill = 0;
  for (;;) {
    // One piece of the load per frame, so the bar keeps moving on a slow machine.
    if (!async->Ready()) {
      try {
        async->Step();
      } catch (...) {
        error_ = std::current_exception();
        co_return;
      }
    }
    const float progress = async->Progress();
    // The bar creeps by 0.01 a frame until progress reaches 0.9, then by 0.15. From 0.50 it takes
    // four more frames: 0.65, 0.80, 0.95, 1.
    fill = std::min(1.0f, fill + (progress < 0.9f ? 0.01f : 0.15f));
    if (fillImg) fillImg->fillAmount = fill;
    if (progress >= 0.9f && fill >= 1) break;
    co_await NextFrame{};
  }
  async->Activate();
  // The loader may sit below the top object, so climb to the root to remove the whole screen.
  GameObject* root = &Object();
  while (root->Parent()) root = root->Parent();
  GetScene().Destroy(root);
}

}  // namespace tellomi
