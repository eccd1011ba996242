/*
 * Keeps one record of the current and entry screens behind two pointers, which lead either to the
 * navigator's own values or to fields lent by an attached owner. Reads and writes go through these
 * pointers, and going back passes the current screen to the stored action. An owner must detach
 * before its fields die, or the pointers dangle.
 */
#include "flow/navigator.h"

#include <utility>

#include "platform/scene/single_instance.h"

namespace tellomi {

namespace {

struct State {
  screen ownCurrent = screen::home;
  screen ownPrev = screen::home;
  screen* current = &ownCurrent;
  screen* prev = &ownPrev;
  Navigator::BackAction back;
};

State& Nav() {
  static State state;
  return state;
}

void Reset() {
  // The assignment copies pointers into the temporary's own fields, so both must be aimed at the
  // static object again.
  Nav() = State{};
  State& s = Nav();
  s.current = &s.ownCurrent;
  s.prev = &s.ownPrev;
}

// Tests that reset every single instance start from a fresh navigator too.
[[maybe_unused]] const bool g_reset = [] {
  single_instance_detail::Resetters().push_back(&Reset);
  return true;
}();

}  // namespace

std::string_view ScreenName(screen s) {
  switch (s) {
    case screen::shop:
      return "shop";
    case screen::home:
      return "home";
    case screen::menuchap:
      return "menuchap";
    case screen::menulevel:
      return "menulevel";
    case screen::game:
      return "game";
    case screen::pause:
      return "pause";
    case screen::gameover:
      return "gameover";
    case screen::win:
      return "win";
    case screen::quit:
      return "quit";
    case screen::endchapter:
      return "endchapter";
    case screen::message:
      return "message";
    case screen::get3star:
      return "get3star";
    case screen::adsOffLine:
      return "adsOffLine";
    case screen::setting:
      return "setting";
  }
  // Reached only by a value outside the enumeration, such as a bad cast.
  return "";
}

screen Navigator::Current() {
  return *Nav().current;
}

screen Navigator::Entry() {
  return *Nav().prev;
}

void Navigator::Show(screen s) {
  *Nav().current = s;
}

void Navigator::EnterLevelFrom(screen s) {
  *Nav().prev = s;
}

void Navigator::Back() {
  // Copied: the action may move to a screen whose set-up re-attaches.
  if (BackAction back = Nav().back) back(Current());
}

void Navigator::Attach(screen* current, screen* prev, BackAction back) {
  State& s = Nav();
  s.current = current ? current : &s.ownCurrent;
  s.prev = prev ? prev : &s.ownPrev;
  s.back = std::move(back);
}

void Navigator::Detach(const screen* current) {
  // If a new owner attached before the old one detaches, the addresses differ and the new links
  // stay.
  if (Nav().current == current) Reset();
}

}  // namespace tellomi
