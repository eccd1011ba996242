/*
 * Turns the argument list into a ParsedOptions in one left-to-right pass, then settles the
 * settings that depend on one another. Headless, window, seconds, scene and loading are first
 * noted in local flags, because their effect hangs on the whole line and not on their position.
 * The first bad argument puts a message in `error` and ends the pass before those settings are
 * worked out, so a caller must look at `error` before using `options`.
 */
#include "platform/app/options.h"

#include <charconv>

namespace tellomi {

namespace {

// Succeeds only when the number fills the string from end to end. `out` may already be changed
// when the result is false: "12x" read as a whole number stores 12, then fails on the leftover
// letter.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    // stod throws on text without a number and on values out of range; both end as false. "1.5s"
    // parses, but uses 3 of its 4 characters.
    try {
      size_t used = 0;
      out = static_cast<T>(std::stod(s, &used));
      return used == s.size();
    } catch (...) {
      return false;
    }
  } else {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
  }
}

}  // namespace

// The defaults quoted here, such as 540x960 and 0.016667, are typed by hand; changing them in
// AppOptions means changing this text too.
std::string HelpText() {
  return R"(Usage: tellomi [options]

Plays Tellomi. Without options it opens the game window.

  --help                 Show this text and exit.
  --version              Show the version and exit.
  --headless             Run without a window (fixed frame time, no sound device needed).
  --script FILE          Play a driver script (JSON, see docs/driver.md); implies --headless
                         unless --window is given. Exit code 1 when an expectation fails.
  --window               With --script: play the script in a visible window.
  --seed N               Seed of the one random source (default 1).
  --dump FILE            Write the state dump (JSON) at the end of the run.
  --screenshot FILE      Save a PNG of the last frame (works headless).
  --seconds S            Headless run length when no script is given (default: 0).
  --frame-time S         Fixed frame time of headless runs (default 0.016667).
  --size WxH             Window or off-screen size in pixels (default 540x960).
  --scene PATH           Scene file under assets/ to start (default scenes/main.json).
  --loading              Start on the loading screen, which then loads the scene (the default
                         of a windowed start without --script or --scene).
  --store FILE           Settings file to use (default: the user's data directory in a window,
                         a fresh in-memory store when headless).
  --mute                 No sound.
  --services FILE        Outside services' addresses (JSON; default assets/services.json, where
                         every address is empty: the services are off).
  --service KEY=VALUE    Set one service value, e.g. --service cloudSave.baseUrl=http://127.0.0.1:8390
  --record FILE          In the window: write what the finger does (press, drag, release, hold)
                         as a driver script that plays back to the same result.

Level tools (docs/levels.md):
  --check-levels [FILE...]  Check every shipped level, or the named level files: one line per
                         broken rule, exit 0 when all pass, 1 otherwise (--verbose: fingerprints).
  --solve FILE [--write] Search a winning route for a level, report its robustness and
                         difficulty; --write stores it as the level's solution script.

Assets are found in ../share/tellomi beside the binary, else in the installed prefix's
share/tellomi; a binary in its build tree plays the source tree's assets.
Environment: TELLOMI_ASSETS overrides the assets folder, TELLOMI_USER_DIR the user data folder.
)";
}

ParsedOptions ParseCommandLine(const std::vector<std::string>& args) {
  ParsedOptions r;
  AppOptions& o = r.options;
  bool window = false;
  bool headless = false;
  bool secondsGiven = false;
  bool sceneGiven = false;
  bool loadingGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps `i` onto the following argument, so the loop does not read it again as an option. That
    // argument is taken as it stands, even when it starts with dashes.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      r.help = true;
    } else if (a == "--version") {
      r.version = true;
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--window") {
      window = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--check-levels") {
      // File names run up to the next argument that starts with "--"; with none, the list stays
      // empty.
      r.checkLevels = true;
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) r.levelFiles.push_back(args[++i]);
    } else if (a == "--solve") {
      if (!value(r.solve)) return r;
    } else if (a == "--write") {
      r.write = true;
    } else if (a == "--verbose") {
      r.verbose = true;
    } else if (a == "--record") {
      if (!value(o.record)) return r;
    } else if (a == "--script") {
      if (!value(o.script)) return r;
    } else if (a == "--dump") {
      if (!value(o.dump)) return r;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return r;
    } else if (a == "--scene") {
      if (!value(o.scene)) return r;
      sceneGiven = true;
    } else if (a == "--loading") {
      loadingGiven = true;
    } else if (a == "--store") {
      if (!value(o.storePath)) return r;
    } else if (a == "--services") {
      if (!value(o.servicesPath)) return r;
    } else if (a == "--service") {
      if (!value(v)) return r;
      size_t eq = v.find('=');
      // The first '=' splits, so "a=b=c" gives key "a" and value "b=c". An empty value passes, an
      // empty key does not.
      if (eq == std::string::npos || eq == 0) {
        r.error = "--service needs KEY=VALUE";
      } else {
        o.serviceValues.emplace_back(v.substr(0, eq), v.substr(eq + 1));
      }
    } else if (a == "--seed") {
      if (!value(v)) return r;
      if (!ParseNumber(v, o.seed)) r.error = "--seed needs a whole number";
      o.seeded = true;
    } else if (a == "--seconds") {
      if (!value(v)) return r;
      // Not NaN or infinity: the run would never reach its end.
      if (!ParseNumber(v, o.seconds) || !(o.seconds >= 0 && o.seconds <= 1e6))
        r.error = "--seconds needs a number from 0 to 1000000";
      secondsGiven = true;
    } else if (a == "--frame-time") {
      if (!value(v)) return r;
      // A frame too short to move the clock would never let a wait end.
      if (!ParseNumber(v, o.frameTime) || !(o.frameTime >= 1e-4 && o.frameTime <= 1))
        r.error = "--frame-time needs a number from 0.0001 to 1";
    } else if (a == "--size") {
      if (!value(v)) return r;
      // For "540x960" the 'x' is at 3, leaving "540" and "960". A second 'x' stays in the height
      // part and makes it fail.
      size_t x = v.find('x');
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.width) ||
          !ParseNumber(v.substr(x + 1), o.height) || o.width < 16 || o.height < 16)
        r.error = "--size needs WIDTHxHEIGHT, e.g. 540x960";
    } else {
      r.error = "unknown option " + a;
    }
    if (!r.error.empty()) return r;
  }
  // --headless wins when --window is given as well; --window only cancels the headless mode that a
  // script brings.
  o.headless = headless || (!o.script.empty() && !window);
  // Reads the headless value settled just above, so the order of these two matters.
  o.loading = loadingGiven || (!o.headless && o.script.empty() && !sceneGiven);
  // A windowed run without --seconds keeps the default of -1.
  if (o.headless && !secondsGiven) o.seconds = 0;
  return r;
}

}  // namespace tellomi
