// The prop help on its shipped templates and tables: one line per prop in key order with its
// icon and description in the language in use; the random prop key.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/runtime/Random.h"
#include "framework/core/VConfig.h"
#include "game/screens/MPropBtnUtil.h"
#include "game/screens/MPropTipsPanel.h"
#include "tests/game/ShippedPanelFixture.h"

namespace {

using namespace gametest;

class PropHelpTest : public ShippedPanelFixture {
  protected:
    void SetUp() override {
        ShippedPanelFixture::SetUp();
        AddPanelTemplates({"proptips_panel"});
        AddComponentTemplates({"derc_prop_comp"});
        LoadShippedTable("TextSheetData");
    }
    // Whether the element's canvas corners lie within the other's.
    static bool Inside(const engine::RectTransform* inner, const engine::RectTransform* outer) {
        engine::Vec2 a[4], b[4];
        inner->GetWorldCorners(a);
        outer->GetWorldCorners(b);
        const float tolerance = 0.5f;
        return a[0].x >= b[0].x - tolerance && a[0].y >= b[0].y - tolerance && a[2].x <= b[2].x + tolerance &&
               a[2].y <= b[2].y + tolerance;
    }
};

TEST_F(PropHelpTest, OneLinePerPropInKeyOrderInTheLanguageInUse) {
    LoadShippedTable("PropbtnSheetData");
    auto rows = V::SheetData<PropbtnSheetData>()->rows();
    ASSERT_EQ(rows.size(), 6u);
    std::map<engine::SystemLanguage, std::string> firstLines;
    for (auto language : {engine::SystemLanguage::Chinese, engine::SystemLanguage::English}) {
        SCOPED_TRACE(std::string(SystemLanguageName(language)));
        VEntry::instance()->config().ChangeLanguage(language);
        auto panel = OpenAndWait<MPropTipsPanel>();
        ASSERT_TRUE(panel && panel->list());
        auto* view = panel->GetView<MPropTipPanelView>();
        EXPECT_EQ(view->title_text()->text, VTools::GetLanguageText(MPropTipsPanel::TITLE_TEXT));
        EXPECT_FALSE(view->title_text()->text.empty());
        // Not endless: every line is built at once, one per row, from the top.
        const auto& lines = panel->list()->dictToShowingItem();
        ASSERT_EQ(lines.size(), rows.size());
        int i = 0;
        float lastY = 1;
        for (const auto& [line, items] : lines) {
            ASSERT_EQ(items.size(), 1u);
            MPropTipCompView* item = items.front()->view();
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->decr_text()->text, VTools::GetLanguageText(rows[i]->picdecr)) << rows[i]->key;
            EXPECT_FALSE(item->decr_text()->text.empty());
            const float y = items.front()->recttransform()->anchoredPosition().y;
            EXPECT_LT(y, lastY);
            lastY = y;
            if (i == 0) firstLines[language] = item->decr_text()->text;
            ++i;
        }
        // Every line shows whole inside the list, and the list and its close button on the screen.
        auto* scroll = view->scroll_scrollrect()->gameObject()->GetComponent<engine::RectTransform>();
        auto* close = view->close_button()->gameObject()->GetComponent<engine::RectTransform>();
        for (const auto& [line, items] : lines)
            EXPECT_TRUE(Inside(items.front()->recttransform(), scroll)) << line;
        EXPECT_TRUE(Inside(scroll, panel->rectTransform()));
        EXPECT_TRUE(Inside(close, panel->rectTransform()));
        // The back key leaves the help open; its close button closes it.
        panel->OnPressBack();
        Frames(2);
        EXPECT_TRUE(panel->isOpened());
        view->close_button()->onClick.Invoke();
        EXPECT_TRUE(StepUntil([&] { return panel->isClosed(); }));
    }
    // Each opening redrew the lines in its language.
    EXPECT_NE(firstLines[engine::SystemLanguage::Chinese], firstLines[engine::SystemLanguage::English]);
}

TEST_F(PropHelpTest, RandomPropKeyIsUniformOverTheTableAndTheFirstPropWithoutOne) {
    EXPECT_EQ(MPropBtnUtil::GetAnRandomPropKey(), MPropBtnUtil::KEYOnChangeBlocks);
    LoadShippedTable("PropbtnSheetData");
    engine::Random::Seed(7);
    std::map<int, int> drawn;
    const int n = 6000;
    for (int i = 0; i < n; ++i) ++drawn[MPropBtnUtil::GetAnRandomPropKey()];
    ASSERT_EQ(drawn.size(), 6u);
    for (const auto& [key, count] : drawn) {
        EXPECT_GE(key, 10001);
        EXPECT_LE(key, 10006);
        EXPECT_NEAR(count, n / 6, n / 6 * 0.15) << key;
    }
}

}  // namespace
