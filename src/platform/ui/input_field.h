#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text.h"
#include "platform/ui/ui_element.h"

namespace tellomi::ui {

// A one-line text entry. A press on it takes the focus; a press anywhere else drops it. The app
// feeds typed text to FocusedField(): InsertText for text input events, Backspace and Submit
// for the keys. The shown text goes to textComponent (a Text in its children when not set):
// the text, or the placeholder at half opacity while empty. characterLimit counts code points
// (0: no limit). Control characters are dropped, so it stays one line.
class InputField : public UiElement {
 public:
  std::string text;
  std::string placeholder;
  int characterLimit = 0;
  bool interactable = true;
  bool masked = false;  // shows one dot per character (passwords)
  Text* textComponent = nullptr;
  // Called with the text as the message's string unless an argument is given.
  std::vector<UiCall> onSubmit;

  ~InputField() override;
  void Fields(FieldVisitor& v) override {
    v("text", text);
    v("placeholder", placeholder);
    v("characterLimit", characterLimit);
    v("interactable", interactable);
    v("masked", masked);
    v("textComponent", textComponent);
    v("onSubmit", onSubmit);
  }
  void NamedCalls(std::vector<NamedCall>& out) override {
    ListUiCalls(onSubmit, Object(), "onSubmit", out);
  }
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnPointerDown(const PointerEvent& e) override;
  bool BlocksPointer() const override { return interactable; }

  // The field that takes typed text now, if any.
  static InputField* FocusedField();
  // Told whenever the focus moves (null: none), to show or hide the on-screen keyboard.
  static void SetFocusObserver(std::function<void(InputField*)> observer);

  void Focus();
  void Unfocus();
  bool IsFocused() const { return FocusedField() == this; }

  // Appends what fits under the limit; true when anything was added.
  bool InsertText(std::string_view utf8);
  // Removes the last code point; false when empty.
  bool Backspace();
  // Fires onSubmit and the submit listeners, and drops the focus.
  void Submit();
  // Replaces the text (cut to the limit).
  void SetText(std::string_view utf8);
  int Length() const;  // code points

  void AddValueChangedListener(std::function<void(const std::string&)> fn) {
    changeListeners_.push_back(std::move(fn));
  }
  void AddSubmitListener(std::function<void(const std::string&)> fn) {
    submitListeners_.push_back(std::move(fn));
  }

 private:
  Text* Display() const;
  void Refresh();
  void Changed();

  std::vector<std::function<void(const std::string&)>> changeListeners_;
  std::vector<std::function<void(const std::string&)>> submitListeners_;
  bool wasHeld_ = false;
};

// Code points in UTF-8 text (malformed bytes count one each).
int Utf8Length(std::string_view s);

}  // namespace tellomi::ui
