#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/build_info.h"
#include "store/temp_dir.h"

namespace tellomi {
namespace {

namespace fs = std::filesystem;

// One folder with every place the game may look:
//   opt/bin/           an installed binary, opt/share/tellomi/ its assets
//   bare/bin/          a binary whose share/tellomi is there but empty
//   build/asan/        a build tree, src/assets/ its sources
//   build-old/bin/     a folder whose name only starts like the build tree's
//   usr/share/tellomi/ the configured install prefix's copy
//   env/               what TELLOMI_ASSETS names (no project.json: taken as given)
class AssetSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"opt/bin", "bare/bin", "bare/share/tellomi", "build/asan/tests",
                          "build-old/bin", "env", "elsewhere"}) {
      fs::create_directories(Dir(d));
    }
    for (const char* d : {"opt/share/tellomi", "src/assets", "usr/share/tellomi"}) {
      fs::create_directories(Dir(d));
      std::ofstream(Dir(d) + "/project.json") << "{\"format\": \"tellomi-project\"}";
    }
  }
  std::string Dir(const std::string& rel) const { return (tmp_.Path() / rel).string(); }

  test::TempDir tmp_;
};

TEST_F(AssetSearchTest, FirstPlaceHoldingTheAssetsWins) {
  struct Case {
    const char* what;
    const char* override;
    const char* exe;  // "" for no binary folder
    bool installed;   // whether the configured prefix holds a copy
    const char* want;
  };
  const std::vector<Case> cases = {
      {"TELLOMI_ASSETS over everything", "env", "opt/bin/", true, "env"},
      {"beside the binary over the prefix", "", "opt/bin/", true, "opt/share/tellomi"},
      {"an empty share/tellomi is passed over", "", "bare/bin/", true, "usr/share/tellomi"},
      {"a build-tree binary plays the sources", "", "build/asan/tests/", true, "src/assets"},
      {"a look-alike of the build tree is not it", "", "build-old/bin/", true, "usr/share/tellomi"},
      {"an installed binary never reads the sources", "", "elsewhere/", false, "assets"},
      {"no binary folder: the sources", "", "", false, "src/assets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssetSearch s;
    if (*c.override) s.override = Dir(c.override);
    if (*c.exe) s.executableDir = Dir(c.exe);
    s.buildTreeDir = Dir("build/asan");
    s.sourceAssetsDir = Dir("src/assets");
    s.installedDir = c.installed ? Dir("usr/share/tellomi") : Dir("missing/share/tellomi");
    const std::string want = std::string(c.want) == "assets" ? "assets" : Dir(c.want);
    EXPECT_EQ(fs::path(FindAssetsRoot(s)), fs::path(want));
  }
}

TEST(AssetSearchDefaultTest, ThisBuildsBinariesFindTheSourceTree) {
  // Test binaries live in the build tree: whatever is installed on this machine, the sources win.
  AssetSearch s = DefaultAssetSearch();
  s.override.clear();
  EXPECT_EQ(FindAssetsRoot(s), std::string(SourceAssetsDir()));
}

}  // namespace
}  // namespace tellomi
