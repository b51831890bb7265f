// The art pipeline's packaging: build-step folders pack together with assets/, sources of build
// steps stay out of the package, and the name check fails the build on a missing sprite or file.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AssetTestSupport.h"

using namespace asset_test;

namespace {

// Writes small source trees and scans them with the package builder, comparing the resulting
// bundle names or errors. Files have to be written before the scan, and the second folder stands
// beside the fixture's own source folder as the output of a build step. The last test goes
// further: it builds a real package and runs the art_check program on it as a separate process,
// judging it by exit code and printed text.
class ArtPackageTest : public AssetFixture {
  protected:
    void SetUp() override {
        // The override replaces the base version, so that has to be called by hand, and before
        // root is used.
        AssetFixture::SetUp();
        generated = root / "art_gen";
    }
    std::vector<std::string> BundleNames(const engine::PackageBuilder& b) {
        // Names come in the builder's own order, so tests that expect several compare them without
        // regard to order.
        std::vector<std::string> names;
        for (const auto& bundle : b.bundles()) names.push_back(bundle.name);
        return names;
    }
    fs::path generated;
};

TEST_F(ArtPackageTest, GeneratedFolderPacksAsPartOfTheSourceTree) {
    WritePng(source / "art/Test_Atlas/box.png", 8, 8, 255, 0, 0);
    WritePng(generated / "art/Game_Atlas/dot.png", 4, 4, 0, 255, 0);
    // Four letters are enough here: the scan names and groups the files and does not need a
    // playable sound.
    WriteText(generated / "audio/hit.wav", "RIFF");
    WriteText(source / "tables/a.csv", "key\n1\n");
    engine::PackageBuilder b;
    ASSERT_TRUE(b.Scan(std::vector<fs::path>{source, generated}));
    // The folder a file came from does not show in its name. An atlas folder becomes one
    // lower-case .spriteatlas, a table moves to vxlsxassets as .asset, and the sound keeps its
    // path under assets/.
    EXPECT_THAT(BundleNames(b), ::testing::UnorderedElementsAre(
                                    "assets/art/test_atlas.spriteatlas", "assets/art/game_atlas.spriteatlas",
                                    "assets/audio/hit.wav", "assets/vxlsxassets/a.asset"));
}

TEST_F(ArtPackageTest, SamePathInTwoFoldersIsAnError) {
    WritePng(source / "art/Game_Atlas/dot.png", 4, 4, 0, 255, 0);
    // The path below each folder is the same, so both files would claim the same place in the
    // package.
    WritePng(generated / "art/Game_Atlas/dot.png", 4, 4, 0, 255, 0);
    engine::PackageBuilder b;
    EXPECT_FALSE(b.Scan(std::vector<fs::path>{source, generated}));
    ASSERT_EQ(b.errors().size(), 1u);
    EXPECT_NE(b.errors()[0].find("used twice"), std::string::npos) << b.errors()[0];
    // After an error no bundles are left, not even for files that had no conflict.
    EXPECT_TRUE(b.bundles().empty());
}

TEST_F(ArtPackageTest, MissingSourceFolderIsAnError) {
    engine::PackageBuilder b;
    // The first folder is a proper one, so the single error has to come from the second, and it
    // must name that folder.
    EXPECT_FALSE(b.Scan(std::vector<fs::path>{source, root / "absent"}));
    ASSERT_EQ(b.errors().size(), 1u);
    EXPECT_NE(b.errors()[0].find("absent"), std::string::npos);
}

// Sources of build steps (folders named *_src), notes and hidden files are not packed, even
// where they would otherwise be malformed assets.
TEST_F(ArtPackageTest, BuildStepSourcesNotesAndHiddenFilesStayOut) {
    WriteText(source / "art_src/Game_Atlas/dot.svg", "<svg/>");
    WriteText(source / "art_src/sprites.txt", "Game_Atlas dot\n");
    WriteText(source / "README.md", "# assets\n");
    WriteText(source / "scenes/.draft.json", "not json");
    WriteText(source / "tables/a.csv", "key\n1\n");
    engine::PackageBuilder b;
    ASSERT_TRUE(b.Scan(source)) << (b.errors().empty() ? "" : b.errors()[0]);
    // The table is the one ordinary asset in the tree. It shows that the scan ran and left out
    // just the other four files.
    EXPECT_THAT(BundleNames(b), ::testing::ElementsAre("assets/vxlsxassets/a.asset"));
}

// The name check run on a real package: the list's lines against the packed atlases, table
// columns and bundles.
TEST_F(ArtPackageTest, NameCheckFailsOnEveryMissingName) {
    WritePng(source / "art/Ball_Atlas/red.png", 4, 4, 255, 0, 0);
    WritePng(source / "art/Ball_Atlas/blue.png", 4, 4, 0, 0, 255);
    WriteText(source / "audio/hit.wav", "RIFF");
    // The check reads a finished package, so it has to be built after the sources are written and
    // before the tool runs.
    Build();
    fs::path tables = root / "tables";
    // In row 1, pre_red.prefab without the prefix pre_ and the ending .prefab is the sprite "red".
    // Row 2 has 0 and an empty cell, and since the Skin cases pass, such cells must count as
    // naming nothing.
    WriteText(tables / "Skin.csv",
              "key,resPath,sound\n1,pre_red.prefab,bundle_resources/assets/audio/hit.wav\n2,0,\n");
    // Gives "green", which the atlas lacks, so the same kind of list line fails on this table.
    WriteText(tables / "Bad.csv", "key,resPath\n1,pre_green.prefab\n");
    const fs::path tool = fs::path(BOUNCE_BINARY_DIR) / "tools/art/art_check";
    ASSERT_TRUE(fs::exists(tool)) << "build the art_check target first";

    // One list file and the outcome expected from it. The cases cover plain sprite lines, @sprites
    // lines with an optional prefix and ending, and @bundles lines with an optional prefix.
    struct Case {
        const char* list;
        int exitCode;
        const char* message;  // part of the error output, or "" when it passes
    } cases[] = {
        {"Ball_Atlas red   # a comment\n\nBall_Atlas blue\n", 0, ""},
        {"Ball_Atlas green\n", 1, "atlas Ball_Atlas has no sprite \"green\""},
        {"Game_Atlas red\n", 1, "the package has no atlas Game_Atlas"},
        {"Ball_Atlas\n", 1, "expected \"<Atlas> <sprite>\""},
        {"@sprites Skin.resPath Ball_Atlas pre_ .prefab\n", 0, ""},
        {"@sprites Bad.resPath Ball_Atlas pre_ .prefab\n", 1, "has no sprite \"green\""},
        {"@sprites Skin.missing Ball_Atlas\n", 1, "table Skin has no column missing"},
        {"@sprites Nope.resPath Ball_Atlas\n", 1, "no table Nope"},
        {"@bundles Skin.sound bundle_resources/\n", 0, ""},
        {"@bundles Skin.resPath\n", 1, "the package has no bundle pre_red.prefab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        WriteText(root / "list.txt", c.list);
        fs::path out = root / "check.out";
        // Leak detection is turned off for the tool, so that under AddressSanitizer a leak report
        // cannot change its exit code. The quotes keep paths with spaces whole, and 2>&1 stands
        // after the file redirection so that errors land in the file too.
        std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + tool.string() + "' '" +
                          (root / "list.txt").string() + "' '" + tables.string() + "' '" + package.string() +
                          "' > '" + out.string() + "' 2>&1";
        int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so it is unpacked here. A tool the
        // shell cannot find gives 127, which differs from the 1 of a failed check.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << ReadBytes(out);
        if (*c.message) {
            EXPECT_NE(ReadBytes(out).find(c.message), std::string::npos) << ReadBytes(out);
        }
    }
}

}  // namespace
