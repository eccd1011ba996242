/*
 * Checks text entry into an InputField: what it accepts, how it deletes, and how focus, the
 * display Text and submitting hang together. The fixture puts a field with a child Text on the
 * canvas, plus a separate image to press elsewhere. Some tests call the field directly; the focus
 * test goes through queued pointer input and whole frames. The focused field is state shared by
 * the whole class, not held by one field.
 */
#include "platform/ui/input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "ui_fixture.h"

namespace tellomi::ui {
namespace {

class InputFieldTest : public UiTest {
 protected:
  InputFieldTest() {
    RectTransform* rt = Box("Name", nullptr, 100, 100, 600, 100);
    RectTransform* shown = Box("Shown", &rt->Object(), 0, 0, 600, 100);
    display = shown->Object().AddComponent<Text>();
    field = rt->Object().AddComponent<InputField>();
    field->placeholder = "Your name";
    RectTransform* other = Box("Other", nullptr, 100, 400, 100, 100);
    other->Object().AddComponent<Image>();
  }
  // The observer is class-wide and can hold a reference to a vector local to a test, so it is
  // cleared before focus changes in a later test could call it.
  void TearDown() override { InputField::SetFocusObserver({}); }

  Text* display = nullptr;
  InputField* field = nullptr;
};

TEST_F(InputFieldTest, CharacterLimitCountsCodePoints) {
  field->characterLimit = 5;
  EXPECT_TRUE(field->InsertText("h\xC3\xA9"));                        // hé
  EXPECT_TRUE(field->InsertText("\xE2\x82\xAC\xF0\x9F\x98\x80xyz"));  // € 😀 x y z
  // "hé" uses two of the five places, so the euro sign, the emoji and x still fit while y and z
  // are dropped. Inserting only a part still returns true.
  EXPECT_EQ(field->text, "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x");
  EXPECT_EQ(field->Length(), 5);
  EXPECT_FALSE(field->InsertText("!")) << "full";
  // Line breaks, tabs and malformed bytes are not text.
  field->characterLimit = 0;
  // The literal is split because d is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  field->SetText(
      "a\nb\tc\xFF"
      "d");
  EXPECT_EQ(field->text, "abcd");
  field->characterLimit = 2;
  field->SetText("abcdef");
  EXPECT_EQ(field->text, "ab");
}

TEST_F(InputFieldTest, BackspaceRemovesWholeCodePoints) {
  field->SetText("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  std::vector<std::string> steps;
  while (field->Backspace()) steps.push_back(field->text);
  // The characters take 1, 2, 3 and 4 bytes, so the steps remove 4, 3, 2 and then 1.
  EXPECT_EQ(steps, (std::vector<std::string>{"a\xC3\xA9\xE2\x82\xAC", "a\xC3\xA9", "a", ""}));
  EXPECT_FALSE(field->Backspace());
}

TEST_F(InputFieldTest, FocusFollowsPressesAndTheDisplayFollowsTheText) {
  std::vector<InputField*> focusSeen;
  InputField::SetFocusObserver([&](InputField* f) { focusSeen.push_back(f); });
  scene.RunFrame(1.0 / 60);
  EXPECT_EQ(display->text, "Your name");
  EXPECT_LT(display->Tint().a, 1) << "the placeholder is dimmed";
  EXPECT_EQ(InputField::FocusedField(), nullptr);

  Tap({400, 150});
  ASSERT_EQ(InputField::FocusedField(), field);
  InputField::FocusedField()->InsertText("Ana");
  // No frame runs after the insert, so InsertText itself has to update the display.
  EXPECT_EQ(display->text, "Ana");
  EXPECT_EQ(display->Tint().a, 1);
  EXPECT_FALSE(display->richText) << "typed tags stay text";

  Tap({150, 450});  // somewhere else on the interface
  EXPECT_EQ(InputField::FocusedField(), nullptr);
  EXPECT_EQ(focusSeen, (std::vector<InputField*>{field, nullptr}));

  field->interactable = false;
  Tap({400, 150});
  EXPECT_EQ(InputField::FocusedField(), nullptr);
}

TEST_F(InputFieldTest, SubmitSendsTheTextAndDropsFocus) {
  auto* log = canvasObject->AddComponent<MessageLog>();
  field->onSubmit.push_back({canvasObject, "OnValue", ""});
  std::string submitted;
  field->AddSubmitListener([&](const std::string& s) { submitted = s; });
  field->Focus();
  field->InsertText("Bo");
  field->Submit();
  EXPECT_EQ(submitted, "Bo");
  // The log writes method, string and integer, so the typed text arrived as the string argument.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"OnValue:Bo:0"}));
  EXPECT_EQ(InputField::FocusedField(), nullptr);
  // A destroyed field is never left focused.
  field->Focus();
  scene.Destroy(&field->Object());
  scene.RunFrame(1.0 / 60);
  EXPECT_EQ(InputField::FocusedField(), nullptr);
}

}  // namespace
}  // namespace tellomi::ui
