// Plugs the user-interface layer into the presenter: canvases are drawn after the world with
// the presenter's texture and text caches, and typed text goes to the focused input field.
#include "platform/graphics/graphics.h"
#include "platform/graphics/ui_hook.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_pass.h"

namespace tellomi {

namespace {

void DrawCanvases(Scene& scene, Graphics& graphics) {
  if (!graphics.renderer || !graphics.textures || !graphics.texts) return;
  ui::RendererUiAssets assets(*graphics.textures, *graphics.texts);
  ui::DrawUi(scene, *graphics.renderer, assets);
}

void KeyToField(Key key) {
  ui::InputField* field = ui::InputField::FocusedField();
  if (!field) return;
  if (key == Key::Backspace)
    field->Backspace();
  else if (key == Key::Enter)
    field->Submit();
}

void TextToField(const std::string& utf8) {
  if (ui::InputField* field = ui::InputField::FocusedField()) field->InsertText(utf8);
}

const bool kHooked = [] {
  // Holds nothing of the renderer between frames, so there is nothing to release.
  SetUiHooks(&DrawCanvases, &KeyToField, &TextToField, nullptr);
  return true;
}();

}  // namespace

}  // namespace tellomi
