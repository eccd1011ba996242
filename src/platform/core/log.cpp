/*
 * Hands each message to the optional observer first and then to spdlog, with the quiet flag
 * cutting off only the second path.
 */
#include "platform/core/log.h"

#include <spdlog/spdlog.h>

#include <mutex>

namespace tellomi {
namespace {
std::mutex& ObserverMutex() {
  static std::mutex m;
  return m;
}
std::function<void(LogLevel, std::string_view)>& Observer() {
  static std::function<void(LogLevel, std::string_view)> o;
  return o;
}
bool g_quiet = false;
}  // namespace

void LogMessage(LogLevel level, std::string_view text) {
  {
    std::lock_guard lock(ObserverMutex());
    // Runs with the mutex held, and std::mutex is not recursive, so an observer must not log or
    // call SetLogObserver itself.
    if (Observer()) Observer()(level, text);
  }
  if (g_quiet && level < LogLevel::Warn) return;
  switch (level) {
    case LogLevel::Debug: spdlog::debug("{}", text); break;
    case LogLevel::Info: spdlog::info("{}", text); break;
    case LogLevel::Warn: spdlog::warn("{}", text); break;
    case LogLevel::Error: spdlog::error("{}", text); break;
  }
}

void SetLogObserver(std::function<void(LogLevel, std::string_view)> observer) {
  std::lock_guard lock(ObserverMutex());
  Observer() = std::move(observer);
}

void SetLogQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace tellomi
