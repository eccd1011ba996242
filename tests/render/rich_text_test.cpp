/*
 * Pins how markup with colour and size tags becomes a list of styled spans, along with the UTF-8
 * and text editing helpers that text handling leans on. The parser starts from a base style, lets
 * tags change it and emits a span for each run of equal style; whatever is not a valid tag passes
 * through as plain text. The parsing cases sit in one table that is run through a single
 * parameterised test, and the smaller helpers are tested directly.
 */
#include "platform/render/rich_text.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/window/input_event.h"

namespace tellomi {
namespace {

constexpr Color kBase = Color::Hex(0x2B2D42);
constexpr float kBaseSize = 20;
constexpr Color kRed = Color::Hex(0xFF0000);
constexpr Color kGreen = Color::Hex(0x00FF00);

struct ParseCase {
  const char* name;
  const char* markup;
  std::vector<TextSpan> expected;
};

// Gtest prints parameters through this, so a failing case shows its name instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, GivesSpans) {
  const ParseCase& c = GetParam();
  std::vector<TextSpan> spans = ParseRichText(c.markup, kBase, kBaseSize);
  // Fatal on purpose: the loop below indexes both lists by the same i and would run past the
  // shorter one.
  ASSERT_EQ(spans.size(), c.expected.size()) << c.markup;
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].text, c.expected[i].text) << c.markup << " span " << i;
    EXPECT_EQ(spans[i].color, c.expected[i].color) << c.markup << " span " << i;
    // Exact comparison is fine for these sizes, since whole numbers and 12.5 have exact float
    // values.
    EXPECT_EQ(spans[i].size, c.expected[i].size) << c.markup << " span " << i;
  }
}

// Colour and size nest separately. In InterleavedKinds the colour closes while size 10 is still
// open, so "c" returns to the base colour but stays at 10. A rejected opening tag opens nothing,
// so its closing tag has nothing to close and becomes text as well, as in BadHexDigitsAreText.
// Neighbouring spans of equal style are joined: SameStyleMerges sets the base colour again and
// gets one span, "abc".
INSTANTIATE_TEST_SUITE_P(
    Table, RichTextParse,
    ::testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"Plain", "Save them!", {{"Save them!", kBase, kBaseSize}}},
        ParseCase{"Colour",
                  "a<color=#FF0000>b</color>c",
                  {{"a", kBase, kBaseSize}, {"b", kRed, kBaseSize}, {"c", kBase, kBaseSize}}},
        ParseCase{"ColourWithAlphaLowerCase",
                  "<color=#ff000080>x</color>",
                  {{"x", Color::Hex(0xFF000080, true), kBaseSize}}},
        ParseCase{"QuotedValue", "<color=\"#00FF00\">g</color>", {{"g", kGreen, kBaseSize}}},
        ParseCase{"Size", "<size=48>Big</size>!", {{"Big", kBase, 48}, {"!", kBase, kBaseSize}}},
        ParseCase{"FractionalSize", "<size=12.5>s</size>", {{"s", kBase, 12.5f}}},
        ParseCase{"NestedSameKind",
                  "<color=#FF0000>r<color=#00FF00>g</color>r</color>",
                  {{"r", kRed, kBaseSize}, {"g", kGreen, kBaseSize}, {"r", kRed, kBaseSize}}},
        ParseCase{"NestedMixed",
                  "<size=30><color=#FF0000>a</color>b</size>",
                  {{"a", kRed, 30}, {"b", kBase, 30}}},
        // Closing a colour inside an open size keeps the size: the kinds are independent.
        ParseCase{
            "InterleavedKinds",
            "<color=#FF0000>a<size=10>b</color>c</size>d",
            {{"a", kRed, kBaseSize}, {"b", kRed, 10}, {"c", kBase, 10}, {"d", kBase, kBaseSize}}},
        ParseCase{"UnclosedRunsToEnd",
                  "x<color=#FF0000>y z",
                  {{"x", kBase, kBaseSize}, {"y z", kRed, kBaseSize}}},
        ParseCase{
            "StrayCloseIsText", "a</color>b</size>", {{"a</color>b</size>", kBase, kBaseSize}}},
        ParseCase{"BadHexDigitsAreText",
                  "<color=#GG0000>x</color>",
                  {{"<color=#GG0000>x</color>", kBase, kBaseSize}}},
        ParseCase{
            "WrongLengthColourIsText", "<color=#12345>x", {{"<color=#12345>x", kBase, kBaseSize}}},
        ParseCase{
            "ColourWithoutHashIsText", "<color=FF0000>x", {{"<color=FF0000>x", kBase, kBaseSize}}},
        ParseCase{"BadSizesAreText",
                  "<size=0>a<size=-3>b<size=big>c<size=5000>d<size=>e",
                  {{"<size=0>a<size=-3>b<size=big>c<size=5000>d<size=>e", kBase, kBaseSize}}},
        ParseCase{"UnknownTagIsText", "<b>bold</b>", {{"<b>bold</b>", kBase, kBaseSize}}},
        ParseCase{"TagNamesIgnoreCase", "<COLOR=#FF0000>r</Color>", {{"r", kRed, kBaseSize}}},
        ParseCase{"LessThanInText",
                  "3 < 4 <color=#FF0000>ok</color>",
                  {{"3 < 4 ", kBase, kBaseSize}, {"ok", kRed, kBaseSize}}},
        ParseCase{
            "UnfinishedTagIsText", "go <color=#FF0000", {{"go <color=#FF0000", kBase, kBaseSize}}},
        ParseCase{"EmptySpansDropped",
                  "<color=#FF0000></color><size=9></size>x",
                  {{"x", kBase, kBaseSize}}},
        ParseCase{"SameStyleMerges", "a<color=#2B2D42>b</color>c", {{"abc", kBase, kBaseSize}}},
        ParseCase{"NewlinesKept",
                  "one\n<size=8>two</size>",
                  {{"one\n", kBase, kBaseSize}, {"two", kBase, 8}}}),
    [](const ::testing::TestParamInfo<ParseCase>& p) { return std::string(p.param.name); });

TEST(RichText, StripKeepsOnlyText) {
  // Stripping follows the same rule as parsing: valid tags disappear, and an unknown one such as
  // <b> stays because it is text.
  EXPECT_EQ(StripRichText("<size=40><color=#FF0000>3</color></size> stars <b>"), "3 stars <b>");
}

TEST(RichText, HexColour) {
  Color c;
  ASSERT_TRUE(ParseHexColor("#2B2D42", c));
  EXPECT_EQ(c, Color::Hex(0x2B2D42));
  // Eight digits carry alpha in the last pair: 80 in hex is 128, so alpha is 128/255.
  ASSERT_TRUE(ParseHexColor("#FFC30080", c));
  EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
  Color untouched = Color::Red();
  // Only six or eight digits after the hash are valid, so 5, 7 and 9 fail, as do a missing hash
  // and a digit that is not hex. A failed call must leave the output colour as it was.
  for (const char* bad : {"", "#", "2B2D42", "#2B2D4", "#2B2D42F", "#2B2D42FFF", "#2B2D4Z"}) {
    Color out = untouched;
    EXPECT_FALSE(ParseHexColor(bad, out)) << bad;
    EXPECT_EQ(out, untouched) << bad;
  }
}

TEST(Utf8, RoundTripsAcrossLengths) {
  // The code points take one, two, three and four bytes, and the last one is zero, which must
  // survive as an ordinary character and not end the string.
  for (char32_t cp : {U'A', U'\u00E9', U'\u4F60', U'\U0001F525', U'\u0000'}) {
    std::string s;
    AppendUtf8(s, cp);
    size_t i = 0;
    EXPECT_EQ(DecodeUtf8(s, i), cp);
    EXPECT_EQ(i, s.size());
  }
}

TEST(Utf8, MalformedBytesBecomeReplacementAndAdvance) {
  struct Case {
    std::string bytes;
    size_t consumed;
  };
  // Every bad sequence uses up exactly one byte, so decoding moves forward and picks up again at
  // the next one. In the last case the bracket after the broken lead byte is left to be read as
  // itself. ED A0 80 would encode a surrogate, which UTF-8 does not allow.
  for (const Case& c :
       {Case{"\xFF", 1}, Case{"\xC3", 1}, Case{"\xE4\xBD", 1},
        Case{"\xC0\x80", 1} /* overlong NUL */, Case{"\xED\xA0\x80", 1}, Case{"\xC3(", 1}}) {
    size_t i = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, i), U'\uFFFD');
    EXPECT_EQ(i, c.consumed);
  }
}

TEST(TextField, BackspaceRemovesWholeCodePoint) {
  std::string text = "a\xC3\xA9\xE4\xBD\xA0";  // a, é, 你
  // The characters take 1, 2 and 3 bytes, so the length goes 6, 3, 1, 0. Removing single bytes
  // would leave a broken sequence at the end.
  EraseLastCodePoint(text);
  EXPECT_EQ(text, "a\xC3\xA9");
  EraseLastCodePoint(text);
  EXPECT_EQ(text, "a");
  EraseLastCodePoint(text);
  EXPECT_EQ(text, "");
  EraseLastCodePoint(text);  // nothing left: no crash
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace tellomi
