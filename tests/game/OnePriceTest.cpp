// Every screen that sells a product on its shipped template and tables shows one price for it:
// the price text of each screen, and each bonus text of the value pack, read as the player sees
// them and held against the product table's row of that product (and the promotion row that
// sells it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "framework/ui_data/VUIView.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/store/MGiftShowPanels.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MShopPanel.h"
#include "game/store/MVipPanels.h"
#include "tests/game/ScreenTestSupport.h"

namespace {

using namespace gametest;

// The price in a text ("¥ 1.00", "￥12.00", "¥6", "then ¥6.00 per week") in hundredths of a
// yuan; -1 when it holds none.
int Hundredths(const std::string& text) {
    size_t at = std::string::npos, sign = 0;
    for (const std::string s : {"¥", "￥"})
        if (size_t found = text.find(s); found < at) at = found, sign = s.size();
    if (at == std::string::npos) return -1;
    at = text.find_first_not_of(' ', at + sign);
    const size_t end = text.find_first_not_of("0123456789.", at);
    const std::string number = at == std::string::npos ? "" : text.substr(at, end - at);
    if (number.empty() || number.front() == '.') return -1;
    return static_cast<int>(std::lround(std::stod(number) * 100));
}

// The texts of a panel by the name of the object that carries them.
std::multimap<std::string, std::string> Texts(engine::GameObject* root) {
    std::multimap<std::string, std::string> out;
    if (!root) return out;
    for (engine::Text* t : root->GetComponentsInChildren<engine::Text>(true))
        out.emplace(t->gameObject()->name(), t->text);
    return out;
}

struct Shown {
    std::string where;
    std::string text;
};

class OnePriceTest : public ScreenFixture {
  protected:
    void SetUp() override {
        SetUpScreens({{"assets/vpanels/", "shop_panel"},
                      {"assets/vpanels/", "promotion_panel"},
                      {"assets/vpanels/", "vipfull_panel"},
                      {"assets/vpanels/", "vippop_panel"},
                      {"assets/vpanels/", "superaimbuy_panel"},
                      {"assets/vpanels/", "over_panel"},
                      {"assets/vpanels/", "pause_panel"},
                      {"assets/vpanels/", "gamestart_panel"}});
        AddComponentTemplates({"store_purchase_comp", "item_shop_component", "money_comp"});
        for (const char* table : {"ProductSheetData", "BallSheetData", "PromotionSheetData",
                                  "DeliverySheetData", "PropbtnSheetData"})
            LoadShippedTable(table);
    }
    // Opens the panel, notes each of the named price texts under its product number, closes it.
    template <class P>
    void Read(const char* screen, const std::map<std::string, std::string>& widgetToProduct,
              const framework::ObjectArray& args = {}) {
        auto panel = OpenAndWait<P>(args);
        ASSERT_TRUE(panel);
        const auto texts = Texts(panel->gameobject());
        for (const auto& [widget, product] : widgetToProduct) {
            int found = 0;
            // A view field by its name, else the texts of objects of that name.
            std::multimap<std::string, std::string> candidates;
            auto* view = panel->template GetView<framework::VUIView>();
            if (engine::Text* field = view ? view->template GetField<engine::Text>(widget) : nullptr)
                candidates.emplace(widget, field->text);
            else
                candidates = texts;
            for (auto [it, to] = candidates.equal_range(widget); it != to; ++it) {
                // Objects of one name may carry other texts too (a button's label).
                if (it->second.find("¥") == std::string::npos && it->second.find("￥") == std::string::npos)
                    continue;
                prices_[product].push_back({std::string(screen) + " " + widget, it->second});
                ++found;
            }
            EXPECT_GT(found, 0) << screen << " shows no price in " << widget;
        }
        const bool sellsValuePack = std::any_of(widgetToProduct.begin(), widgetToProduct.end(),
                                                [](const auto& w) { return w.second == "8"; });
        if (auto* view = panel->template GetView<framework::VUIView>(); view && sellsValuePack)
            for (const std::string& widget : bonusWidgets_)
                if (engine::Text* field = view->template GetField<engine::Text>(widget))
                    valueBonus_.push_back({std::string(screen) + " " + widget, field->text});
        if constexpr (std::is_same_v<P, MShopPanel>) ReadCurrencyPage(*panel);
        ui_->ClosePanel<P>(true);
        Steps(5);
    }
    void ReadCurrencyPage(MShopPanel& shop) {
        for (const auto& [line, items] : shop.moneyScroll()->dictToShowingItem())
            for (const auto& item : items)
                if (item->data() && item->data()->productGameType == 1)
                    prices_[item->data()->dravik].push_back(
                        {"shop currency row " + std::to_string(item->data()->key),
                         item->view()->itemprice_text()->text});
    }

    std::map<std::string, std::vector<Shown>> prices_;
    std::vector<Shown> valueBonus_;
    const std::set<std::string> bonusWidgets_ = {"value_scale_text", "onSale_text", "saletip_text"};
};

TEST_F(OnePriceTest, EveryScreenShowsTheProductTablesPriceForWhatItSells) {
    Read<MShopPanel>("shop", {{"superaim_price_text", "7"},
                              {"value_price_text", "8"},
                              {"new_price_text", "9"},
                              {"low_gift_price_text", "10"},
                              {"play_price_text", "11"},
                              {"high_gift_price_text", "12"},
                              {"luxury_price_text", "13"},
                              {"luxury_super_price_text", "14"}});
    auto products = V::SheetData<ProductSheetData>();
    std::map<std::string, std::shared_ptr<ProductRowData>> byProduct;
    for (const auto& row : products->rows())
        if (!row->dravik.empty()) byProduct[row->dravik] = row;
    // Each promotion row shows the price of the product row it sells, and its bonus.
    auto promotions = V::SheetData<PromotionSheetData>();
    for (const auto& offer : promotions->rows()) {
        auto sold = products->GetRowData(offer->pruductID, true);
        ASSERT_TRUE(sold) << "promotion " << offer->key;
        const std::string name = "promotion " + std::to_string(offer->key);
        Read<MPromotionPanel>(name.c_str(), {{"new_text", sold->dravik}}, {offer, false});
        EXPECT_EQ(Hundredths(offer->payPrice), sold->productNMoney) << name;
        auto panel = ui_->GetPanel<MPromotionPanel>();
        if (offer->key != 10000) {  // row 10000 keeps the template's own layout
            EXPECT_EQ(panel->view()->onSale_text()->text, PlusText(offer->saleStr, "%")) << name;
        }
    }
    auto valueOffer = promotions->GetRowData(10000, true);
    ASSERT_TRUE(valueOffer);
    Read<MVipFullPanel>("subscription offer",
                        {{"month2_text", "15"}, {"year2_text", "16"}, {"week2_text", "17"}});
    Read<MVipPopPanel>("subscription pop-up", {{"week2_text", "17"}},
                       {MVipPopPanel::MPopOpenArgs("GameResult")});
    Read<MSuperaimSalePanel>("super-aim sale", {{"Label", "7"}});
    Read<MOverPanel>("level end", {{"supermoney_text", "7"}}, {MOverPanelArgs(100, 2, false, 3)});
    Read<MPausePanel>("pause", {{"supermoney_text", "7"}});
    Read<MGameStartPanel>("level start", {{"superAim_price_text", "7"}},
                          {MGameStartPanel::MGameStartPanelArgs(3, {})});

    ASSERT_GE(prices_.size(), 17u) << "products 1 to 17 are each shown somewhere";
    for (const auto& [product, shown] : prices_) {
        auto row = byProduct[product];
        EXPECT_TRUE(row) << "product " << product << " has no row in the product table";
        if (!row) continue;
        for (const Shown& s : shown)
            EXPECT_EQ(Hundredths(s.text), row->productNMoney)
                << "product " << product << ": " << s.where << " shows \"" << s.text << "\", the table "
                << row->productNMoney << " hundredths";
    }

    // The value pack's bonus: one figure on every screen, in its product row and its promotion row.
    auto valuePack = byProduct["8"];
    ASSERT_TRUE(valuePack);
    const std::string bonus = PlusText(valuePack->productSale, "%");
    EXPECT_EQ(valueOffer->saleStr, valuePack->productSale);
    EXPECT_EQ(valueOffer->pruductID, valuePack->key);
    ASSERT_GE(valueBonus_.size(), 3u);
    for (const Shown& s : valueBonus_) EXPECT_EQ(s.text, bonus) << s.where;
}

}  // namespace
