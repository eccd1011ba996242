/*
 * Keeps the four functions the user-interface layer installs and forwards calls to them, doing
 * nothing where one is null.
 */
#include "platform/graphics/ui_hook.h"

namespace tellomi {

namespace {
// Constant-initialized, so hooks installed by another file's static initializer are not
// overwritten later.
UiDrawFn g_draw = nullptr;
UiKeyFn g_key = nullptr;
UiTextFn g_text = nullptr;
UiReleaseFn g_release = nullptr;
}  // namespace

void SetUiHooks(UiDrawFn draw, UiKeyFn key, UiTextFn text, UiReleaseFn release) {
  g_draw = draw;
  g_key = key;
  g_text = text;
  g_release = release;
}

void ReleaseUiLayer() {
  if (g_release) g_release();
}

void DrawUiLayer(Scene& scene, Graphics& graphics) {
  if (g_draw) g_draw(scene, graphics);
}
void DispatchKeyToUi(Key key) {
  if (g_key) g_key(key);
}
void DispatchTextToUi(const std::string& utf8) {
  if (g_text) g_text(utf8);
}

}  // namespace tellomi
