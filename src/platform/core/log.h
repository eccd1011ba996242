/*
 * Declares the logging calls: the four templates format their arguments with fmt and pass the
 * finished text to LogMessage.
 */
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace tellomi {

// The order counts: quiet mode compares levels with <, dropping from spdlog whatever stands before
// Warn.
enum class LogLevel { Debug, Info, Warn, Error };

void LogMessage(LogLevel level, std::string_view text);
// Tests capture log lines through this; an empty function restores the default sink only.
void SetLogObserver(std::function<void(LogLevel, std::string_view)> observer);
void SetLogQuiet(bool quiet);

// The formatted string is a temporary that dies when LogMessage returns, so an observer that keeps
// the text must copy it.
template <class... Args>
void LogDebug(fmt::format_string<Args...> f, Args&&... args) {
  LogMessage(LogLevel::Debug, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void LogInfo(fmt::format_string<Args...> f, Args&&... args) {
  LogMessage(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void LogWarn(fmt::format_string<Args...> f, Args&&... args) {
  LogMessage(LogLevel::Warn, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void LogError(fmt::format_string<Args...> f, Args&&... args) {
  LogMessage(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace tellomi
