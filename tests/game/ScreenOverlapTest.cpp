// Pieces of the screens that must not cover one another, on three device screens: the panels
// over the in-game bar and the bar's own top row, the shop's remove-ads bar and coin cards, the
// value-pack offer, the level start's preview and the login gift. Every screen checked is also
// written to <build>/screenshots/overlap_<screen>_<size>.png to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Display.h"
#include "engine/render/Texture.h"
#include "engine/ui/Screen.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MRevivePanel.h"
#include "game/store/MDailyGiftPanel.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MShopPanel.h"
#include "tests/game/DeviceScreenFixture.h"

namespace {

using namespace gametest;
using framework::V;

struct Shape {
    int w, h;
    std::string name() const { return std::to_string(w) + "x" + std::to_string(h); }
};
const std::vector<Shape> kShapes = {{540, 960}, {1080, 2340}, {768, 1024}};

engine::RectTransform* RectOf(const engine::Component* c) {
    return c ? c->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}
// The element's box in screen pixels.
engine::Rect Box(const engine::Component* c) {
    engine::RectTransform* rt = RectOf(c);
    EXPECT_TRUE(rt);
    return rt ? rt->ScreenBounds() : engine::Rect{};
}
// Boxes that share more than half a pixel each way.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    const float e = 0.5f;
    return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height &&
           b.y + e < a.y + a.height;
}
std::string Str(const engine::Rect& r) {
    std::ostringstream out;
    out << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
    return out.str();
}
bool Shown(const engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }

class ScreenOverlapTest : public DeviceScreenTest {
  protected:
    void OpenAt(const Shape& s) {
        shape_ = s;
        ASSERT_NO_FATAL_FAILURE(OpenScreen(s.w, s.h));
        Frames(30);
    }
    template <class P>
    std::shared_ptr<P> Open(const framework::ObjectArray& args = {}) {
        ui()->OpenPanel<P>(true, nullptr, args);
        auto panel = ui()->GetPanel<P>();
        EXPECT_TRUE(Until([&] { return panel->isOpened(); })) << P::StaticType()->name;
        Frames(20);
        return panel;
    }
    void Shot(const std::string& screen) {
        engine::Display::RenderFrame();
        const std::filesystem::path file = std::filesystem::path(BOUNCE_BINARY_DIR) / "screenshots" /
                                           ("overlap_" + screen + "_" + shape_.name() + ".png");
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(engine::Display::SaveScreenshot(file.string()));
    }
    void ExpectApart(const std::string& what, const engine::Component* a, const engine::Component* b) {
        const engine::Rect ra = Box(a), rb = Box(b);
        EXPECT_FALSE(Overlap(ra, rb)) << what << ": " << Str(ra) << " and " << Str(rb);
    }
    Shape shape_{};
};

// The pieces of the bar's top row: buttons, the level and coin texts, the score bar and stars.
std::vector<std::pair<std::string, engine::Component*>> TopRow(MGamePanelView* v) {
    return {{"pause", v->pause_button()},
            {"level text", v->sortindex_text()},
            {"coins", RectOf(v->diamond_text())->parentRect()},
            {"shop", v->shop_button()},
            {"subscription", v->vip_button()},
            {"free videos", v->free_button()},
            {"video prop", v->video_button()},
            {"score bar", RectOf(v->progress_image())->parentRect()},
            {"star 1", v->star1_image()},
            {"star 2", v->star2_image()},
            {"star 3", v->star3_image()}};
}

TEST_F(ScreenOverlapTest, TheBarsTopRowAndThePanelsOverItKeepApart) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name());
        ASSERT_NO_FATAL_FAILURE(OpenAt(s));
        auto* v = bar()->view();
        // The video prop as offered when a video is ready.
        v->video_button()->gameObject()->SetActive(true);
        const auto row = TopRow(v);
        for (size_t i = 0; i < row.size(); ++i)
            for (size_t j = i + 1; j < row.size(); ++j) {
                // The stars sit on the score bar by design.
                if (row[i].first == "score bar" && row[j].first.rfind("star", 0) == 0) continue;
                if (row[i].first.rfind("star", 0) == 0 && row[j].first.rfind("star", 0) == 0) continue;
                ExpectApart(row[i].first + " / " + row[j].first, row[i].second, row[j].second);
            }
        Shot("bar");
        // The video prop keeps off the score bar however wide the bar is laid out.
        engine::RectTransform* top = v->toparea_recttransform();
        const engine::Vec2 size = top->sizeDelta();
        for (float width : {440.f, 540.f, 720.f}) {
            SCOPED_TRACE(width);
            top->setSizeDelta({width, size.y});
            for (const char* piece : {"score bar", "star 3"})
                for (const auto& [name, c] : row)
                    if (name == piece)
                        ExpectApart(std::string("video prop / ") + piece, v->video_button(), c);
        }
        top->setSizeDelta(size);

        // The revive panel's own coin box keeps off the bar's top row.
        auto revive = Open<MRevivePanel>({MRevivePanel::ReviveArgs(1, [] {})});
        for (const auto& [name, piece] : row)
            ExpectApart("revive coins / " + name, revive->view()->shop_button(), piece);
        Shot("revive");
        ui()->ClosePanel<MRevivePanel>(true);
        Frames(5);

        // The pause panel's ribbon stays below the bar's top row.
        auto pause = Open<MPausePanel>();
        engine::RectTransform* ribbon = RectOf(pause->view()->title_text())->parentRect();
        for (const auto& [name, piece] : row) ExpectApart("pause ribbon / " + name, ribbon, piece);
        Shot("pause");
        ui()->ClosePanel<MPausePanel>(true);
        Frames(5);
        CloseScreen();
    }
}

// A text fits its box when laid out on one line.
void ExpectFits(const std::string& what, engine::Text* text) {
    ASSERT_TRUE(text);
    EXPECT_LE(text->preferredWidth(), RectOf(text)->rect().width + 0.5f)
        << what << ": \"" << text->text << "\"";
}

TEST_F(ScreenOverlapTest, TheShopsRemoveAdsBarAndCoinCardsKeepTheirTextsApart) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name());
        ASSERT_NO_FATAL_FAILURE(OpenAt(s));
        for (auto [language, tag] : {std::pair{engine::SystemLanguage::ChineseSimplified, "zh"},
                                     std::pair{engine::SystemLanguage::English, "en"}}) {
            SCOPED_TRACE(tag);
            entry()->config().ChangeLanguage(language);
            auto shop = Open<MShopPanel>();
            shop->ShowPage(MShopPanel::Page::Money);
            Frames(20);
            auto* v = shop->view();
            // The bar as a device that asks for ad-removal hints shows it.
            v->removelayout_image()->gameObject()->SetActive(true);
            ExpectFits("remove-ads title", v->removetitle_text());
            ExpectFits("remove-ads amount", v->amount_text());
            ExpectApart("remove-ads title / amount", v->removetitle_text(), v->amount_text());
            ExpectApart("remove-ads title / bar", v->removetitle_text(), v->progressbar_slider());
            ExpectApart("remove-ads amount / bar", v->amount_text(), v->progressbar_slider());

            // Each card's ribbon and bonus badge side by side; every card whole in the list's view.
            const engine::Rect view = Box(v->money_scrollrect());
            int cards = 0;
            for (const auto& [line, items] : shop->moneyScroll()->dictToShowingItem())
                for (const auto& item : items) {
                    auto* card = item->view();
                    if (!Shown(card->bg_button())) continue;
                    ++cards;
                    const std::string name = "card " + card->BPrice_text()->text;
                    if (Shown(card->free_image()) && Shown(card->sale_image()))
                        ExpectApart(name + " ribbon / bonus", card->free_image(), card->sale_image());
                    const engine::Rect price = Box(card->price_button());
                    EXPECT_GE(price.y, view.y - 0.5f) << name << " price above the list's view";
                    EXPECT_LE(price.y + price.height, view.y + view.height + 0.5f)
                        << name << " price cut by the list's bottom";
                }
            EXPECT_GT(cards, 0);
            Shot(std::string("shop_coins_") + tag);
            ui()->ClosePanel<MShopPanel>(true);
            Frames(5);
        }
        CloseScreen();
    }
}

// Screen pixels of the last frame drawn.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    float Luma(int x, int y) const {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.f;
    }
};

TEST_F(ScreenOverlapTest, TheValuePackFillsItsCardAndItsCloseCrossStandsOut) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name());
        ASSERT_NO_FATAL_FAILURE(OpenAt(s));
        auto row = V::SheetData<framework::PromotionSheetData>()->GetRowData(10000, true);
        ASSERT_TRUE(row);
        auto offer = Open<MPromotionPanel>({std::any(row), std::any(false)});
        Shot("value_pack");
        auto* v = offer->view();
        engine::RectTransform* card = RectOf(v->bg_image());
        // Nothing shown in the card is an empty placeholder.
        std::vector<engine::Rect> pieces;
        std::function<void(engine::Transform&)> walk = [&](engine::Transform& t) {
            for (engine::Transform* child : t.children()) {
                engine::Transform& c = *child;
                if (!c.gameObject()->activeSelf()) continue;
                const std::string name = c.gameObject()->name();
                if (auto* text = c.gameObject()->GetComponent<engine::Text>()) {
                    EXPECT_FALSE(text->text.empty()) << name << " shows an empty text";
                    pieces.push_back(Box(text));
                } else if (auto* image = c.gameObject()->GetComponent<engine::Image>()) {
                    EXPECT_TRUE(image->sprite && image->color.a > 0) << name << " shows a clear picture";
                    pieces.push_back(Box(image));
                }
                walk(c);
            }
        };
        walk(card->transform());
        // No band across the card is empty for more than a sixth of its height.
        const engine::Rect area = card->ScreenBounds();
        std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        float reached = area.y, widest = 0;
        for (const auto& r : pieces) {
            widest = std::max(widest, r.y - reached);
            reached = std::max(reached, r.y + r.height);
        }
        widest = std::max(widest, area.y + area.height - reached);
        EXPECT_LE(widest, area.height / 6)
            << "an empty band of " << widest << " px in a card of " << area.height;

        // The close cross is drawn on something darker than itself.
        const std::filesystem::path file = std::filesystem::path(BOUNCE_BINARY_DIR) / "screenshots" /
                                           ("overlap_value_pack_" + s.name() + ".png");
        Pixels shot;
        ASSERT_TRUE(engine::LoadPngPixels(file.string(), shot.w, shot.h, shot.px));
        const engine::Rect cross = Box(v->close_button());
        int light = 0, dark = 0, all = 0;
        for (int y = std::max(0, static_cast<int>(cross.y));
             y < std::min(shot.h, static_cast<int>(cross.y + cross.height)); ++y)
            for (int x = std::max(0, static_cast<int>(cross.x));
                 x < std::min(shot.w, static_cast<int>(cross.x + cross.width)); ++x) {
                const float l = shot.Luma(x, y);
                light += l > 0.8f;
                dark += l < 0.45f;
                ++all;
            }
        ASSERT_GT(all, 0);
        EXPECT_GT(light, all / 20) << "the cross";
        EXPECT_GT(dark, all / 5) << "the ground under the cross";
        ui()->ClosePanel<MPromotionPanel>(true);
        Frames(5);
        CloseScreen();
    }
}

TEST_F(ScreenOverlapTest, TheLevelStartPreviewReachesItsTopRowOnEveryLevelHeight) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name());
        ASSERT_NO_FATAL_FAILURE(OpenAt(s));
        // The level table's grids run from 9 to 18 rows.
        for (int rows = 9; rows <= 18; ++rows) {
            SCOPED_TRACE(rows);
            auto start = Open<MGameStartPanel>({MGameStartPanel::MGameStartPanelArgs(
                2, std::vector<std::vector<int>>(rows, std::vector<int>(9, 1)))});
            if (rows == 10) Shot("level_start");
            auto* v = start->view();
            engine::RectTransform* blocks = RectOf(v->blocks_image());
            engine::RectTransform* content = v->sv_scrollrect()->content();
            ASSERT_TRUE(blocks && content);
            // The top edge of the highest row and the content's top, in canvas units: scrolled to
            // its top, the view shows the whole content.
            const float gridTop = blocks->LocalToCanvas()
                                      .Apply({0, rows * MGameStartPanel::bsize - 2 * MGameStartPanel::bsize})
                                      .y;
            engine::Vec2 corners[4];
            content->GetWorldCorners(corners);
            EXPECT_LE(gridTop, corners[1].y + 0.5f) << "the highest row lies above the preview's content";
            ui()->ClosePanel<MGameStartPanel>(true);
            Frames(5);
        }
        CloseScreen();
    }
}

TEST_F(ScreenOverlapTest, TheLoginGiftCentresALoneClaimAndKeepsItsTicksOffTheAmounts) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name());
        ASSERT_NO_FATAL_FAILURE(OpenAt(s));
        archive()->DailyLoginTrack(3);
        archive()->DailyGiftTrack(1);
        auto gift = Open<MDailyGiftPanel>();
        Shot("login_gift");
        auto* v = gift->view();
        // No video here: Claim stands alone, in the middle of the panel.
        ASSERT_FALSE(Shown(v->video_button()));
        const engine::Rect panel = Box(RectOf(v->collect_button())->parentRect());
        const engine::Rect claim = Box(v->collect_button());
        EXPECT_NEAR(claim.x + claim.width / 2, panel.x + panel.width / 2, 1.5f);
        // Days 1 to 3 carry the got mark; its tick keeps off the day and the amount.
        ASSERT_EQ(gift->items().size(), 7u);
        for (int day = 1; day <= 3; ++day) {
            SCOPED_TRACE(day);
            auto* cell = gift->items()[static_cast<size_t>(day - 1)]->view();
            ASSERT_TRUE(Shown(cell->got_animation()));
            engine::Transform* tick = cell->got_animation()->gameObject()->transform().GetChild(0);
            ASSERT_TRUE(tick);
            auto* mark = tick->gameObject()->GetComponent<engine::Image>();
            ExpectApart("tick / amount", mark, cell->num_text());
            ExpectApart("tick / day", mark, cell->day_text());
        }
        ui()->ClosePanel<MDailyGiftPanel>(true);
        Frames(5);
        CloseScreen();
    }
}

}  // namespace
