/*
 * Runs the static helpers of VTools on fixed inputs and compares exact results: text formatting,
 * language lookup, URI escaping, bundle paths, hashing, list copying and layers. Where a helper
 * reports bad input through the log, a LogCapture alive during the call supplies the messages to
 * compare. The language tests read from a text source that is static state of VTools, so their
 * fixture installs callbacks into itself before each test and takes them out afterwards. The
 * remaining tests share no fixture and build what they need locally.
 */
#include <gtest/gtest.h>

#include <array>
#include <list>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "framework/core/VTools.h"

using namespace framework;
using engine::LogCapture;
using engine::LogLevel;
using engine::SystemLanguage;

namespace {

// Bad placeholders stay in the output as written and each costs one warning, so both the text and
// the count are compared. With one argument, "{0}{1}{2}" becomes "x{1}{2}": the two indexes out of
// range give 2 warnings.
TEST(VToolsFormatTest, Placeholders) {
    struct Case {
        const char* text;
        VTools::Args args;
        const char* expected;
        int warnings;
    };
    const Case cases[] = {
        {"{0} coins", {"200"}, "200 coins", 0},
        {"{0}+{0}={1}", {"2", "4"}, "2+2=4", 0},          // repeated
        {"{1} before {0}", {"a", "b"}, "b before a", 0},  // out of order
        {"only {1}", {"unused", "b"}, "only b", 0},       // an argument never used
        {"{0} and {2}", {"a", "b"}, "a and {2}", 1},      // out of range
        {"{0}{1}{2}", {"x"}, "x{1}{2}", 2},
        {"{{0}} is {0}", {"v"}, "{0} is v", 0},    // escaped braces
        {"open {0", {"v"}, "open {0", 1},          // unclosed
        {"{x} {} {-1}", {"v"}, "{x} {} {-1}", 3},  // not an index
        {"lone } brace", {"v"}, "lone } brace", 1},
        {"no placeholders", {"v"}, "no placeholders", 0},
        {"{0}", {"{1}"}, "{1}", 0},  // arguments are not re-read
        {"中文{0}文本", {"一"}, "中文一文本", 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        // A new capture per row starts the count at zero, so warnings from one row cannot add to
        // the next.
        LogCapture log;
        EXPECT_EQ(VTools::Format(tc.text, tc.args), tc.expected);
        EXPECT_EQ(log.Count(LogLevel::Warning), tc.warnings);
    }
}

TEST(VToolsFormatTest, ArgumentsOfOtherTypes) {
    // Arguments are turned into text before they are placed: 1.5f must print without trailing
    // zeros, and a bool prints as "True" with a capital letter.
    EXPECT_EQ(VTools::FormatWith("{0}/{1} {2} {3}", 3, 10L, 1.5f, std::string("s")), "3/10 1.5 s");
    EXPECT_EQ(VTools::FormatWith("{0} {1}", 0.1, true), "0.1 True");
}

class VToolsLanguageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both callbacks capture this fixture, so the source must be replaced before the fixture
        // dies; TearDown does that with an empty one.
        VTools::SetLanguageTextSource({
            [this] { return current; },
            [this](int key, SystemLanguage language) {
                // Recorded before the key is checked, so failed lookups are listed too.
                asked.emplace_back(key, language);
                if (key != 1001) return std::string();
                // Every language other than English gets the Chinese text, so the text alone
                // cannot show which Chinese variant was asked for; the asked list can.
                return std::string(language == SystemLanguage::English ? "Get {0} coins" : "获得{0}金币");
            },
        });
    }
    void TearDown() override { VTools::SetLanguageTextSource({}); }

    SystemLanguage current = SystemLanguage::English;
    std::vector<std::pair<int, SystemLanguage>> asked;
};

TEST_F(VToolsLanguageTest, CurrentLanguageAndFormatting) {
    EXPECT_EQ(VTools::GetLanguageText(1001), "Get {0} coins");  // no arguments: unchanged
    EXPECT_EQ(VTools::GetLanguageText(1001, {"50"}), "Get 50 coins");
    current = SystemLanguage::Chinese;
    EXPECT_EQ(VTools::GetLanguageText(1001, {"50"}), "获得50金币");
    // The source's empty string for an unknown key comes back as it is, with no fallback text.
    EXPECT_EQ(VTools::GetLanguageText(404), "");
}

TEST_F(VToolsLanguageTest, ExplicitLanguage) {
    current = SystemLanguage::Chinese;
    EXPECT_EQ(VTools::GetLanguageText(1001, SystemLanguage::English, {"7"}), "Get 7 coins");
    EXPECT_EQ(VTools::GetLanguageText(1001, SystemLanguage::Unknown, {"7"}), "获得7金币");  // means current
    // The returned text is ignored here; what matters is the language that reached the source
    // callback.
    VTools::GetLanguageText(1001, SystemLanguage::ChineseSimplified);
    // Calling back() on an empty vector is undefined, so the test stops here if the source was
    // never asked.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().second, SystemLanguage::Chinese);  // read from the Chinese column
}

TEST(VToolsLanguageNoTableTest, EmptyBeforeTheTextTableExists) {
    VTools::SetLanguageTextSource({});
    EXPECT_EQ(VTools::GetLanguageText(1001, {"x"}), "");
}

TEST(VToolsUriTest, EscapesEverythingButUnreserved) {
    struct Case {
        const char* text;
        const char* keep;
        const char* expected;
    };
    const Case cases[] = {
        {"AZaz09-._~", "", "AZaz09-._~"},
        {"a b", "", "a%20b"},
        {"&=?#/:@%+", "", "%26%3D%3F%23%2F%3A%40%25%2B"},
        {"{}[]|\\^`\"<>'!*()$,;", "", "%7B%7D%5B%5D%7C%5C%5E%60%22%3C%3E%27%21%2A%28%29%24%2C%3B"},
        {"中文", "", "%E4%B8%AD%E6%96%87"},
        {"a@b.com", "@", "a@b.com"},
        {"line\nbreak\t", "", "line%0Abreak%09"},
        {"", "", ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.text);
        // Escaping works on UTF-8 bytes, not characters: "中" is three bytes and becomes
        // "%E4%B8%AD".
        EXPECT_EQ(VTools::EscapeUri(tc.text, tc.keep), tc.expected);
    }
}

TEST(VToolsUriTest, MailLinkKeepsEachPartWhole) {
    // The "&" inside the body becomes "%26", leaving the one raw "&" to separate subject from
    // body. The "?" and the line break are escaped for the same reason, while the "@" of the
    // address stays readable.
    EXPECT_EQ(
        VTools::GetEmailUri("help@example.com", "Bug report", "Level 3 & 4?\n谢谢"),
        "mailto:help@example.com?subject=Bug%20report&body=Level%203%20%26%204%3F%0A%E8%B0%A2%E8%B0%A2");
}

TEST(VToolsPathTest, ShortPaths) {
    LogCapture log;
    EXPECT_EQ(VTools::GetProjectTypeByShortPath("bundle_resources/ui/panel"), EProject::Resources);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // A path without a known prefix yields EProject::Min together with a logged error, so callers
    // must treat Min as "not found".
    EXPECT_EQ(VTools::GetProjectTypeByShortPath("ui/panel"), EProject::Min);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "资源地址无效,无法识别资源来源于哪个工程,path:ui/panel"));

    EXPECT_EQ(VTools::GetAssetPathPrefix(EProject::Resources), "bundle_resources");
    log.Clear();
    EXPECT_EQ(VTools::GetAssetPathPrefix(EProject::Max), "未定义的工程类型!");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "未知的工程类型，无法获取资源前缀……"));

    // Each "bundle_resources/" is cut out wherever it stands, not just at the front. In the last
    // row the cut joins "bundle_" and "resources/x" into a new prefix, which stays because the
    // result is not searched again.
    const std::pair<const char*, const char*> bundles[] = {
        {"bundle_resources/ui/panel", "ui/panel"},
        {"ui/panel", "ui/panel"},
        {"a/bundle_resources/b/bundle_resources/c", "a/b/c"},
        {"bundle_bundle_resources/resources/x", "bundle_resources/x"},  // one pass only
    };
    for (const auto& [path, name] : bundles) EXPECT_EQ(VTools::GetBundleNameByShortPath(path), name) << path;
}

TEST(VToolsTest, Md5NameOfTheCloudSave) {
    // The digest is written as 32 upper-case hex digits; a change of case would change every name
    // built from it.
    EXPECT_EQ(VTools::CalculateMD5Hash("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(VTools::CalculateMD5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(VToolsTest, ToDynListCopiesInOrder) {
    std::list<int> source{3, 1, 2};
    std::vector<int> copy = VTools::ToDynList(source);
    EXPECT_EQ(copy, (std::vector<int>{3, 1, 2}));
    // Growing the source afterwards must leave the copy at three elements.
    source.push_back(9);
    EXPECT_EQ(copy.size(), 3u);
}

TEST(VToolsTest, ColouredDebugLog) {
    LogCapture log;
    MyTools::Easy2SeeLogWhatYouWant2See("dead line");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "<color=yellow>dead line</color>"));
}

TEST(VToolsTest, SetLayerReachesInactiveDescendantsOnlyWithRecurrence) {
    engine::World::Reset();
    auto root = engine::GameObject::Create("root");
    auto child = engine::GameObject::Create("child");
    auto grandchild = engine::GameObject::Create("grandchild");
    child->transform().SetParent(&root->transform());
    grandchild->transform().SetParent(&child->transform());
    // Turning the child off also makes the grandchild inactive in the hierarchy, so a walk that
    // skips inactive objects would fail the checks below.
    child->SetActive(false);

    VTools::SetLayer(root.get(), 5, false);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(child->layer(), 0);

    VTools::SetLayer(root.get(), 8, true);
    EXPECT_EQ(root->layer(), 8);
    EXPECT_EQ(child->layer(), 8);
    EXPECT_EQ(grandchild->layer(), 8);

    VTools::SetLayer(nullptr, 3, true);  // nothing to do
    engine::World::Reset();
}

}  // namespace
