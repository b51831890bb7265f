// The save-error dialog on its shipped template, with the shipped language texts.
#include <filesystem>
#include <string>
#include <vector>

#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Application.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataRegistry.h"
#include "framework/ui_data/VSheetDataText.h"
#include "game/data/MConfig.h"
#include "game/screens/MDataErrorPanel.h"
#include "tests/framework/UIModuleTestSupport.h"
#include "tests/support/SourceFiles.h"

using namespace ui_test;

namespace {

// Runs MDataErrorPanel on the real panel tree and the real text table, with mail links caught in
// mails_ instead of opened. The tests open the panel through Open, read the widgets from View and
// invoke the button listeners directly. Expected strings come from the same language lookup, so
// they follow the table's wording.
class SaveCheckDialogTest : public UiFixture {
  protected:
    void SetUp() override {
        // Set ahead of UiFixture::SetUp, so whatever the base fixture builds through this factory
        // already has the mail address and product name that the mail test expects.
        UiEntry::makeConfig = [] {
            auto config = std::make_unique<MConfig>();
            config->support_mail = "help@bounce.test";
            config->product_name = "bounce";
            return config;
        };
        UiFixture::SetUp();
        texts_ = std::static_pointer_cast<TextSheetData>(VSheetDataRegistry::MakeFromCsv(
            "TextSheetData", testsupport::ReadSourceFile("assets/tables/TextSheetData.csv")));
        ASSERT_TRUE(texts_);
        VSheetDataText::Connect([this] { return texts_; });
        // With exceptions switched off, malformed JSON gives a discarded value, which the next
        // assertion turns into an ordinary test failure.
        auto tree = nlohmann::json::parse(testsupport::ReadSourceFile("assets/vpanels/dataerror_panel.json"),
                                          nullptr, false);
        ASSERT_FALSE(tree.is_discarded());
        assets[VUIModule::UIAssetShortPath("dataerror_panel", EUIAsset::Panel)] =
            engine::Prefab::FromJson(tree["root"]);
        panel_ = Register<MDataErrorPanel>();
        // Returning true reports the link as opened. The recorded strings are what the mail tests
        // inspect.
        TolvicSDKUtil::SetLinkOpener([this](const std::string& link) {
            mails_.push_back(link);
            return true;
        });
    }
    void TearDown() override {
        // The opener is static and captures this fixture, so it has to go before the fixture is
        // destroyed.
        TolvicSDKUtil::SetLinkOpener(nullptr);
        UiEntry::makeConfig = nullptr;
        VTools::SetLanguageTextSource({});
        // A quit request outlives the panel. Clearing it here keeps a test that stopped early from
        // leaving one for the next test.
        engine::Application::ClearQuitRequest();
        UiFixture::TearDown();
    }
    // Opening takes frames, so this pumps them until the panel reports itself open. A failed
    // ASSERT here returns only from Open, not from the calling test.
    void Open(int code) {
        ui->OpenPanel<MDataErrorPanel>(true, nullptr, {MDataErrorPanel::ErrorCode(code)});
        ASSERT_GT(FramesUntil([&] { return panel_->isOpened(); }), 0);
    }
    MDataErrorPanelView* View() const { return panel_->GetView<MDataErrorPanelView>(); }
    std::string Text(int key) const { return VTools::GetLanguageText(key); }

    std::shared_ptr<TextSheetData> texts_;
    std::shared_ptr<MDataErrorPanel> panel_;
    std::vector<std::string> mails_;
};

struct DialogCase {
    int code;
    int message;  // language key, 0 for an empty message
    // Selects both the label of the right button and what a click on it must do.
    bool quits;
};

// One registered panel is reopened for ten codes in a row. That makes the listener count
// meaningful: a handler left over from the first open would give 2 on the second. Codes 30 and 34
// sit just outside the 31 to 33 range and must give an empty message.
TEST_F(SaveCheckDialogTest, TheMessageAndTheRightButtonFollowTheCode) {
    const std::vector<DialogCase> cases = {
        {1, 300004, false}, {6, 300004, false},  {12, 300005, false}, {19, 300005, false},
        {25, 300006, true}, {31, 300007, false}, {32, 300007, false}, {33, 300007, false},
        {30, 0, false},     {34, 0, false},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.code);
        Open(c.code);
        ASSERT_NE(View(), nullptr);
        EXPECT_EQ(View()->title_text()->text, Text(300001));
        EXPECT_EQ(View()->left_text()->text, Text(101004));
        EXPECT_EQ(View()->content_text()->text, c.message ? Text(c.message) : "");
        EXPECT_EQ(View()->right_text()->text, Text(c.quits ? 300003 : 300002));
        EXPECT_EQ(View()->right_button()->onClick.listenerCount(), 1) << "one action after every open";

        View()->right_button()->onClick.Invoke();
        if (c.quits) {
            EXPECT_TRUE(engine::Application::quitRequested());
            // Cleared at once, or the next code that must not quit would see this request. The
            // quitting branch also closes the panel itself, while in the other branch the click
            // alone has to close it.
            engine::Application::ClearQuitRequest();
            ui->ClosePanel<MDataErrorPanel>(true);
        } else {
            EXPECT_FALSE(engine::Application::quitRequested());
        }
        EXPECT_GT(FramesUntil([&] { return panel_->isClosed(); }), 0);
    }
    // Both sides of the comparisons above use the same lookup, so a table without these keys could
    // match empty against empty. This check rules that out for one message.
    EXPECT_FALSE(Text(300004).empty()) << "the texts are in the shipped table";
}

// Undoes %XX escapes.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present, so a cut-off escape at the end is copied as it is. In
        // "a%20b" the digits "20" become a space and i jumps from 1 to 3, leaving "b" for the next
        // pass.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST_F(SaveCheckDialogTest, ContactUsMailsTheCodeToTheConfiguredAddress) {
    Open(12);
    View()->left_button()->onClick.Invoke();
    ASSERT_EQ(mails_.size(), 1u);
    // Subject: product(version ,device ,system); every space reaches the link as %20.
    const std::string subject = "bounce(" + engine::Application::version() + " ," +
                                engine::Application::deviceModel() + " ," +
                                engine::Application::operatingSystem() + ")";
    const std::string prefix = "mailto:help@bounce.test?subject=";
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test. It is an ASSERT because the substr below relies on the prefix length.
    ASSERT_EQ(mails_[0].rfind(prefix, 0), 0u) << mails_[0];
    const auto bodyAt = mails_[0].find("&body=");
    ASSERT_NE(bodyAt, std::string::npos);
    EXPECT_EQ(Unescape(mails_[0].substr(prefix.size(), bodyAt - prefix.size())), subject);
    // A plus sign is a space only in form encoding. A mail link would show it literally.
    EXPECT_EQ(mails_[0].find_first_of(" +"), std::string::npos) << mails_[0];
    // The 6 skips "&body=". The body is compared still escaped, which pins the exact encoding: the
    // apostrophe as %27, line breaks as %0A, parentheses left plain.
    EXPECT_EQ(mails_[0].substr(bodyAt + 6),
              "(Please%20Don%27t%20Delete)DataError%20Commit.%20ErrorCode%3A%2012%20.%0A%0AThanks%20for%"
              "20your%20help!");
}

TEST_F(SaveCheckDialogTest, WithoutASupportAddressNothingOpens) {
    V::GameConfig<MConfig>()->support_mail.clear();
    Open(12);
    // Capturing starts after the dialog is open, so the warning must come from the click.
    engine::LogCapture log;
    View()->left_button()->onClick.Invoke();
    EXPECT_TRUE(mails_.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "support address"));
}

// With an empty parameter list the panel still has to open, log an error naming the parameter and
// show the same right label as the codes that do not quit.
TEST_F(SaveCheckDialogTest, OpeningWithoutACodeStillGivesAClosableDialog) {
    engine::LogCapture log;
    ui->OpenPanel<MDataErrorPanel>(true, nullptr, {});
    ASSERT_GT(FramesUntil([&] { return panel_->isOpened(); }), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ErrorCode"));
    EXPECT_EQ(View()->right_text()->text, Text(300002));
}

}  // namespace
