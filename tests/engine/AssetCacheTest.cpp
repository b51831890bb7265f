/*
 * Tests the on-disk cache for downloaded bundles, which files an entry under its name together
 * with its version hash. SetUp builds a real package and takes from it the three things a download
 * has: the bytes, and the hash and digest that the manifest lists. Put checks the data before
 * storing it, and Read and Load go back to the stored file. The name tests at the end need no
 * package and cover the mapping from URL to bundle name and from bundle name to file.
 */
#include <gtest/gtest.h>

#include "AssetTestSupport.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Prefab.h"
#include "engine/runtime/Digest.h"

using namespace engine;
using namespace asset_test;

namespace {

constexpr const char* kPanel = "assets/ui/home_panel.prefab";

class AssetCacheTest : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        WriteText(source / "ui" / "home_panel.json", R"({"kind": "template", "root": {"name": "Home"}})");
        Build();
        // The built file stands for a download. Hash and digest come from the manifest and not
        // from these bytes, as they would for a client.
        bytes = ReadBytes(BundleFile(kPanel));
        auto m = Open(kManifestBundleName)->LoadAsset<BundleManifest>(kManifestAssetName);
        hash = m->GetAssetBundleHash(kPanel);
        digest = m->GetAssetBundleDigest(kPanel);
    }
    std::string bytes, digest;
    Hash128 hash;
};

}  // namespace

TEST_F(AssetCacheTest, MatchingDownloadIsCachedUnderItsVersionAndLoads) {
    EXPECT_FALSE(BundleCache::IsCached(kPanel, hash));
    std::string error;
    ASSERT_TRUE(BundleCache::Put(kPanel, hash, bytes, digest, &error)) << error;
    EXPECT_TRUE(BundleCache::IsCached(kPanel, hash));
    // Same name, other hash: a miss, so a new version of a bundle is not answered with the old
    // file.
    EXPECT_FALSE(BundleCache::IsCached(kPanel, Hash128(1, 0, 0, 0))) << "another version is another entry";
    EXPECT_TRUE(fs::path(BundleCache::Root()).string().starts_with((root / "data").string()));

    auto bundle = BundleCache::Load(kPanel, hash);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleName(), kPanel);
    EXPECT_TRUE(bundle->LoadAsset<Prefab>("home_panel"));

    EXPECT_TRUE(BundleCache::ClearCache());
    EXPECT_FALSE(BundleCache::IsCached(kPanel, hash));
    EXPECT_FALSE(BundleCache::Load(kPanel, hash));
}

// Put has two checks, the digest and the structure of the bundle, and data must pass both. After a
// refusal IsCached stays false, so bad data does not count as downloaded.
TEST_F(AssetCacheTest, BadDownloadsAreFailedAttemptsNotCachedBundles) {
    struct Case {
        const char* what;
        std::string data;
        std::string expectedDigest;
        Hash128 version;
        const char* error;
    };
    std::string truncated = bytes.substr(0, bytes.size() - 5);
    std::string corrupt = bytes;
    // One byte is changed in the middle and the length stays the same, so this case rests on the
    // digest comparison.
    corrupt[corrupt.size() / 2] ^= 0x55;
    // With no digest given, the structure check alone has to catch the cut file. The HTML page
    // matches its own digest, so there too only the structure check refuses it.
    const Case cases[] = {
        {"truncated, checked against the manifest", truncated, digest, hash, "digest mismatch"},
        {"corrupt, checked against the manifest", corrupt, digest, hash, "digest mismatch"},
        {"truncated manifest bundle (no digest known)", truncated, "", hash, "not a whole bundle"},
        {"not a bundle at all, digest of itself", "<html>error</html>", Md5Hex("<html>error</html>"), hash,
         "not a whole bundle"},
        {"no version", bytes, digest, Hash128{}, "no version hash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(BundleCache::Put(kPanel, c.version, c.data, c.expectedDigest, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(BundleCache::IsCached(kPanel, c.version));
    }
    EXPECT_TRUE(BundleCache::Put(kPanel, hash, bytes, ToLower(digest))) << "digests compare without case";
}

// A file can be damaged after it passed the checks in Put, so Read checks again. It returns
// nothing and also removes the entry, because a bad file left in place would keep IsCached true.
TEST_F(AssetCacheTest, DamagedCacheFileIsDroppedOnRead) {
    ASSERT_TRUE(BundleCache::Put(kPanel, hash, bytes, digest));
    fs::path file;
    // The name on disk is up to the cache, so the test searches for the file. A single Put was
    // made, so there is one file to find.
    for (auto& e : fs::recursive_directory_iterator(BundleCache::Root()))
        if (e.is_regular_file()) file = e.path();
    ASSERT_FALSE(file.empty());
    fs::resize_file(file, bytes.size() / 2);
    EXPECT_FALSE(BundleCache::Read(kPanel, hash));
    EXPECT_FALSE(BundleCache::IsCached(kPanel, hash)) << "the next attempt downloads it again";
}

// The name is what follows the bundle_resources folder, without the query, so "assets/a.png?v=3"
// gives "assets/a.png". Without that folder in the URL, the last path segment is used.
TEST(AssetCacheNames, NameFromUrl) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://cdn.example/game/bundle_resources/assets/ui/home_panel.prefab", "assets/ui/home_panel.prefab"},
        {"file:///opt/game/bundle_resources/bundle_resources", "bundle_resources"},
        {"https://cdn.example/x/bundle_resources/assets/a.png?v=3", "assets/a.png"},
        {"https://cdn.example/x/other.bin", "other.bin"},
    };
    for (auto [url, name] : cases) EXPECT_EQ(BundleCache::NameFromUrl(url), name) << url;
}

TEST(AssetCacheNames, OddNamesStayInsideTheCache) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    Application::setPersistentDataPath((fs::temp_directory_path() / ("bounce_cache_names_" + std::to_string(::getpid()))).string());
    std::string bundle = BundleWriter("x").Serialize();
    Hash128 h(1, 2, 3, 4);
    for (const char* name : {"../../escape", "a/b", "A/b", "..", "with space"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(BundleCache::Put(name, h, bundle, ""));
        EXPECT_TRUE(BundleCache::IsCached(name, h));
    }
    // "a/b" is stored by now. The percent sign must be escaped as well, or this name would land on
    // the same file.
    EXPECT_FALSE(BundleCache::IsCached("a%2Fb", h)) << "escaped names do not collide";
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(BundleCache::Root())) files += e.is_regular_file();
    // Five names give five files below the root. A name that climbed out through ".." or shared a
    // file with another would lower the count.
    EXPECT_EQ(files, 5);
    // The folder goes first, because its path is read from the setting that the next line clears.
    fs::remove_all(Application::persistentDataPath());
    Application::setPersistentDataPath("");
}
