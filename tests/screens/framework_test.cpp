/*
 * Tests the shared building blocks of the screens: press buttons, popups and button lists. Small
 * subclasses record the calls they receive, while the button and popup animations come from the
 * real controller files. A press only sets a flag; the animation then leads to the click sound and
 * after it to the action. Closing a popup works alike, with ClosePanel called at the end of the
 * closing animation. A ButtonManager collects the buttons among its content's children and links
 * them into a ring.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "screens/framework/button_manager.h"
#include "screens/framework/panel.h"
#include "screens/framework/press_button.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

// A press button that writes down what happens to it, and when the flag was set.
class RecordingButton : public PressButton {
 public:
  // Borrowed from the fixture; it must be set before the button is first pressed, since both
  // recording methods use it unchecked.
  std::vector<std::string>* log = nullptr;
  // These two feed the overrides below, so a test can switch one button between the kinds that
  // real subclasses would fix in code.
  bool onPointerDown = true;
  bool resets = true;
  void Sfx() override {
    // Notes the flag at the moment of the click, which shows that it is still set then and cleared
    // only after the action.
    log->push_back(std::string("Sfx active=") + (anim->GetBool(kActiveFlag) ? "1" : "0"));
  }

 protected:
  void Action() override { log->push_back("DoActive"); }
  bool PressesOnPointerDown() const override { return onPointerDown; }
  bool ResetsAfterAction() const override { return resets; }
};

class RecordingPopup : public PanelInterface {
 public:
  int closed = 0;
  void ClosePanel() override {
    // Counted so that a test can tell a single closing from a repeated one.
    ++closed;
    Object().SetActive(false);
  }
};

class PressButtonTest : public ScreensTest {
 public:
  RecordingButton* MakeButton() {
    GameObject* o = S().CreateObject("Button");
    o->AddComponent<ui::RectTransform>();
    o->AddComponent<ui::Image>();
    auto* a = o->AddComponent<Animator>();
    a->controller = "animations/ui/press_button.json";
    // Runs on unscaled time; with the scaled clock, the animation, and with it the action, would
    // stand still while the game is paused.
    a->updateMode = AnimatorUpdateMode::Unscaled;
    auto* b = o->AddComponent<RecordingButton>();
    b->log = &log;
    Frames(1);
    return b;
  }
  // The press is handled in this frame. The release is only queued and takes effect in the next
  // frame the test runs.
  void PointerDown(GameObject& o) {
    InputSystem::Of(S())->QueuePressOn(&o, {0, 0});
    Frames(1);
    InputSystem::Of(S())->QueuePointerUp({0, 0});
  }
  std::vector<std::string> log;
};

TEST_F(PressButtonTest, APressActsOnlyAfterItsAnimationWithTheClickFirst) {
  RecordingButton* button = MakeButton();
  PointerDown(button->Object());
  EXPECT_TRUE(button->anim->GetBool(PressButton::kActiveFlag)) << "the press sets Active";
  EXPECT_TRUE(log.empty()) << "nothing acts on the press itself";
  // Within 0.1 s only the click has come; the action follows in the next 0.1 s.
  Run(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"Sfx active=1"}));
  Run(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"Sfx active=1", "DoActive"}));
  EXPECT_FALSE(button->anim->GetBool(PressButton::kActiveFlag)) << "cleared after the action";
  Frames(1);
  // Back in Normal the button can take another press, as the second round below shows.
  EXPECT_EQ(button->anim->CurrentStateName(), "Normal");

  log.clear();
  PointerDown(button->Object());
  Run(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"Sfx active=1", "DoActive"})) << "and again";
}

TEST_F(PressButtonTest, PressesPlayWhileTheGameIsPaused) {
  RecordingButton* button = MakeButton();
  S().GetClock().SetTimeScale(0);
  PointerDown(button->Object());
  Run(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"Sfx active=1", "DoActive"}));
}

TEST_F(PressButtonTest, ClickStartedButtonsIgnoreThePointerAndKeepTheirFlag) {
  RecordingButton* button = MakeButton();
  // Such a button ignores the pointer and starts only through Press().
  button->onPointerDown = false;
  button->resets = false;
  PointerDown(button->Object());
  Run(0.3);
  EXPECT_TRUE(log.empty());
  button->Press();
  Run(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"Sfx active=1", "DoActive"}));
  EXPECT_TRUE(button->anim->GetBool(PressButton::kActiveFlag));
  log.clear();
  Run(0.5);
  EXPECT_TRUE(log.empty()) << "it holds its pressed pose instead of repeating";
  // Hiding and showing is the way out of the held pose, as nothing else has cleared the flag.
  button->Object().SetActive(false);
  button->Object().SetActive(true);
  EXPECT_FALSE(button->anim->GetBool(PressButton::kActiveFlag)) << "showing it again resets it";
}

TEST_F(PressButtonTest, AButtonSwitchedOffTakesNoPress) {
  RecordingButton* button = MakeButton();
  // Added after the button has already run a frame, so the press itself has to look for the
  // control and its state.
  auto* control = button->Object().AddComponent<ui::Selectable>();
  control->SetInteractable(false);
  button->Press();
  Run(0.3);
  EXPECT_TRUE(log.empty());
}

class PopupTest : public ScreensTest {
 public:
  RecordingPopup* MakePopup(bool withAnimator = true) {
    GameObject* o = S().CreateObject("Popup");
    o->AddComponent<ui::RectTransform>();
    o->AddComponent<ui::Image>();
    S().CreateObject("Box", o)->AddComponent<ui::RectTransform>();
    if (withAnimator) {
      auto* a = o->AddComponent<Animator>();
      a->controller = "animations/ui/popup.json";
      a->updateMode = AnimatorUpdateMode::Unscaled;
    }
    auto* p = o->AddComponent<RecordingPopup>();
    // Handed over hidden, so the test's first Active() is a real opening.
    o->SetActive(false);
    return p;
  }
};

TEST_F(PopupTest, ClosingRunsTheAnimationThenClosePanel) {
  RecordingPopup* popup = MakePopup();
  popup->Active();
  Run(0.3);
  popup->Deactive();
  EXPECT_TRUE(Shown(popup)) << "Deactive only starts the closing animation";
  Run(0.1);
  EXPECT_EQ(popup->closed, 0) << "half-way through the closing animation";
  EXPECT_TRUE(Shown(popup));
  // 0.25 s after Deactive the animation has ended and called ClosePanel, exactly once.
  Run(0.15);
  EXPECT_EQ(popup->closed, 1);
  EXPECT_FALSE(Shown(popup));

  popup->Active();
  Animator* anim = popup->Object().GetComponent<Animator>();
  // Read without running a frame: Active() itself has to restart the animator and clear the close
  // flag.
  EXPECT_EQ(anim->CurrentStateName(), "Open") << "each showing opens again";
  EXPECT_FALSE(anim->GetBool(PanelInterface::kCloseFlag));
  // A close flag left over from the first round would close the popup again in this time and raise
  // closed to 2.
  Run(0.5);
  EXPECT_TRUE(Shown(popup));
  EXPECT_EQ(popup->closed, 1);
}

TEST_F(PopupTest, WithoutAClosingAnimationItStays) {
  RecordingPopup* popup = MakePopup(false);
  popup->Active();
  // ClosePanel is reached through the closing animation, so without an Animator nothing calls it
  // and the popup stays up.
  popup->Deactive();
  Run(1);
  EXPECT_TRUE(Shown(popup));
  EXPECT_EQ(popup->closed, 0);
}

// A list button that can be told to fail its set-up.
class ListButton : public ButtonAbstract {
 public:
  bool fail = false;
  void Clean() override {}
  void Init(ButtonManager* owner) override {
    // Thrown before manager and isInit are set, so a broken button is never half set up.
    if (fail) throw std::runtime_error("broken");
    manager = owner;
    isInit = true;
  }
  void SetUp(const Data&) override {}
  void Refresh() override {}
};

class ListManager : public ButtonManager {
 public:
  ButtonAbstract* selected = nullptr;
  int inits = 0;
  void Clean() override {}
  void Init() override {
    ++inits;
    // The function picks the button of a child, or null where there is none. Init may be called
    // again, and the list must not grow when it is.
    BuildList([](GameObject& child) { return child.GetComponent<ListButton>(); });
  }
  void SetUp(const Data&) override {}
  void Refresh() override {}
  void OnSelected(ButtonAbstract* button) override { selected = button; }
};

class ButtonManagerTest : public ScreensTest {
 public:
  // brokenAt and plainAt are child positions; -1 matches none because the loop starts at 0.
  ListManager* Make(int buttons, int brokenAt = -1, int plainAt = -1) {
    GameObject* o = S().CreateObject("Manager");
    auto* m = o->AddComponent<ListManager>();
    m->content = S().CreateObject("Content", o);
    for (int i = 0; i < buttons; ++i) {
      GameObject* child = S().CreateObject("B" + std::to_string(i), m->content);
      if (i == plainAt) continue;
      child->AddComponent<ListButton>()->fail = i == brokenAt;
    }
    return m;
  }
};

TEST_F(ButtonManagerTest, TheListIsBuiltOnceAndWrapsForwardOnly) {
  ListManager* m = Make(4);
  m->Init();
  m->Init();
  ASSERT_EQ(m->list.size(), 4u);
  // The ring is open backwards: next leads from the last button to the first, but the first has no
  // previous.
  EXPECT_EQ(m->list[0]->previous, nullptr);
  ButtonAbstract* b = m->list[0];
  for (int i = 0; i < 4; ++i) b = b->next;
  EXPECT_EQ(b, m->list[0]) << "n steps forward come back to the first";
  EXPECT_EQ(m->list[3]->previous, m->list[2]);

  // The button passes the selection on to the manager it received in Init.
  m->list[2]->OnSelected();
  EXPECT_EQ(m->selected, m->list[2]);
}

TEST_F(ButtonManagerTest, ChildrenWithoutAButtonOrWithABrokenOneAreSkipped) {
  // Of B0 to B4, B1 fails its set-up and B3 has no button. The links must bridge both gaps, and
  // the last one left, B4, leads back to B0.
  ListManager* m = Make(5, 1, 3);
  m->Init();
  ASSERT_EQ(m->list.size(), 3u);
  EXPECT_EQ(m->list[0]->Object().Name(), "B0");
  EXPECT_EQ(m->list[1]->Object().Name(), "B2");
  EXPECT_EQ(m->list[2]->Object().Name(), "B4");
  EXPECT_EQ(m->list[0]->next, m->list[1]);
  EXPECT_EQ(m->list[2]->next, m->list[0]);
}

}  // namespace
}  // namespace tellomi
