/*
 * Checks that the Navigator keeps the current and entry screens itself until someone attaches
 * fields of their own, and then writes to those fields and hands Back to the attached action. Its
 * calls are static, so both cases start and end by resetting the single instances.
 */
#include "flow/navigator.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/single_instance.h"

namespace tellomi {
namespace {

class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllSingleInstances(); }
  void TearDown() override { ResetAllSingleInstances(); }
};

TEST_F(NavigatorTest, WithoutAnAppControllerItKeepsItsOwnScreenAndBackDoesNothing) {
  EXPECT_EQ(Navigator::Current(), screen::home);
  Navigator::Show(screen::shop);
  Navigator::EnterLevelFrom(screen::menuchap);
  EXPECT_EQ(Navigator::Current(), screen::shop);
  EXPECT_EQ(Navigator::Entry(), screen::menuchap);
  Navigator::Back();
  EXPECT_EQ(Navigator::Current(), screen::shop);
}

TEST_F(NavigatorTest, AttachedStateIsWhatItDecidesAndBackActsOnTheScreenShowing) {
  screen current = screen::home;
  screen prev = screen::home;
  std::vector<screen> backs;
  // The fields and the action refer to locals of this test, so they must be detached before it
  // returns.
  Navigator::Attach(&current, &prev, [&](screen s) {
    backs.push_back(s);
    Navigator::Show(screen::menuchap);  // an action may move on
  });
  Navigator::Show(screen::menulevel);
  Navigator::EnterLevelFrom(screen::menuchap);
  EXPECT_EQ(current, screen::menulevel);
  EXPECT_EQ(prev, screen::menuchap);
  Navigator::Back();
  // The action got the screen showing when Back was called, not the one it moved on to.
  EXPECT_EQ(backs, std::vector<screen>{screen::menulevel});
  EXPECT_EQ(current, screen::menuchap);

  // Someone else's state going away leaves this one attached.
  screen other = screen::home;
  // Detach goes by the field's address, so a pointer that was never attached changes nothing.
  Navigator::Detach(&other);
  Navigator::Show(screen::game);
  EXPECT_EQ(current, screen::game);

  Navigator::Detach(&current);
  Navigator::Show(screen::win);
  EXPECT_EQ(current, screen::game) << "a detached field is no longer written";
  EXPECT_EQ(Navigator::Current(), screen::win);
  Navigator::Back();
  EXPECT_EQ(backs.size(), 1u);
}

}  // namespace
}  // namespace tellomi
