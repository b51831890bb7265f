/*
 * Pays out the coins of the current login day, once through the collect button and once more after
 * a rewarded video. Open loads the table rows, builds the day cells at the places DoStart read
 * from the template, and refreshes the buttons. The archive holds the login day and one track for
 * each of the two rewards; cells and buttons draw themselves from it. Both payouts credit the
 * coins and then set their track to 1, which blocks a second payout.
 */
#include "game/store/MDailyGiftPanel.h"

#include <algorithm>

#include "bridges/AdjustRecord.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MVideoRewardPanels.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

namespace {

// The spelling is the lookup key for both the preload and the sprites, so it must match the asset.
constexpr const char* OTHER_UI_ATLAS = "OhterUI_Atlas";
constexpr const char* TABLE_NAME = "LoginFreeGiftSheetData";
constexpr int BIG_REWARD = 50;
const engine::Vec2 WIDE_CELL{240, 100};
const engine::Vec2 CELL{100, 100};
const engine::Vec2 POOLED_CELL{120, 130};
const engine::Color OFF_TINT = engine::Color::FromRgba8(120, 120, 120);
const engine::Color VIDEO_TINT = engine::Color::FromRgba8(37, 182, 197);
const engine::Color COLLECT_TINT = engine::Color::FromRgba8(29, 184, 132);

// May be null, so callers test the result before they use it.
std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

engine::RectTransform* RectOf(engine::Component* widget) {
    return widget ? widget->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

// Colours the image on the button's own object; a button without one is left as it is.
void Tint(engine::Button* button, engine::Color colour) {
    if (!button) return;
    if (auto* image = button->gameObject()->GetComponent<engine::Image>()) image->color = colour;
}

}  // namespace

// --- day cell -----------------------------------------------------------------------------------

MDailyItemComp::MDailyItemComp(engine::Transform* parent, float x, float y, int number, int day)
    : VPoolUIComponent(PREFAB_NAME, parent), _day(day) {
    // The view has to be set before the two updates at the end, since both do nothing without it.
    MV = engine::Ref<MDayCompView>(GetView<MDayCompView>());
    _args = GetDiamondPic(number, day);
    if (engine::RectTransform* rect = recttransform()) {
        rect->setAnchoredPosition({x, y});
        rect->setSizeDelta(day == MDailyGiftPanel::DAYS ? WIDE_CELL : CELL);
    }
    if (MV) {
        if (engine::Image* pic = MV->pic_image()) pic->sprite = _args.sprite;
        SetText(MV->num_text(), framework::VTools::Prefixed("x", number));
    }
    UpdateDayText();
    // No effect here: a day that was already taken shows its mark at once, without playing the
    // animation.
    UpdateState(false);
}

void MDailyItemComp::UpdateDayText() {
    if (MV) SetText(MV->day_text(), VTools::GetLanguageText(114002, {std::to_string(_day)}));
}

const char* MDailyItemComp::DiamondPicName(int num, int day) {
    if (day == MDailyGiftPanel::DAYS) return "daily_7";
    // The comparison is strict, so a reward of exactly 50 still gets "daily_2" and 51 gets
    // "daily_4".
    return num > BIG_REWARD ? "daily_4" : "daily_2";
}

MDailyItemComp::DailyCompArgs MDailyItemComp::GetDiamondPic(int num, int day) {
    return DailyCompArgs{store::Sprite(OTHER_UI_ATLAS, DiamondPicName(num, day)), CELL};
}

// Days before the login day carry the mark whether or not they were collected, and later days
// never do. The login day itself depends on the gift track. With t = 3, days 1 and 2 are marked,
// day 3 only once its track is 1, and days 4 to 7 are not.
void MDailyItemComp::UpdateState(bool isShowEffect) {
    if (!MV || !MV->got_animation()) return;
    auto archive = Archive();
    const int t = archive ? archive->DailyLoginTrack() : 0;
    bool shown = _day < t;
    const bool today = _day == t;
    // The archive needs no null test here: without one t is 0, and the panel numbers its cells
    // from 1, so no cell counts as today.
    if (today) shown = archive->DailyGiftTrack() == 1;
    SetActive(MV->got_animation(), shown);
    if (today && shown && isShowEffect) MV->got_animation()->Play("got");
}

bool MDailyItemComp::GotShown() const { return MV && store::IsActive(MV->got_animation()); }

void MDailyItemComp::DoDestroy() {
    // Makes a second call harmless. The size and the mark are put back before the base class takes
    // over, so a later user of the pooled object does not inherit this day's look.
    if (isDestroyed()) return;
    if (engine::RectTransform* rect = recttransform()) rect->setSizeDelta(POOLED_CELL);
    if (MV) SetActive(MV->got_animation(), false);
    VPoolUIComponent::DoDestroy();
}

// --- panel --------------------------------------------------------------------------------------

void MDailyGiftPanel::RegisterComponents() {
    VUIView::RegisterViewType<MDailyPanelView>("MDailyPanelView");
    VUIView::RegisterViewType<MDayCompView>("MDayCompView");
}

MDailyGiftPanel::MDailyGiftPanel() : MPanel("dailyGift_panel", MPanelType::Middle) { RegisterComponents(); }

std::vector<std::string> MDailyGiftPanel::PreLoadComponents(const ObjectArray& args) {
    std::vector<std::string> list = MPanel::PreLoadComponents(args);
    // Open creates the cells directly in InitItemList, so their prefab has to be loaded along with
    // the panel.
    list.push_back(VUIModule::UIAssetShortPath(MDailyItemComp::PREFAB_NAME, EUIAsset::Component));
    return list;
}

std::vector<std::string> MDailyGiftPanel::PreLoadUGUIAtlas(const ObjectArray&) { return {OTHER_UI_ATLAS}; }

void MDailyGiftPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MDailyPanelView>(GetView<MDailyPanelView>());
    if (!MV) return;
    if (engine::Button* collect = MV->collect_button())
        _collectImage = engine::Ref<engine::Image>(collect->gameObject()->GetComponent<engine::Image>());
    // The template marks the seven places of the cells.
    _itemPositions.clear();
    if (engine::RectTransform* items = MV->items_recttransform()) {
        for (int day = 1; day <= DAYS; ++day) {
            engine::Transform* slot = items->gameObject()->transform().Find("day" + std::to_string(day));
            auto* rect = slot ? slot->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
            // Stops at the first missing place instead of skipping it, which keeps index i tied to
            // day i + 1. If day3 is absent, only days 1 and 2 get a place.
            if (!rect) break;
            _itemPositions.push_back(rect->anchoredPosition());
        }
    }
    if (_itemPositions.size() < DAYS)
        engine::Log::Error("dailyGift_panel lacks the places of the seven days");
    // Both places are read before UpdateButtonState first moves the collect button; read later,
    // they could already be the shifted ones.
    if (engine::RectTransform* collect = RectOf(MV->collect_button()))
        _collectPosition = collect->anchoredPosition();
    if (engine::RectTransform* video = RectOf(MV->video_button())) _videoPosition = video->anchoredPosition();
    store::Bind(MV->close_button(), this, &MDailyGiftPanel::OnClose);
    store::Bind(MV->collect_button(), this, &MDailyGiftPanel::OnCollect);
    store::Bind(MV->video_button(), this, &MDailyGiftPanel::OnWatchAds);
    store::Bind(MV->qxtask_button(), this, &MDailyGiftPanel::OnShowTaskListOffer);
}

void MDailyGiftPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 114001);
    SetLanguageText(MV->collect_text(), 114003);
    SetLanguageText(MV->adreward_text(), 114005);
    SetLanguageText(MV->qxtask_text(), 114006);
    for (const auto& item : _itemList) item->UpdateDayText();
}

void MDailyGiftPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // The rows are loaded once and kept for later openings. Sorting by key matters because
    // RowOfDay and InitItemList pick a row by its position, not by its key.
    if (_rowList.empty()) {
        if (auto sheet = V::SheetData<LoginFreeGiftSheetData>()) _rowList = sheet->rows();
        std::sort(_rowList.begin(), _rowList.end(),
                  [](const auto& a, const auto& b) { return a->key < b->key; });
        if (_rowList.size() < DAYS)
            engine::Log::Error(std::string(TABLE_NAME) + " has " + std::to_string(_rowList.size()) +
                               " rows; the login gift needs 7");
    }
    if (_itemList.empty()) InitItemList();
    // The order counts: UpdateVideoBtnState shows the video button from the track alone, and
    // UpdateButtonState then hides it again if no video is ready.
    UpdateVideoBtnState();
    UpdateCollectBtnState();
    UpdateButtonState();
}

void MDailyGiftPanel::InitItemList() {
    if (!MV || !MV->items_recttransform()) return;
    engine::Transform* parent = &MV->items_recttransform()->gameObject()->transform();
    // The shortest of the three limits wins: seven rows with five places give five cells, so
    // neither list is read past its end.
    const size_t count = std::min({_rowList.size(), _itemPositions.size(), static_cast<size_t>(DAYS)});
    for (size_t i = 0; i < count; ++i)
        _itemList.push_back(std::make_shared<MDailyItemComp>(parent, _itemPositions[i].x, _itemPositions[i].y,
                                                             _rowList[i]->reward, static_cast<int>(i) + 1));
}

std::shared_ptr<LoginFreeGiftRowData> MDailyGiftPanel::RowOfDay(int t) const {
    const size_t rows = std::min(_rowList.size(), static_cast<size_t>(DAYS));
    // The range is checked before the subtraction, so day 0 cannot wrap to a huge index. With
    // seven rows, day 7 reads index 6 and day 8 logs the error. Rows beyond the seventh are never
    // used.
    if (t >= 1 && static_cast<size_t>(t) <= rows) return _rowList[static_cast<size_t>(t) - 1];
    engine::Log::Error(std::string(TABLE_NAME) + " has no row for login day " + std::to_string(t) +
                       "; nothing granted");
    return nullptr;
}

void MDailyGiftPanel::UpdateVideoBtnState() {
    auto archive = Archive();
    if (!MV || !archive) return;
    engine::Button* video = MV->video_button();
    const int taken = archive->DailyGiftAdTrack();
    // Track 0 offers the video and track 1 leaves the button visible but grey. Another value
    // leaves both buttons as they were.
    if (video && (taken == 0 || taken == 1)) {
        SetActive(video, true);
        video->setInteractable(taken == 0);
        Tint(video, taken == 0 ? VIDEO_TINT : OFF_TINT);
        SetLanguageText(MV->adreward_text(), taken == 0 ? 114005 : 114004);
        SetActive(MV->qxtask_button(), false);
    }
}

void MDailyGiftPanel::UpdateCollectBtnState() {
    auto archive = Archive();
    if (!MV || !archive || !MV->collect_button()) return;
    const bool open = archive->DailyGiftTrack() == 0;
    MV->collect_button()->setInteractable(open);
    SetLanguageText(MV->collect_text(), open ? 114003 : 114004);
    if (_collectImage) _collectImage->color = open ? COLLECT_TINT : OFF_TINT;
}

void MDailyGiftPanel::UpdateButtonState() {
    if (!MV || !MV->video_button()) return;
    SDKManager* sdk = SDKManager::Instance();
    // A missing SDK counts as no video, which hides the button.
    const bool ready = sdk && sdk->HasIncentiveVideo(VIDEO_PLACEMENT);
    SetActive(MV->video_button(), ready);
    MV->video_button()->setInteractable(ready && Archive() && Archive()->DailyGiftAdTrack() == 0);
    // Alone, the collect button takes the middle of the pair's places.
    if (engine::RectTransform* collect = RectOf(MV->collect_button()))
        collect->setAnchoredPosition(ready ? _collectPosition : (_collectPosition + _videoPosition) * 0.5f);
}

// Grants today's reward if the gift track is still 0. A missing row returns before the track is
// set, so the day is not used up without coins.
void MDailyGiftPanel::OnCollect() {
    auto archive = Archive();
    if (!archive) return;
    if (archive->DailyGiftTrack() == 0) {
        const int t = archive->DailyLoginTrack();
        // Login day 0 has no reward to collect.
        if (t == 0) return;
        auto row = RowOfDay(t);
        if (!row) return;
        archive->CreditCoins(row->reward);
        archive->DailyGiftTrack(1);
        // All cells are refreshed, but the animation plays only on the one whose day is the login
        // day.
        for (const auto& item : _itemList) item->UpdateState(true);
    }
    // Outside the test, so a press on a day already taken still brings the button's look up to
    // date.
    UpdateCollectBtnState();
}

void MDailyGiftPanel::OnWatchAds() {
    auto archive = Archive();
    if (!archive || archive->DailyGiftAdTrack() != 0) return;
    // Nothing is granted here; the coins come in WatchAdSuccessed, which is passed along as the
    // callback.
    videoreward::StartRewardedVideo(VIDEO_PLACEMENT, this, &MDailyGiftPanel::WatchAdSuccessed);
}

void MDailyGiftPanel::WatchAdSuccessed() {
    auto archive = Archive();
    // Tested again because the track may have changed between the start of the video and this
    // callback.
    if (!archive || archive->DailyGiftAdTrack() != 0) return;
    if (MV && MV->video_button()) MV->video_button()->setInteractable(false);
    const int t = archive->DailyLoginTrack();
    // Unlike OnCollect, a finished video on login day 0 is paid, with the reward of day 1.
    auto row = RowOfDay(t == 0 ? 1 : t);
    if (!row) return;
    // The tip shows the amount CreditCoins returns, not the figure in the row.
    const int added = archive->CreditCoins(row->reward);
    archive->DailyGiftAdTrack(1);
    if (auto ui = V::UIModule())
        ui->OpenPanel<MGiftTipsPanel>(true, nullptr,
                                      {GiftTipsArgs{EGiftType::Coin, added, VTools::GetLanguageText(110001),
                                                    VTools::GetLanguageText(110002)}});
    // Runs after the track is set to 1, so the button turns grey with the caption of a reward
    // already taken.
    UpdateVideoBtnState();
    AdjustRecord::Instance().FinishedVideoAd();
}

void MDailyGiftPanel::OnClose() {
    store::PlaySound(store::CLICK_SOUND);
    // The level is reported only while MPlayGameTime is 0. Without an archive the report is
    // skipped, and the panel still closes.
    if (auto archive = Archive(); archive && archive->MPlayGameTime() == 0)
        TolvicSDKUtil::TolvicUMSetPlayerLevel(3);
    if (auto ui = V::UIModule()) ui->ClosePanel<MDailyGiftPanel>(true);
}

void MDailyGiftPanel::OnShowTaskListOffer() {
    if (TolvicSDKUtil::HasTaskOffer())
        TolvicSDKUtil::ShowTaskOffer("un_know");
    else
        UpdateVideoBtnState();
    engine::Log::Info("每日登录调用ShowTaskOffer");
}

void MDailyGiftPanel::DoDestroy() {
    // The cells are released before the panel itself. Clearing the list also makes a later Open
    // build new ones.
    for (const auto& item : _itemList) item->DoDestroy();
    _itemList.clear();
    MPanel::DoDestroy();
}
