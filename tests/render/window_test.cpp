/*
 * These tests feed synthetic mouse, touch, key, text and lifecycle input to a headless window and
 * check the InputEvents that come out. The Inject calls take no window and only queue raw input;
 * translation and state changes happen when PollEvents runs. A test therefore injects a whole
 * sequence, polls, and asserts the event count before indexing into the result. Since queued input
 * can outlive a test, the fixture drains it before each one.
 */
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include "platform/window/event_injection.h"

namespace tellomi {
namespace {

class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowOptions opt;
    opt.headless = true;
    // Unequal sides expose swapped axes: the touch test multiplies its 0..1 finger coordinates by
    // this size.
    opt.width = 200;
    opt.height = 400;
    window_ = Window::Create(opt);
    // A fatal failure here makes gtest skip the test body, so the tests can use window_ without
    // checking it.
    ASSERT_NE(window_, nullptr);
    window_->PollEvents();  // whatever earlier tests left behind
  }

  std::vector<InputEvent> Poll() { return window_->PollEvents(); }

  std::unique_ptr<Window> window_;
};

TEST_F(WindowEvents, LeftMouseIsThePointer) {
  InjectMouseMove(5, 6);
  InjectMouseButton(10, 20, MouseButton::Left, true);
  InjectMouseButton(10, 20, MouseButton::Right, true);  // ignored
  InjectMouseMove(15, 25);
  // Released while the left button is still held: it must not end the drag, or a fifth event would
  // appear.
  InjectMouseButton(15, 25, MouseButton::Right, false);
  InjectMouseButton(16, 26, MouseButton::Left, false);
  auto events = Poll();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, InputEventType::PointerMove);
  EXPECT_FALSE(events[0].pressed);
  EXPECT_EQ(events[1].type, InputEventType::PointerDown);
  EXPECT_EQ(events[1].position, (Vec2{10, 20}));
  EXPECT_FALSE(events[1].fromTouch);
  EXPECT_EQ(events[2].type, InputEventType::PointerMove);
  EXPECT_TRUE(events[2].pressed);
  EXPECT_EQ(events[3].type, InputEventType::PointerUp);
  EXPECT_EQ(events[3].position, (Vec2{16, 26}));
}

TEST_F(WindowEvents, FirstFingerIsThePointerScaledToDrawable) {
  // Fractions of the window: 0.5 * 200 = 100 and 0.25 * 400 = 100, the position expected below.
  InjectFinger(7, FingerPhase::Down, 0.5f, 0.25f);
  InjectMouseButton(1, 1, MouseButton::Left, true, /*fromTouch=*/true);  // the OS's mouse twin
  InjectFinger(8, FingerPhase::Down, 0.9f, 0.9f);    // second finger: not the pointer
  InjectMouseButton(3, 3, MouseButton::Left, true);  // real mouse while a finger is down
  InjectFinger(8, FingerPhase::Move, 0.1f, 0.1f);
  InjectFinger(7, FingerPhase::Move, 0.25f, 0.5f);
  InjectFinger(8, FingerPhase::Up, 0.1f, 0.1f);
  InjectFinger(7, FingerPhase::Up, 1.0f, 1.0f);
  auto events = Poll();
  // Eight injections leave three events, all from finger 7; it owns the pointer from its Down to
  // its Up.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, InputEventType::PointerDown);
  EXPECT_EQ(events[0].position, (Vec2{100, 100}));
  EXPECT_TRUE(events[0].fromTouch);
  EXPECT_EQ(events[1].type, InputEventType::PointerMove);
  EXPECT_EQ(events[1].position, (Vec2{50, 200}));
  EXPECT_EQ(events[2].type, InputEventType::PointerUp);
  EXPECT_EQ(events[2].position, (Vec2{200, 400}));
  // With the finger gone, another finger can take over.
  InjectFinger(8, FingerPhase::Down, 0, 0);
  // Finger 8 was refused earlier only because 7 was down. The count of one also shows that the
  // previous poll emptied the queue.
  events = Poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, InputEventType::PointerDown);
}

TEST_F(WindowEvents, KeysMapToOurEnum) {
  // USB HID usage ids, as SDL numbers its scancodes.
  struct Case {
    int scancode;
    Key key;
  };
  // Letters, digits and function keys are sampled at the ends of their runs, where an off-by-one
  // in a range mapping would show. Zero has its own row because it follows 9 in this numbering: 30
  // is Num1, 38 is Num9, 39 is Num0.
  const Case cases[] = {{4, Key::A},       {29, Key::Z},         {30, Key::Num1},
                        {38, Key::Num9},   {39, Key::Num0},      {40, Key::Enter},
                        {41, Key::Escape}, {42, Key::Backspace}, {44, Key::Space},
                        {58, Key::F1},     {69, Key::F12},       {270, Key::AndroidBack},
                        {80, Key::Left},   {76, Key::Delete}};
  for (const Case& c : cases) {
    InjectKey(c.scancode, true);
    InjectKey(c.scancode, false);
    // Polling inside the loop keeps each case to its own down and up pair.
    auto events = Poll();
    ASSERT_EQ(events.size(), 2u) << c.scancode;
    EXPECT_EQ(events[0].type, InputEventType::KeyDown);
    EXPECT_EQ(events[0].key, c.key) << c.scancode << " gave " << KeyName(events[0].key);
    EXPECT_EQ(events[1].type, InputEventType::KeyUp);
  }
  // A was released in the loop, so the repeat flag must come from the injected event, not from
  // tracking held keys.
  InjectKey(4, true, /*repeat=*/true);
  InjectKey(227, true);  // left GUI: not ours, dropped
  auto events = Poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].repeat);
}

TEST(KeyNames, MatchTheEnum) {
  EXPECT_EQ(KeyName(Key::A), "A");
  EXPECT_EQ(KeyName(Key::Z), "Z");
  EXPECT_EQ(KeyName(Key::Num0), "0");
  EXPECT_EQ(KeyName(Key::AndroidBack), "AndroidBack");
  EXPECT_EQ(KeyName(Key::End), "End");
  EXPECT_EQ(KeyName(Key::F12), "F12");
}

TEST_F(WindowEvents, TextInputArrivesAsUtf8) {
  window_->StartTextInput();
  EXPECT_TRUE(window_->IsTextInputActive());
  // Three bytes, two characters: the string arrives whole in one event, not split per character.
  InjectText("h\xC3\xA9");
  auto events = Poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, InputEventType::TextInput);
  EXPECT_EQ(events[0].text, "h\xC3\xA9");
  window_->StopTextInput();
  EXPECT_FALSE(window_->IsTextInputActive());
}

TEST_F(WindowEvents, BackgroundAndForegroundReportChangesOnce) {
  InjectWindowChange(WindowChange::FocusLost);
  InjectWindowChange(WindowChange::Minimized);
  InjectWindowChange(WindowChange::Hidden);
  // A third cause for the same state, never undone below; Foreground is still expected, so causes
  // are not counted against each other.
  InjectAppBackground(true);
  InjectWindowChange(WindowChange::Restored);
  InjectWindowChange(WindowChange::Shown);
  InjectWindowChange(WindowChange::FocusGained);
  auto events = Poll();
  std::vector<InputEventType> types;
  for (const auto& e : events) types.push_back(e.type);
  // Comparing the whole list checks order and absence of duplicates together.
  EXPECT_EQ(types,
            (std::vector<InputEventType>{InputEventType::FocusLost, InputEventType::Background,
                                         InputEventType::Foreground, InputEventType::FocusGained}));
}

TEST_F(WindowEvents, ResizeAndQuit) {
  InjectWindowChange(WindowChange::Resized, 300, 500);
  InjectQuit();
  // Injecting alone does not set the flag; the poll that delivers Quit does.
  EXPECT_FALSE(window_->QuitRequested());
  auto events = Poll();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, InputEventType::Resized);
  EXPECT_EQ(events[0].width, 300);
  EXPECT_EQ(events[0].height, 500);
  EXPECT_EQ(events[1].type, InputEventType::Quit);
  EXPECT_TRUE(window_->QuitRequested());
}

TEST(WindowCreate, RejectsUnusableSize) {
  WindowOptions opt;
  opt.headless = true;
  // Zero width alone must make Create return null.
  opt.width = 0;
  EXPECT_EQ(Window::Create(opt), nullptr);
}

}  // namespace
}  // namespace tellomi
