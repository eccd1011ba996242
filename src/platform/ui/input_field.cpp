/*
 * Holds the typed text, the single focus shared by all fields, and the calls made when text
 * changes or is submitted. InsertText, Backspace and SetText edit the text, then go through
 * Changed, which updates the shown Text before it tells the listeners. Update also refreshes each
 * time, and drops the focus when a new press lands outside the field.
 */
#include "platform/ui/input_field.h"

#include "platform/render/rich_text.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi::ui {

TELLOMI_REGISTER_COMPONENT(InputField);

namespace {

InputField*& Focused() {
  static InputField* focused = nullptr;
  return focused;
}

std::function<void(InputField*)>& FocusObserver() {
  static std::function<void(InputField*)> observer;
  return observer;
}

void NotifyFocus(InputField* f) {
  if (FocusObserver()) FocusObserver()(f);
}

}  // namespace

int Utf8Length(std::string_view s) {
  int n = 0;
  for (size_t i = 0; i < s.size();) {
    DecodeUtf8(s, i);
    ++n;
  }
  return n;
}

InputField::~InputField() {
  // The shared pointer must not outlive the field it points to.
  if (Focused() == this) Focused() = nullptr;
}

InputField* InputField::FocusedField() {
  return Focused();
}

void InputField::SetFocusObserver(std::function<void(InputField*)> observer) {
  FocusObserver() = std::move(observer);
}

void InputField::Focus() {
  if (!interactable || !IsActiveAndEnabled() || Focused() == this) return;
  // Taking over from another field just replaces the pointer, so the observer hears of the new
  // field without a null in between.
  Focused() = this;
  Refresh();
  NotifyFocus(this);
}

void InputField::Unfocus() {
  if (Focused() != this) return;
  // Cleared before the observer runs, so FocusedField() already agrees with what it is told.
  Focused() = nullptr;
  Refresh();
  NotifyFocus(nullptr);
}

void InputField::OnEnable() {
  UiElement::OnEnable();
  if (Text* t = Display()) t->richText = false;  // typed text is shown as typed
  // Passes the stored text through the same filter and limit as typed text, since it may have been
  // set straight on the field.
  SetText(text);
}

void InputField::OnDisable() {
  Unfocus();
  wasHeld_ = false;
  UiElement::OnDisable();
}

void InputField::Update() {
  // Picks up text or placeholder set straight on the fields.
  Refresh();
  InputSystem* input = InputSystem::Of(GetScene());
  if (!input) return;
  bool held = input->PointerHeld();
  // Reacts only to the start of a press. OnPointerDown sets wasHeld_ itself, so the press that
  // gave the focus isn't examined again here.
  if (held && !wasHeld_ && IsFocused()) {
    GameObject* p = input->PressedObject();
    if (!p || !p->IsChildOf(&Object())) Unfocus();
  }
  wasHeld_ = held;
}

void InputField::OnPointerDown(const PointerEvent&) {
  wasHeld_ = true;
  Focus();
}

Text* InputField::Display() const {
  if (textComponent && !textComponent->IsDestroyed()) return textComponent;
  return Object().GetComponentInChildren<Text>(true);
}

void InputField::Refresh() {
  Text* t = Display();
  if (!t) return;
  bool empty = text.empty();
  if (empty) {
    t->text = placeholder;
  } else if (masked) {
    t->text.clear();
    for (int i = Length(); i > 0; --i) t->text += "*";
  } else {
    t->text = text;
  }
  t->SetTint(empty ? Color(1, 1, 1, 0.5f) : Color::White());
}

void InputField::Changed() {
  Refresh();
  // Iterates over a copy because a listener may add another, which could reallocate the vector
  // during the loop.
  auto copy = changeListeners_;
  for (auto& fn : copy)
    if (fn) fn(text);
}

int InputField::Length() const {
  return Utf8Length(text);
}

namespace {

// Appends the code points of `in` that fit under `limit` (0: none); false when none did.
bool AppendLimited(std::string& out, int limit, std::string_view in) {
  // The limit includes what is already there, and dropped characters use none of it: with limit 3,
  // "ab" plus a newline and "cd" becomes "abc".
  int length = Utf8Length(out);
  bool added = false;
  for (size_t i = 0; i < in.size();) {
    if (limit > 0 && length >= limit) break;
    char32_t cp = DecodeUtf8(in, i);
    // Control characters would break the one line; U+FFFD stands for malformed bytes.
    if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue;
    AppendUtf8(out, cp);
    ++length;
    added = true;
  }
  return added;
}

}  // namespace

bool InputField::InsertText(std::string_view utf8) {
  if (!AppendLimited(text, characterLimit, utf8)) return false;
  Changed();
  return true;
}

bool InputField::Backspace() {
  if (text.empty()) return false;
  // For "aé", bytes 61 C3 A9, end starts on A9, steps back to C3, and the erase leaves "a".
  size_t end = text.size() - 1;
  // Back over continuation bytes to the lead byte of the last code point.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.erase(end);
  Changed();
  return true;
}

void InputField::SetText(std::string_view utf8) {
  std::string next;
  AppendLimited(next, characterLimit, utf8);
  // Unchanged text doesn't reach the listeners, so one that sets the same text again causes no
  // endless recursion.
  if (next == text) {
    Refresh();
    return;
  }
  text = std::move(next);
  Changed();
}

void InputField::Submit() {
  // Copied first, because the focus observer and the handlers may change text; all of them still
  // receive the submitted value. The focus is dropped before they run, so a handler can take it
  // again.
  std::string value = text;
  Unfocus();
  MessageArg arg;
  arg.s = value;
  SendUiCalls(onSubmit, Object(), "onSubmit", arg);
  auto copy = submitListeners_;
  for (auto& fn : copy)
    if (fn) fn(value);
}

}  // namespace tellomi::ui
