#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tellomi {

// "1.4.2": two to four non-negative whole numbers joined by dots; null for anything else.
std::optional<std::vector<int64_t>> ParseDottedVersion(std::string_view text);

// <0, 0, >0 as `a` is older than, the same as or newer than `b`, component by component from
// the left; a component one side lacks is lower than any the other has ("1.2" < "1.2.0").
int CompareVersions(const std::vector<int64_t>& a, const std::vector<int64_t>& b);

}  // namespace tellomi
