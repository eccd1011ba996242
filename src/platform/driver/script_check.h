#pragma once

// Load-time checks of a driver script, so that a typo fails before the first frame instead of
// turning a check into one that always passes. Only .cpp files include this: it pulls in
// nlohmann/json.

#include <nlohmann/json.hpp>
#include <string>

namespace tellomi::script_check {

// Empty when the header fields (format, version, clock, store, steps) have the right types,
// else "FIELD: what is wrong".
std::string Header(const nlohmann::json& doc);

// Empty when the built-in step `action` can run with `arg`, else what is wrong with it.
// Steps the game registers check their own arguments.
std::string Step(const std::string& action, const nlohmann::json& arg);

// Empty when every value can go into the store (32-bit integers, finite numbers, text, true or
// false), else what is wrong.
std::string StoreValues(const nlohmann::json& values);

}  // namespace tellomi::script_check
