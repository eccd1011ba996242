// Hooks the user-interface layer into the presenter: drawing after the world, and typed text
// for the focused input field.
#include <map>
#include <memory>

#include "platform/graphics/graphics.h"
#include "platform/graphics/ui_hook.h"
#include "platform/render/renderer.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_pass.h"

namespace tellomi {

namespace {

Renderer* g_owner = nullptr;
std::unique_ptr<ui::UiPass>& Pass() {
  static std::unique_ptr<ui::UiPass> pass;
  return pass;
}

void ReleasePass() {
  Pass().reset();
  g_owner = nullptr;
}

void DrawUiWith(Scene& scene, Graphics& graphics) {
  if (!graphics.renderer || !graphics.textures || !graphics.texts) return;
  // One pass per renderer; the presenter releases it before its renderer goes.
  if (g_owner != graphics.renderer) {
    Pass() = std::make_unique<ui::UiPass>(*graphics.renderer, *graphics.textures, *graphics.texts);
    g_owner = graphics.renderer;
  }
  Pass()->Draw(scene);
}

void KeyToField(Key key) {
  ui::InputField* field = ui::InputField::FocusedField();
  if (!field) return;
  if (key == Key::Backspace) field->Backspace();
  if (key == Key::Enter) field->Submit();
}

void TextToField(const std::string& utf8) {
  if (ui::InputField* field = ui::InputField::FocusedField()) field->InsertText(utf8);
}

const bool kHooked = [] {
  SetUiHooks(&DrawUiWith, &KeyToField, &TextToField, &ReleasePass);
  return true;
}();

}  // namespace

}  // namespace tellomi
