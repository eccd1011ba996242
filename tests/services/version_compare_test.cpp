/*
 * Checks how dotted version texts are parsed and put in order. Each pair goes through
 * ParseDottedVersion() first, and only the parsed numbers reach CompareVersions(). A separate test
 * fixes which texts the parser turns down.
 */
#include "services/version_compare.h"

#include <gtest/gtest.h>

namespace tellomi {
namespace {

struct VersionCase {
  const char* a;
  const char* b;
  int order;  // sign of CompareVersions(a, b)
};

class VersionCompareTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCompareTest, NumericallyFromTheLeft) {
  const auto a = ParseDottedVersion(GetParam().a);
  const auto b = ParseDottedVersion(GetParam().b);
  // Both texts must parse before they are dereferenced below.
  ASSERT_TRUE(a && b);
  const int got = CompareVersions(*a, *b);
  // Reduces the result to -1, 0 or 1, so only its sign matters and not its size.
  EXPECT_EQ((got > 0) - (got < 0), GetParam().order) << GetParam().a << " vs " << GetParam().b;
}

// When all shared numbers are equal, the longer version is the newer: 1.2 sorts before 1.2.0.
// Leading zeros do not count, so 1.02 equals 1.2.
INSTANTIATE_TEST_SUITE_P(Table, VersionCompareTest,
                         ::testing::Values(VersionCase{"1.0", "1.0", 0},
                                           VersionCase{"1.10", "1.9", 1},
                                           VersionCase{"1.2", "1.2.0", -1},
                                           VersionCase{"1.2.0.1", "1.2.0", 1},
                                           VersionCase{"2.0", "1.99.99.99", 1},
                                           VersionCase{"0.0.1", "0.1", -1},
                                           VersionCase{"1.02", "1.2", 0}));

TEST(DottedVersion, TwoToFourWholeNumbersOnly) {
  // Wrong counts, empty parts, signs, spaces and letters are each refused outright, not trimmed or
  // read in part.
  for (const char* bad : {"", "1", "1.2.3.4.5", "1..2", "1.2a", "-1.2", "1.2.", " 1.2", "v1.2"})
    EXPECT_FALSE(ParseDottedVersion(bad)) << '"' << bad << '"';
  for (const char* good : {"1.2", "0.0.1", "10.20.30.40"}) EXPECT_TRUE(ParseDottedVersion(good)) << good;
}

}  // namespace
}  // namespace tellomi
