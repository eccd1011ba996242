#pragma once

#include <string>

#include "platform/input/keys.h"

namespace tellomi {

class Scene;
struct Graphics;

// The user-interface layer plugs into the presenter through these, so drawing works with or
// without it.
using UiDrawFn = void (*)(Scene& scene, Graphics& graphics);
using UiKeyFn = void (*)(Key key);
using UiTextFn = void (*)(const std::string& utf8);
using UiReleaseFn = void (*)();
void SetUiHooks(UiDrawFn draw, UiKeyFn key, UiTextFn text, UiReleaseFn release);

void DrawUiLayer(Scene& scene, Graphics& graphics);
void DispatchKeyToUi(Key key);
void DispatchTextToUi(const std::string& utf8);
// Drops whatever the UI layer holds of the renderer; called before the renderer goes.
void ReleaseUiLayer();

}  // namespace tellomi
