/*
 * Chooses the per-user folder, creates it and opens the settings store in it; a non-empty
 * environment variable comes before SDL's folder, and ./userdata/ is the last resort.
 */
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"

namespace tellomi {

std::string UserDataDirectory() {
  std::string dir;
  if (const char* over = std::getenv("TELLOMI_USER_DIR"); over && *over) {
    dir = over;
  } else if (char* pref = SDL_GetPrefPath("Tellomi", "Tellomi")) {
    dir = pref;
    SDL_free(pref);
  } else {
    LogWarn("No per-user folder from SDL ({}); using ./userdata/", SDL_GetError());
    dir = "./userdata/";
  }
  // OpenSettingsStore appends the file name directly, so "/tmp/a" must become "/tmp/a/".
  if (dir.back() != '/') dir += '/';
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) LogError("Cannot create user folder {}: {}", dir, ec.message());
  return dir;
}

SqliteStoreResult OpenSettingsStore() {
  return OpenSqliteStore(UserDataDirectory() + std::string(kSettingsFileName));
}

}  // namespace tellomi
