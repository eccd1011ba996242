/*
 * Splits inline markup into styled spans, and reads and writes UTF-8 one code point at a time.
 * ParseRichText walks the bytes once, hands what lies between '<' and '>' to ParseTag, and keeps
 * one stack per style whose tops apply to the text being gathered. StripRichText goes through the
 * same parser, so both agree on what counts as a tag. Scanning by bytes is enough there, because
 * in UTF-8 '<' and '>' do not occur inside a longer sequence. No state survives between calls.
 */
#include "platform/render/rich_text.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace tellomi {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 0x7F can be, hence
    // the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Only a matching pair goes; the length check keeps a lone quote from counting as both ends.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// The number must fill the whole value: "12" passes, "12px" does not.
std::optional<float> ParseSize(std::string_view v) {
  v = Unquote(v);
  if (v.empty()) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  // Written as !(value > 0) so that NaN, which from_chars can read, is refused too; infinity fails
  // the upper bound.
  if (!(value > 0) || value > 1000) return std::nullopt;
  return value;
}

enum class TagKind { OpenColor, CloseColor, OpenSize, CloseSize };

// `color` has meaning only for OpenColor and `size` only for OpenSize.
struct Tag {
  TagKind kind;
  Color color;
  float size = 0;
};

// `body` is what lies between '<' and '>'.
std::optional<Tag> ParseTag(std::string_view body) {
  // Nothing is trimmed: "/color " or "color =#FF0000" is no tag and stays text.
  if (EqualsIgnoreCase(body, "/color")) return Tag{TagKind::CloseColor, {}, 0};
  if (EqualsIgnoreCase(body, "/size")) return Tag{TagKind::CloseSize, {}, 0};
  size_t eq = body.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view name = body.substr(0, eq);
  std::string_view value = body.substr(eq + 1);
  if (EqualsIgnoreCase(name, "color")) {
    Color c;
    if (!ParseHexColor(Unquote(value), c)) return std::nullopt;
    return Tag{TagKind::OpenColor, c, 0};
  }
  if (EqualsIgnoreCase(name, "size")) {
    auto s = ParseSize(value);
    if (!s) return std::nullopt;
    return Tag{TagKind::OpenSize, {}, *s};
  }
  return std::nullopt;
}

}  // namespace

bool ParseHexColor(std::string_view text, Color& out) {
  if (text.empty() || text.front() != '#') return false;
  text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return false;
    // At most eight digits get here, so 32 bits hold them all: "#FF8000" gives 0xFF8000.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  out = Color::Hex(v, text.size() == 8);
  return true;
}

std::vector<TextSpan> ParseRichText(std::string_view markup, Color baseColor, float baseSize) {
  std::vector<TextSpan> spans;
  // The base style sits at the bottom of each stack and is never popped, so back() is valid
  // throughout.
  std::vector<Color> colors{baseColor};
  std::vector<float> sizes{baseSize};
  std::string pending;
  // Must run before a stack changes, since it styles the pending text with the current tops. In
  // "a<size=5></size>b" nothing is pending inside the tag, so "b" joins the span of "a".
  auto emit = [&] {
    if (pending.empty()) return;
    if (!spans.empty() && spans.back().color == colors.back() &&
        spans.back().size == sizes.back()) {
      spans.back().text += pending;
    } else {
      spans.push_back({pending, colors.back(), sizes.back()});
    }
    pending.clear();
  };
  size_t i = 0;
  while (i < markup.size()) {
    char c = markup[i];
    if (c == '<') {
      size_t close = markup.find('>', i + 1);
      // A '<' that opens another '<' first is plain text: "a < b <size=3>".
      size_t nextOpen = markup.find('<', i + 1);
      if (close != std::string_view::npos &&
          (nextOpen == std::string_view::npos || close < nextOpen)) {
        std::optional<Tag> tag = ParseTag(markup.substr(i + 1, close - i - 1));
        bool used = false;
        if (tag) {
          switch (tag->kind) {
            case TagKind::OpenColor:
              emit();
              colors.push_back(tag->color);
              used = true;
              break;
            case TagKind::OpenSize:
              emit();
              sizes.push_back(tag->size);
              used = true;
              break;
            case TagKind::CloseColor:
              if (colors.size() > 1) {
                emit();
                colors.pop_back();
                used = true;
              }
              break;
            case TagKind::CloseSize:
              if (sizes.size() > 1) {
                emit();
                sizes.pop_back();
                used = true;
              }
              break;
          }
        }
        if (used) {
          i = close + 1;
          continue;
        }
      }
    }
    // A refused tag gives up only its '<' here; the rest of it is then scanned as ordinary
    // characters.
    pending.push_back(c);
    ++i;
  }
  emit();
  return spans;
}

std::string StripRichText(std::string_view markup) {
  std::string out;
  for (const TextSpan& s : ParseRichText(markup, Color::White(), 1)) out += s.text;
  return out;
}

// Needs i < s.size(): the lead byte is read unchecked.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + extra >= s.size()) {  // cut off at the end
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char b = byte(i + k);
    // Only the lead byte is skipped, so the offending one is decoded afresh: C3 41 gives U+FFFD,
    // then 'A'.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Six bits per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not text.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // kMin is indexed by the number of continuation bytes: C0 80 decodes to 0, below 0x80, and is
  // refused.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += extra + 1;
  return cp;
}

// Code points that UTF-8 cannot carry are written as U+FFFD, so what is appended is well formed.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace tellomi
