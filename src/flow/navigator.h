#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tellomi {

// The screen showing, as the app remembers it; the back key acts on it.
enum class screen : int32_t {
  shop = 0,
  home = 1,
  menuchap = 2,
  menulevel = 3,
  game = 4,
  pause = 5,
  gameover = 6,
  win = 7,
  quit = 8,
  endchapter = 9,
  message = 10,
  get3star = 11,
  adsOffLine = 12,
  setting = 13,
};

// "shop", "home", ... ; "" outside the enumeration.
std::string_view ScreenName(screen s);

// The one place that decides the current screen. A screen that shows asks it to Show() its
// value; the back key asks it to go Back(), which runs the app controller's action for the
// screen showing. The app controller attaches its `current` and `prev` fields, so that they
// are what the navigator decided; with no app controller attached (a screen tested in a scene
// of its own) the navigator keeps its own values and Back() does nothing.
class Navigator {
 public:
  using BackAction = std::function<void(screen current)>;

  static screen Current();
  // Where the player came from into a level: home, or menuchap when it was chosen in the level
  // menu.
  static screen Entry();

  static void Show(screen s);
  static void EnterLevelFrom(screen s);
  // The back key's action on the current screen.
  static void Back();

  // The app controller's state and back action; Detach() when it goes. Detaching another's
  // state does nothing.
  static void Attach(screen* current, screen* prev, BackAction back);
  static void Detach(const screen* current);
};

}  // namespace tellomi
