/*
 * Drives buttons and a toggle with simulated presses, moves and releases, and checks who gets the
 * press and when it counts as a click. The fixture puts one button on the canvas and one object in
 * the world behind it. Counters on both sides show where each press went: `clicks` and `log` for
 * the button, `downs` for whatever else was hit. Counts add up within a test, so each expected
 * number includes the steps before it.
 */
#include <gtest/gtest.h>

#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "ui_fixture.h"

namespace tellomi::ui {
namespace {

class PressLog : public Component {
 public:
  void OnPointerDown(const PointerEvent&) override { ++downs; }
  int downs = 0;
};

// The button is wired in both ways, by a named call to an object and by a listener in code, so one
// click must show up in `log` and in `clicks`.
class ButtonTest : public UiTest {
 protected:
  ButtonTest() {
    log = canvasObject->AddComponent<MessageLog>();
    rect = Box("Play", nullptr, 100, 100, 300, 120);
    image = rect->Object().AddComponent<Image>();
    button = rect->Object().AddComponent<Button>();
    button->onClick.push_back({canvasObject, "OnPlay", "7"});
    button->AddClickListener([this] { ++clicks; });
    world = scene.CreateObject("World");
    worldLog = world->AddComponent<PressLog>();
    // The picker answers with the same object for every position, so any press that the interface
    // doesn't take lands in worldLog.
    input->SetWorldPicker([this](Vec2) { return world; });
  }

  // The button covers x 100 to 400 and y 100 to 220, so this is its centre. kOutside is clear of
  // it on both axes.
  static constexpr Vec2 kInside{250, 160};
  static constexpr Vec2 kOutside{700, 900};
  MessageLog* log = nullptr;
  RectTransform* rect = nullptr;
  Image* image = nullptr;
  Button* button = nullptr;
  GameObject* world = nullptr;
  PressLog* worldLog = nullptr;
  int clicks = 0;
};

TEST_F(ButtonTest, ClicksOnlyWhenPressAndReleaseAreInside) {
  Tap(kInside);
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(log->calls.size(), 1u);
  EXPECT_EQ(log->calls[0], "OnPlay:7:7");
  EXPECT_EQ(worldLog->downs, 0) << "the interface takes presses before the world";

  // Dragged off before letting go.
  Press(kInside);
  MoveTo(kOutside);
  // Leaving the button doesn't end the hold. It stays pressed until the release, which is why
  // coming back in before letting go still clicks.
  EXPECT_TRUE(button->IsPressed());
  Release(kOutside);
  EXPECT_EQ(clicks, 1);

  // Pressed elsewhere, released on it.
  Press(kOutside);
  Release(kInside);
  EXPECT_EQ(clicks, 1);
  // The press at kOutside met no interface element and so went to the world, the first one to do
  // so.
  EXPECT_EQ(worldLog->downs, 1);

  // Out and back in before the release still clicks.
  Press(kInside);
  MoveTo(kOutside);
  MoveTo(kInside);
  Release(kInside);
  EXPECT_EQ(clicks, 2);
}

// A disabled button still blocks: it takes the press without clicking, so nothing behind it
// reacts. The state counts at the release too, as the second half shows.
TEST_F(ButtonTest, NotInteractableNeitherClicksNorPassesThePressOn) {
  button->SetInteractable(false);
  EXPECT_EQ(image->Tint(), button->disabledColor);
  Tap(kInside);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(log->calls.empty());
  EXPECT_EQ(worldLog->downs, 0);
  // Switched off while held: no click either.
  button->SetInteractable(true);
  Press(kInside);
  button->SetInteractable(false);
  Release(kInside);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, HeldStateShrinksAndTints) {
  Press(kInside);
  EXPECT_FLOAT_EQ(rect->Object().GetTransform().LocalScale().x, button->pressedScale);
  EXPECT_EQ(image->Tint(), button->pressedColor);
  MoveTo(kOutside);
  // The tint follows the pointer even while the button is held, so it is back to normal before the
  // release.
  EXPECT_EQ(image->Tint(), button->normalColor);
  Release(kOutside);
  EXPECT_FLOAT_EQ(rect->Object().GetTransform().LocalScale().x, 1);
  EXPECT_EQ(image->Tint(), button->normalColor);
}

TEST_F(ButtonTest, APressHandedToTheObjectClicksOnRelease) {
  // The driver presses objects by path, wherever the pointer is.
  input->QueuePressOn(&rect->Object(), {0, 0});
  // The queued press is handled by a frame, so one has to run before the release.
  scene.RunFrame(1.0 / 60);
  // The point {0, 0} lies outside the button, yet this clicks: a press given to an object directly
  // isn't judged by position.
  Release({0, 0});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TopmostElementTakesThePress) {
  // The cover spans x 200 to 500 and the button 100 to 400. They share 200 to 400, so x = 350 hits
  // both and x = 150 only the button.
  auto* cover = Box("Cover", nullptr, 200, 100, 300, 120);  // later sibling, overlapping
  auto* coverImage = cover->Object().AddComponent<Image>();
  auto* coverLog = cover->Object().AddComponent<PressLog>();
  Press({350, 160});  // under both
  Release({350, 160});
  EXPECT_EQ(coverLog->downs, 1);
  EXPECT_EQ(clicks, 0);
  Tap({150, 160});  // only the button
  EXPECT_EQ(clicks, 1);

  // A picture that takes no presses lets them through.
  coverImage->raycastTarget = false;
  Tap({350, 160});
  EXPECT_EQ(clicks, 2);
  coverImage->raycastTarget = true;

  // Moving the button after the cover puts it on top.
  rect->Object().SetAsLastSibling();
  Tap({350, 160});
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(coverLog->downs, 1);
  EXPECT_GT(button->PointerOrder(), coverImage->PointerOrder());

  // A canvas with a higher sortOrder is above, wherever it is in the tree.
  GameObject* popupObject = scene.CreateObject("Popup");
  // As first sibling the popup would lose to the canvas by tree order, so only its sortOrder can
  // put it on top.
  popupObject->SetAsFirstSibling();
  popupObject->AddComponent<Canvas>()->sortOrder = 5;
  auto* veil = Element("Veil", popupObject, {.5f, .5f}, {}, {1080, 1920});
  veil->Stretch();
  veil->Object().AddComponent<Image>();
  auto* veilLog = veil->Object().AddComponent<PressLog>();
  Tap({350, 160});
  EXPECT_EQ(veilLog->downs, 1);
  EXPECT_EQ(clicks, 3);
  popupObject->SetActive(false);
  Tap({350, 160});
  EXPECT_EQ(clicks, 4);
}

TEST_F(ButtonTest, ToggleFlipsAndShowsItsMark) {
  auto* t = Box("Sound", nullptr, 100, 400, 100, 100);
  GameObject* mark = scene.CreateObject("Mark", &t->Object());
  auto* toggle = t->Object().AddComponent<Toggle>();
  toggle->graphic = mark;
  toggle->onValueChanged.push_back({canvasObject, "OnValue", ""});
  std::vector<bool> seen;
  toggle->AddValueChangedListener([&](bool on) { seen.push_back(on); });
  t->Object().SetActive(false);
  // The mark starts out active while the toggle is off. Enabling the toggle again must bring the
  // two into line.
  t->Object().SetActive(true);  // shows the mark by the current state
  EXPECT_FALSE(mark->ActiveSelf());
  Tap({150, 450});
  EXPECT_TRUE(toggle->isOn);
  EXPECT_TRUE(mark->ActiveSelf());
  Tap({150, 450});
  EXPECT_FALSE(mark->ActiveSelf());
  // Listeners get the new state, once per tap.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(log->calls, (std::vector<std::string>{"OnValue::1", "OnValue::0"}));
}

}  // namespace
}  // namespace tellomi::ui
