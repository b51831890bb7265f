/*
 * Holds the table of panel shows and the code that brings one of them up in a running game. Each
 * show pairs a panel's type with an opener, a closure that runs only when the show is wanted. Show
 * clears the screen, runs the opener, then steps frames through the caller's callback until the
 * panel of that type reports itself open and has settled. Openers that need a panel to be up
 * before their next step wait for it in the same way. PrepareSave has to run before the game
 * loads, and Show only after it has loaded.
 */
#include "tools/contact_sheet/PanelCatalogue.h"

#include <memory>

#include "bridges/MContrastPanel.h"
#include "bridges/MPandrelVersonPanel.h"
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/play/GamingScene.h"
#include "game/screens/MChallengePanel.h"
#include "game/screens/MConfirmPanel.h"
#include "game/screens/MDataErrorPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MPropBtnUtil.h"
#include "game/screens/MPropTipsPanel.h"
#include "game/screens/MRevivePanel.h"
#include "game/screens/MTaskPanel.h"
#include "game/screens/MaddBallTipPanel.h"
#include "game/store/MDailyGiftPanel.h"
#include "game/store/MFestivalPanels.h"
#include "game/store/MGiftShowPanels.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MPromotionPanels.h"
#include "game/store/MRatePanels.h"
#include "game/store/MRewardPanels.h"
#include "game/store/MSettingPanels.h"
#include "game/store/MShopPanel.h"
#include "game/store/MSuperaimSalePanel.h"
#include "game/store/MVideoRewardPanels.h"
#include "game/store/MVipPanels.h"

namespace panelsheet {

using framework::ObjectArray;
using framework::V;

namespace {

// Looked up again on each call and never stored, because the catalogue outlives a single launch of
// the game. The openers use the result without a check; Show tests it for null before it runs one.
std::shared_ptr<framework::VUIModule> UI() { return V::UIModule(); }
// The text comes out in the language current at the call, so it has to be asked for when a panel
// opens and not when the table is built.
std::string Text(int key) { return framework::VTools::GetLanguageText(key); }
// Gives null when there is no atlas pool, and the panel then receives a null sprite argument.
std::shared_ptr<engine::Sprite> Sprite(const char* atlas, const char* name) {
    auto pool = V::Pool<framework::VAtlasPool>();
    return pool ? pool->GetSprite(atlas, name) : nullptr;
}

// Makes a show for a panel that needs nothing but an OpenPanel call. The arguments come as a
// function, called at each opening, since they hold texts, sprites and sheet rows that exist only
// in a launched game. Without a function the panel gets an empty argument array.
template <class P>
PanelShow With(std::string name, std::function<ObjectArray()> args = {}) {
    return {std::move(name), P::StaticType(),
            [args](const Frame&) { UI()->OpenPanel<P>(true, nullptr, args ? args() : ObjectArray{}); }};
}

// The panel once open, after at most 300 frames; null when it does not open.
template <class P>
std::shared_ptr<P> Opened(const Frame& frame) {
    // The panel is looked up once, so this must follow the call that opens it: a null result ends
    // the wait at once without running a frame. Frames have to run here because nothing else
    // advances the game while an opener is working.
    auto panel = UI()->GetPanel<P>();
    for (int i = 0; i < 300 && panel && !panel->isOpened(); ++i) frame();
    return panel && panel->isOpened() ? panel : nullptr;
}
// For openers that go on to act on the panel. The result is null when the panel does not open in
// time, so callers test it before use or leave the verdict to Show.
template <class P>
std::shared_ptr<P> OpenAndWait(const Frame& frame) {
    UI()->OpenPanel<P>(true);
    return Opened<P>(frame);
}

// Level 4 started as the level list starts it: its start panel comes up over the bar.
void StartLevel4(const Frame&) {
    // No scene module, or a current scene that is not a GamingScene, leaves scene null and ends
    // the function below.
    auto scenes = V::SceneMudule();
    auto scene = scenes ? framework::LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
    auto levels = MM::MDataAssetModule()->levelInfoDataList();
    // Index 3 is the fourth entry, hence the size test before it. When any of these conditions
    // fails nothing is opened, and Show reports the failure because the panel it looks for never
    // appears.
    if (!scene || levels.size() < 4 || !scene->StartGame(BlockMgrType::stageBlockMgr, levels[3]->key)) return;
    // Only the bar is opened here. The start panel is the one that Show or Opened then waits for.
    UI()->OpenPanel<MGamePanel>(true);
}

// The three shop shows share one panel type and differ only in the page. The page is chosen after
// the shop is open, so that it acts on a panel that is already up.
PanelShow ShopPage(std::string name, MShopPanel::Page page) {
    return {std::move(name), MShopPanel::StaticType(), [page](const Frame& frame) {
                auto shop = OpenAndWait<MShopPanel>(frame);
                if (shop) shop->ShowPage(page);
            }};
}

}  // namespace

// Built on the first call and kept for the whole process, so the closures must not hold anything
// that belongs to one launch. The names have to be unique, as they become file names, and the
// order here is the order of the pictures on the sheet.
const std::vector<PanelShow>& Catalogue() {
    static const std::vector<PanelShow> shows = {
        With<MFirstLoadingPanel>("first_loading"),
        {"home", MHomePanel::StaticType(),
         [](const Frame& frame) {
             // Waiting for home first gives the offer time to appear, so that the close below has
             // something to close. The returned panel is not needed, since Show checks home by its
             // type.
             OpenAndWait<MHomePanel>(frame);
             // Home offers the subscription on its first opening of a run; that has its own show.
             UI()->ClosePanel<MVipFullPanel>(true);
         }},
        With<MGamePanel>("game_bar"),
        With<MPausePanel>("pause"),
        With<MRevivePanel>("revive", [] { return ObjectArray{MRevivePanel::ReviveArgs(1, [] {})}; }),
        With<MOverPanel>("level_end", [] { return ObjectArray{MOverPanelArgs(1600, 2, false, 3)}; }),
        With<MRatePanel>("rate", [] { return ObjectArray{MRatePanel::MRatePanelArgs(nullptr)}; }),
        With<MStarRatePanel>("star_rate"),
        With<MThankPanel>("thank"),
        ShopPage("shop_gift", MShopPanel::Page::Gift),
        ShopPage("shop_skins", MShopPanel::Page::Skin),
        ShopPage("shop_coins", MShopPanel::Page::Money),
        With<MChallengePanel>("level_list"),
        With<MGotFBRewardPanel>("reward_offer",
                                [] {
                                    // The texts and the sprite are fetched inside the function, so
                                    // a launch in another language gets its own wording.
                                    return ObjectArray{RewardPanelArgs(
                                        EGiftType::Coin, 300, Text(110001), Text(110002),
                                        ButtonStyle(Sprite("Game_Atlas", "icon_f"), Text(170003)), nullptr)};
                                }),
        With<MErrorTipPanel>("error_tip", [] { return ObjectArray{ErrorTipArgs(Text(102003), nullptr)}; }),
        With<MGiftTipsPanel>(
            "gift_tips",
            [] {
                return ObjectArray{GiftTipsArgs{EGiftType::Coin, 500, Text(110001), Text(110002)}};
            }),
        With<MDailyGiftPanel>("login_gift"),
        With<MPropTipsPanel>("prop_help"),
        With<MPlayerPanel>("profile"),
        With<MTaskPanel>("tasks"),
        With<MUploadPanel>("upload",
                           [] {
                               return ObjectArray{MUPanelArgs(Sprite("Game_Atlas", "btn_id_b"),
                                                              Sprite("Game_Atlas", "btn_id_a"), Text(116007),
                                                              Text(119003), nullptr)};
                           }),
        With<MContrastPanel>(
            "save_choice",
            [] {
                // An invented cloud record to stand against the local save. The level of 12 is
                // well ahead of the four levels PrepareSave plays, so the two sides of the choice
                // show different figures.
                MContrastData cloud;
                cloud.level = 12;
                cloud.star = 30;
                cloud.skin = 4;
                cloud.diamond = 1500;
                // The cloud record goes first and the local one second. The archive module is
                // dereferenced directly, which requires a launched game.
                return ObjectArray{cloud, MContrastData::FromLocal(*V::ArchiveModule<MArchiveModule>())};
            }),
        With<MWaitingPanel>("waiting"),
        With<MConfirmPanel>("confirm",
                            [] {
                                return ObjectArray{MConfirmArgs(nullptr, nullptr, Text(116017), Text(116018),
                                                                Text(116019), Text(116020))};
                            }),
        With<MPromotionPanel>("promotion",
                              [] {
                                  // The row is looked up by its key at opening time, which needs
                                  // the sheet data to be loaded already.
                                  return ObjectArray{
                                      V::SheetData<framework::PromotionSheetData>()->GetRowData(10001, true),
                                      false};
                              }),
        With<MVipFullPanel>("subscription"),
        With<MVipPopPanel>("subscription_offer",
                           [] { return ObjectArray{MVipPopPanel::MPopOpenArgs("GameResult")}; }),
        With<MSuperAimTipPanel>("superaim_tip",
                                [] {
                                    return ObjectArray{SuperAimTipPanelArgs{Text(102019), Text(102021)}};
                                }),
        With<MVipTipPanel>("subscription_tip"),
        {"level_start", MGameStartPanel::StaticType(), StartLevel4},
        With<MFreegemPanel>("free_coins"),
        With<MAdPrizePanel>("prize_boxes"),
        With<MAdPropPrizePanel>("prop_prize",
                                [] { return ObjectArray{MPropBtnUtil::GetSpriteBySheetKey(10004)}; }),
        With<MSettingpanel>("settings_older"),
        With<MSuperaimSalePanel>("superaim_sale"),
        {"add_ball_tip", MaddBallTipPanel::StaticType(),
         [](const Frame& frame) {
             // The tip is reached through the start panel, so the level is started and that panel
             // awaited first. The show's type is the tip, not the start panel: if the start panel
             // never opens, no tip is asked for and Show returns false.
             StartLevel4(frame);
             if (auto start = Opened<MGameStartPanel>(frame)) start->OpenaddBallTip();
         }},
        With<MNewSettingpanel>("settings"),
        With<MAboutUsPanel>("about"),
        With<MRedemptionPanel>("redemption"),
        With<MDailySharePanel>("daily_share"),
        With<MNewPlayerGiftPanel>("new_player_gift"),
        With<MShowGiftPanel>("show_gift", [] { return ObjectArray{MShowGiftPanelArgs{9}}; }),
        With<MSpecialFestivalRewardPanel>("festival_reward",
                                          [] { return ObjectArray{Sprite("Game_Atlas", "icon_gift")}; }),
        With<MOldToNewPanel>("old_to_new",
                             [] {
                                 // Two records make two separate arguments, one for each old and
                                 // new pair.
                                 return ObjectArray{MOldToNewData(3, 6, 1, 200), MOldToNewData(4, 9, 2, 450)};
                             }),
        With<MDataErrorPanel>("save_error", [] { return ObjectArray{MDataErrorPanel::ErrorCode(12)}; }),
        With<MPandrelVersonPanel>("update_prompt"),
    };
    return shows;
}

// The module object is local and gone on return, so only what its setters store outlasts the call.
// Storage must therefore be open before this runs.
void PrepareSave() {
    auto save = std::make_shared<MArchiveModule>();
    save->GameCoin(450);
    save->UnlockedStageCount(5);
    save->MFirstEntryLevel_01(false);
    // Varies the stars so that the level list shows different ratings: levels 1 to 4 get 2, 3, 1
    // and 2 stars. Four played levels go with the five unlocked above, which leaves the fifth open
    // but unplayed.
    for (int level = 1; level <= 4; ++level) save->SetStageStarsByIndexToJson(level, 1 + level % 3);
}

// Every show starts from a cleared screen, so a panel left by the previous show cannot cover this
// one or pass for it.
bool Show(const PanelShow& show, const Frame& frame) {
    auto ui = UI();
    if (!ui) return false;
    ui->ClosePanel(std::vector<framework::VEntry::Type>{}, true);
    // The first loading panel is closed by a call of its own, after the general one.
    ui->ClosePanel<MFirstLoadingPanel>(true);
    // A few frames let the closing take effect before the opener runs; otherwise a shop page could
    // meet the shop of the show before it.
    for (int i = 0; i < 5; ++i) frame();
    show.open(frame);
    auto panel = ui->GetPanel(show.type);
    // A second allowance of 300 frames, on top of any wait inside the opener. At 60 frames a
    // second that is 5 seconds of game time. A null panel skips the loop and fails on the next
    // line.
    for (int i = 0; i < 300 && panel && !panel->isOpened(); ++i) frame();
    if (!panel || !panel->isOpened()) return false;
    // Opening animations, the level end's stars one after another and count-ups end by then.
    for (int i = 0; i < 100; ++i) frame();
    // Asked again because the panel may have closed itself while the settling frames ran.
    return panel->isOpened();
}

}  // namespace panelsheet
