/*
 * Hands web addresses to the system browser, or to a replacement opener when one is set. The
 * address check comes first, so a replacement sees only addresses that passed it.
 */
#include "platform/window/open_url.h"

#include <SDL.h>

#include <utility>

#include "platform/core/log.h"

namespace tellomi {

namespace {

std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

bool IsWebAddress(const std::string& url) {
  // rfind from position 0 tests the prefix only; the match is case-sensitive.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  // Unsigned, so UTF-8 bytes above 127 do not count as control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ') return false;
  return true;
}

}  // namespace

bool OpenUrl(const std::string& url) {
  if (!IsWebAddress(url)) {
    LogWarn("not a web address, not opened: '{}'", url);
    return false;
  }
  if (Opener()) return Opener()(url);
  if (SDL_OpenURL(url.c_str()) != 0) {
    LogWarn("cannot open {}: {}", url, SDL_GetError());
    return false;
  }
  return true;
}

void SetUrlOpener(std::function<bool(const std::string&)> opener) {
  Opener() = std::move(opener);
}

}  // namespace tellomi
