/*
 * Turns dotted version text into lists of numbers and orders two such lists, so that 1.10 counts
 * as newer than 1.9, which comparing the text would get wrong.
 */
#include "services/version_compare.h"

#include <charconv>

namespace tellomi {

std::optional<std::vector<int64_t>> ParseDottedVersion(std::string_view text) {
  std::vector<int64_t> parts;
  while (true) {
    const size_t dot = text.find('.');
    // Without a further dot this takes the rest; "1.2." leaves an empty last piece and is refused.
    const std::string_view piece = text.substr(0, dot);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The end-pointer test refuses trailing characters, as in "2b".
    if (piece.empty() || ec != std::errc() || p != piece.data() + piece.size() || v < 0)
      return std::nullopt;
    parts.push_back(v);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
  return parts;
}

int CompareVersions(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    if (i >= a.size()) return -1;
    if (i >= b.size()) return 1;
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace tellomi
