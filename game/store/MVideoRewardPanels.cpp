/*
 * Runs the reward loop around watched videos. A finished video leads either to the daily prop or
 * to a choice of three boxes, and each of those screens can start the next video. The saved video
 * count ties the steps together: it moves when a reward is granted, not when a video ends, so
 * success handlers compare it while it still leaves out the video just watched. In the box panel a
 * pick credits the coins first, then a chain of tweens and delayed calls shows the result and
 * finally brings back the buttons. Those callbacks hold the panel weakly and do nothing once it is
 * destroyed.
 */
#include "game/store/MVideoRewardPanels.h"

#include "bridges/AdjustRecord.h"
#include "bridges/MFBEvent.h"
#include "bridges/TolvicAndroidSDK.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/anim/Tween.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/MArchiveModule.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MPropBtnUtil.h"
#include "game/store/MVideoRewardUtil.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

namespace {

const engine::Color WATCH_TINT = engine::Color::FromRgba8(76, 177, 144);
const engine::Color OFF_TINT = engine::Color::FromRgba8(120, 120, 120);
const engine::Color MARK_DONE_TINT = engine::Color::FromRgba8(48, 182, 195);
const engine::Color MARK_LATER_TINT = engine::Color::FromRgba8(64, 64, 64);
const engine::Color OPENED_BOX_TINT = engine::Color::FromRgba8(190, 107, 36);
const engine::Color WHITE{1, 1, 1, 1};
// The reward tip sits at y -160 while the row of marks is shown and moves to y -120 when the row
// is hidden.
const engine::Vec2 TIP_WITH_MARKS{-70, -160};
const engine::Vec2 TIP_WITHOUT_MARKS{-70, -120};
// Counts the rewards given before the prop, not the prop video's own number: when the saved count
// is 4, the next finished video is the fifth and gives the prop.
constexpr int PROP_VIDEO_COUNT = 4;
constexpr float SHAKE_ANGLE = 10;
constexpr float SHAKE_SECONDS = 0.1f;
// Four yoyo loops of 0.1 s make a shake of 0.4 s. An even number ends on the starting tilt, which
// is why the rotation is set back to zero afterwards.
constexpr int SHAKE_LOOPS = 4;
constexpr float FLY_SECONDS = 0.5f;
// Counted from the landing of the coins on the picked box, like the decoy delay. The decoys start
// at 0.5 s and change their look at 0.5 + 0.7 = 1.2 s, so the buttons at 2 s come last. Keep that
// order when changing any of these delays.
constexpr float BUTTONS_AFTER_SECONDS = 2;
constexpr float DECOYS_AFTER_SECONDS = 0.5f;
constexpr float LOSER_LOOK_AFTER_SECONDS = 0.7f;
constexpr float NEXT_BOXES_AFTER_SECONDS = 0.5f;

std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

// Without an archive the day reads as one with no videos yet.
int VideoCount() {
    auto archive = Archive();
    return archive ? archive->MADVideoCount() : 0;
}

// Accepts a null component or one without a game object, so callers can pass a view field
// unchecked.
engine::Image* ImageOf(engine::Component* c) {
    return c && c->gameObject() ? c->gameObject()->GetComponent<engine::Image>() : nullptr;
}

// The fifth video of the day: today's prop instead of coins, shown by the prop prize.
void GiveDailyProp() {
    auto archive = Archive();
    if (!archive) return;
    // Read once, so the prop that is granted and the icon that is shown come from the same key.
    const int key = archive->MADDailyPropKey();
    archive->AddPropBtnCount(1, key);
    // Sets the count to 5 outright. The prop takes the place of a box pick, which is where the
    // other videos are counted, so without this line the next video would give the prop again.
    archive->MADVideoCount(PROP_VIDEO_COUNT + 1);
    if (auto ui = V::UIModule())
        ui->OpenPanel<MAdPropPrizePanel>(false, nullptr, {MPropBtnUtil::GetSpriteBySheetKey(key)});
}

// Passes no amount: the panel works out the coins itself when a box is picked.
void OpenPrizeBoxes() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MAdPrizePanel>(false, nullptr, {});
}

}  // namespace

void videoreward::SetWatchState(engine::Button* button, engine::Image* image) {
    // The count holds rewards already given, so the button goes off as soon as it equals the
    // maximum.
    const bool on = VideoCount() < MVideoRewardUtil::MAXVideoCount;
    if (button) button->setInteractable(on);
    if (image) image->color = on ? WATCH_TINT : OFF_TINT;
}

// --- free gems ----------------------------------------------------------------------------------

void MFreegemPanel::RegisterComponents() {
    VUIView::RegisterViewType<MFreegemPanelView>("MFreegemPanelView");
    VUIView::RegisterViewType<MAdPropPrizePanelView>("MAdPropPrizePanelView");
    VUIView::RegisterViewType<MAdPrizePanelView>("MAdPrizePanelView");
    VUIView::RegisterViewType<MPrizeBoxCompView>("MPrizeBoxCompView");
}

MFreegemPanel::MFreegemPanel() : MPanel("freegems_panel", MPanelType::Middle) { RegisterComponents(); }

// DoStart fetches its mark sprites from this atlas by name, so the atlas is listed for loading
// beforehand.
std::vector<std::string> MFreegemPanel::PreLoadUGUIAtlas(const ObjectArray&) { return {store::GAME_ATLAS}; }
std::vector<std::string> MAdPropPrizePanel::PreLoadUGUIAtlas(const ObjectArray&) {
    return {store::GAME_ATLAS};
}
std::vector<std::string> MAdPrizePanel::PreLoadUGUIAtlas(const ObjectArray&) { return {store::GAME_ATLAS}; }

void MFreegemPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MFreegemPanelView>(GetView<MFreegemPanelView>());
    _tapVideo = store::Sprite(store::GAME_ATLAS, "img_arrow_b");
    _tapNormal = store::Sprite(store::GAME_ATLAS, "img_arrow_a");
    if (!MV) return;
    // Index i stands for video i + 1. UpdateRewardUIState relies on the images and the texts being
    // in this same order.
    _tapImageArray = {MV->tap1_image(), MV->tap2_image(), MV->tap3_image(), MV->tap4_image(),
                      MV->tap5_image()};
    _tapTextArray = {MV->tap1_text(), MV->tap2_text(), MV->tap3_text(), MV->tap4_text(), MV->tap5_text()};
    _watchAdImage = engine::Ref<engine::Image>(ImageOf(MV->watch_button()));
    store::Bind(MV->close_button(), this, &MFreegemPanel::OnClose);
    store::Bind(MV->watch_button(), this, &MFreegemPanel::OnWatchAds);
}

void MFreegemPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 140001);
    SetText(MV->rewardtip_text(),
            VTools::GetLanguageText(140002, {std::to_string(MVideoRewardUtil::MAXRewardNum)}));
    SetLanguageText(MV->watch_text(), 140003);
}

void MFreegemPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    UpdateRewardUIState(VideoCount());
}

// Draws the day's progress. With count 2, marks 1 and 2 get the done tint, the third shows the
// video sprite in white without a number, and marks 4 and 5 stay dark. From count 5 on the row is
// hidden.
void MFreegemPanel::UpdateRewardUIState(int count) {
    if (!MV) return;
    videoreward::SetWatchState(MV->watch_button(), _watchAdImage.get());
    // Set before the early return below, so the prop's picture is refreshed even when the marks
    // are hidden.
    if (engine::Image* prop = MV->prop_image())
        if (auto archive = Archive())
            prop->sprite = MPropBtnUtil::GetSpriteBySheetKey(archive->MADDailyPropKey());
    auto* tip = MV->rewardtip_text()
                    ? MV->rewardtip_text()->gameObject()->GetComponent<engine::RectTransform>()
                    : nullptr;
    if (count >= MARKS) {
        SetActive(MV->tapobj_recttransform(), false);
        if (tip) tip->setAnchoredPosition(TIP_WITHOUT_MARKS);
        return;
    }
    SetActive(MV->tapobj_recttransform(), true);
    if (tip) tip->setAnchoredPosition(TIP_WITH_MARKS);
    // A negative count is drawn like zero, with the first mark as the current one.
    const int c = count < 0 ? 0 : count;
    for (int i = 0; i < MARKS; ++i) {
        engine::Image* image = _tapImageArray[static_cast<size_t>(i)];
        engine::Text* number = _tapTextArray[static_cast<size_t>(i)];
        if (image) {
            image->sprite = i == c ? _tapVideo : _tapNormal;
            image->color = i == c ? WHITE : (i < c ? MARK_DONE_TINT : MARK_LATER_TINT);
        }
        SetText(number, i == c ? std::string{} : std::to_string(i + 1));
    }
}

void MFreegemPanel::OnWatchAds() {
    videoreward::StartRewardedVideo(VIDEO_PLACEMENT, this, &MFreegemPanel::WatchAdSuccessed);
}

// Closes this panel before opening the next one, then chooses by the count of rewards already
// given: 3 leads to the boxes for the fourth video, 4 to the prop for the fifth.
void MFreegemPanel::WatchAdSuccessed() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MFreegemPanel>(true);
    if (VideoCount() == PROP_VIDEO_COUNT)
        GiveDailyProp();
    else
        OpenPrizeBoxes();
    // Reported after either branch, since it records the finished video and not the kind of
    // reward.
    AdjustRecord::Instance().FinishedVideoAd();
}

void MFreegemPanel::OnClose() {
    store::PlaySound(store::CLICK_SOUND);
    if (auto ui = V::UIModule()) ui->ClosePanel<MFreegemPanel>(false);
}

// --- prop prize ---------------------------------------------------------------------------------

MAdPropPrizePanel::MAdPropPrizePanel() : MPanel("adpropprize_panel", MPanelType::Middle) {
    // Registers the views itself instead of relying on a free-gems panel having been built
    // earlier.
    MFreegemPanel::RegisterComponents();
}

void MAdPropPrizePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MAdPropPrizePanelView>(GetView<MAdPropPrizePanelView>());
    if (!MV) return;
    _watchAdImage = engine::Ref<engine::Image>(ImageOf(MV->watch_button()));
    store::Bind(MV->close_button(), this, &MAdPropPrizePanel::OnClose);
    store::Bind(MV->watch_button(), this, &MAdPropPrizePanel::OnWatchAds);
}

void MAdPropPrizePanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 140007);
    SetLanguageText(MV->watch_text(), 140006);
}

void MAdPropPrizePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!MV) return;
    // Only the first argument is read, and the cast matches just this exact pointer type. Any
    // other type gives null instead of throwing, and is then handled like a missing icon.
    std::shared_ptr<engine::Sprite> icon;
    if (!args.empty())
        if (const auto* sprite = std::any_cast<std::shared_ptr<engine::Sprite>>(&args.front()))
            icon = *sprite;
    if (!icon) engine::Log::Warning("MAdPropPrizePanel opened without the prop's icon");
    if (engine::Image* prop = MV->prop_image()) {
        // Assigned even when null, so that an icon from an earlier opening does not linger on the
        // image.
        prop->sprite = icon;
        SetActive(prop, icon != nullptr);
    }
    videoreward::SetWatchState(MV->watch_button(), _watchAdImage.get());
}

void MAdPropPrizePanel::OnWatchAds() {
    videoreward::StartRewardedVideo(VIDEO_PLACEMENT, this, &MAdPropPrizePanel::WatchAdSuccessed);
}

// Needs no check for the prop: GiveDailyProp has already set the count to 5 before it opens this
// panel, so the video watched here pays through the boxes.
void MAdPropPrizePanel::WatchAdSuccessed() {
    OpenPrizeBoxes();
    AdjustRecord::Instance().FinishedVideoAd();
}

void MAdPropPrizePanel::OnClose() { CloseSelfPanel(false); }

// --- one box ------------------------------------------------------------------------------------

MPrizeBoxComp::MPrizeBoxComp(engine::Transform* parent) : VPoolUIComponent(PREFAB_NAME, parent) {
    MV = engine::Ref<MPrizeBoxCompView>(GetView<MPrizeBoxCompView>());
    if (gameobject())
        animator = engine::Ref<engine::Animator>(gameobject()->GetComponent<engine::Animator>());
}

// Puts the box back to its closed state for a new round. The panel calls it for each box on every
// opening, after stopping the shake tween.
void MPrizeBoxComp::ResetSelf() {
    if (isDestroyed() || !MV) return;
    // Switched off before the images are restored, so that a state left from the last round does
    // not go on driving them. The two reveal paths switch it on again.
    if (animator) animator->setEnabled(false);
    if (engine::Image* closed = MV->closebox_image()) {
        SetActive(closed, true);
        closed->color = WHITE;
        closed->gameObject()->transform().setLocalScale({1, 1, 1});
        // A shake that was cut short leaves the box tilted, so the rotation has to be restored
        // along with the scale.
        closed->gameObject()->transform().setLocalRotation(0);
    }
    if (engine::Image* open = MV->openbox_image()) {
        SetActive(open, false);
        open->color = WHITE;
    }
    SetActive(MV->gemray_recttransform(), false);
    if (MV->gemray_image()) MV->gemray_image()->color = WHITE;
    // The coins stay out of sight behind the closed box until it opens.
    for (engine::Component* coins :
         {static_cast<engine::Component*>(MV->gem_image()), static_cast<engine::Component*>(MV->gem_text())})
        if (coins) coins->gameObject()->transform().setLocalScale({0, 0, 1});
}

void MPrizeBoxComp::ShowSelfEffect(int reward) {
    if (!MV) return;
    SetActive(MV->openbox_image(), false);
    SetActive(MV->closebox_image(), false);
    // The ray turns behind the coins while the state plays.
    SetActive(MV->gemray_recttransform(), true);
    if (animator) {
        // ResetSelf left the animator disabled, so it is enabled before the state is played.
        animator->setEnabled(true);
        animator->Play("directGem");
    }
    SetText(MV->gem_text(), framework::VTools::Prefixed("x", reward));
    // Undoes the zero scale from ResetSelf; otherwise the amount would be set but stay invisible.
    if (MV->gem_text()) MV->gem_text()->gameObject()->transform().setLocalScale({1, 1, 1});
}

// --- prize boxes --------------------------------------------------------------------------------

MAdPrizePanel::MAdPrizePanel() : MPanel("adprize_panel", MPanelType::Middle) {
    MFreegemPanel::RegisterComponents();
}

// DoStart builds the boxes directly from this prefab, so it is added to whatever the base class
// already wants loaded.
std::vector<std::string> MAdPrizePanel::PreLoadComponents(const ObjectArray& args) {
    std::vector<std::string> list = MPanel::PreLoadComponents(args);
    list.push_back(VUIModule::UIAssetShortPath(MPrizeBoxComp::PREFAB_NAME, EUIAsset::Component));
    return list;
}

// Maps 0 to left, 1 to middle and any other index to right, so callers must stay within 0 to BOXES
// - 1. Null when there is no view.
engine::Button* MAdPrizePanel::BoxButton(int i) const {
    if (!MV) return nullptr;
    return i == 0 ? MV->left_button() : i == 1 ? MV->middle_button() : MV->right_button();
}

void MAdPrizePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MAdPrizePanelView>(GetView<MAdPrizePanelView>());
    _boxSprite = store::Sprite(store::GAME_ATLAS, "img_box_bottom");
    _gemSprite = store::Sprite(store::GAME_ATLAS, "img_nike_dikuang");
    if (!MV) return;
    for (int i = 0; i < BOXES; ++i) {
        engine::Button* button = BoxButton(i);
        btImageArray[static_cast<size_t>(i)] = engine::Ref<engine::Image>(ImageOf(button));
        // The box is created under its button's transform. A missing button leaves a null entry,
        // which the later code checks for.
        if (button)
            mPBoxArray[static_cast<size_t>(i)] =
                std::make_shared<MPrizeBoxComp>(&button->gameObject()->transform());
    }
    _watchAdImage = engine::Ref<engine::Image>(ImageOf(MV->watch_button()));
    store::Bind(MV->close_button(), this, &MAdPrizePanel::OnClickClose);
    store::Bind(MV->watch_button(), this, &MAdPrizePanel::OnWatchAds);
    store::Bind(MV->goteffect_button(), this, &MAdPrizePanel::OnClickCloseEffect);
    store::Bind(MV->left_button(), this, &MAdPrizePanel::OnClickLeft);
    store::Bind(MV->middle_button(), this, &MAdPrizePanel::OnClickMiddule);
    store::Bind(MV->right_button(), this, &MAdPrizePanel::OnClickRight);
}

void MAdPrizePanel::DoDestroy() {
    // The boxes live under this panel's buttons, so they are torn down before the base class tears
    // down the panel.
    for (auto& box : mPBoxArray)
        if (box) box->DoDestroy();
    MPanel::DoDestroy();
}

void MAdPrizePanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 140004);
    SetText(MV->content_text(),
            VTools::GetLanguageText(140005, {std::to_string(MVideoRewardUtil::MAXRewardNum)}));
    SetLanguageText(MV->watch_text(), 140006);
}

void MAdPrizePanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    UpdateWatchADState();
    // Runs after the watch button's state is set and hides that button again. The state is worked
    // out once more when the button returns, because the pick has moved the count by then.
    ResetAllUI();
}

void MAdPrizePanel::UpdateWatchADState() {
    if (MV) videoreward::SetWatchState(MV->watch_button(), _watchAdImage.get());
}

// Undoes everything a previous round changed, so the same panel object can be opened again.
void MAdPrizePanel::ResetAllUI() {
    if (!MV) return;
    if (engine::RectTransform* fly = MV->effct_recttransform()) {
        // A flight still running would keep moving the coins away from the position set on the
        // next line.
        engine::Tweens::Kill(fly);
        fly->setAnchoredPosition({0, 0});
    }
    if (engine::Button* got = MV->goteffect_button()) {
        // OnClickCloseEffect turned this off to accept a single click, so it is armed again here
        // while the button is hidden.
        got->setInteractable(true);
        SetActive(got, false);
    }
    // Watch and close both stay hidden until a box has been picked and its result shown.
    SetActive(MV->watch_button(), false);
    SetActive(MV->close_button(), false);
    for (int i = 0; i < BOXES; ++i) {
        if (engine::Button* button = BoxButton(i)) button->setInteractable(true);
        if (engine::Image* image = btImageArray[static_cast<size_t>(i)].get()) {
            image->sprite = _boxSprite;
            image->color = WHITE;
        }
        // The shake is stopped first; a live tween would tilt the closed box again after ResetSelf
        // has straightened it.
        if (const auto& box = mPBoxArray[static_cast<size_t>(i)]) {
            if (box->GetMV() && box->GetMV()->closebox_image())
                engine::Tweens::Kill(&box->GetMV()->closebox_image()->gameObject()->transform());
            box->ResetSelf();
        }
    }
}

void MAdPrizePanel::OnClickBox(int box) {
    // One pick per opening: the buttons are off from the pick until the next opening.
    if (engine::Button* button = BoxButton(box); !button || !button->interactable()) return;
    _switchBox = box;
    // Pays before any animation starts, so leaving the panel in the middle of the show does not
    // cost the player the coins. It also sets _switchGemRst, which the effects read.
    Deal2ProvideReward();
    // Box 0 gives (0 - 1) * 180 = -180, box 1 gives 0 and box 2 gives 180, so the coins appear
    // over the picked box.
    AutoShowGotEffect(box, {(static_cast<float>(box) - 1) * BOX_SPACING, 0});
}

// Chooses the amount by the video's number, lets a due jackpot replace it, credits it and then
// moves both counters. Without an archive nothing is credited or counted.
void MAdPrizePanel::Deal2ProvideReward() {
    auto archive = Archive();
    if (!archive) return;
    const int c = archive->MADVideoCount();
    auto row = MVideoRewardUtil::GetTodayRow();
    // Wrapped in a lambda so that a later-video amount is drawn only when one is needed. Without a
    // table row it is the fixed default.
    auto after5 = [&] { return row ? MVideoRewardUtil::GetAfter5Reward(*row) : DEFAULT_REWARD; };
    int amount = 0;
    // c + 1 is the number of the video being paid. With c = 2 it is video 3, paid from top4[2];
    // with c = 5, after the prop, it is video 6 and takes the later-video amount.
    if (c + 1 > PROP_VIDEO_COUNT) {
        amount = after5();
    } else {
        const std::vector<int> top4 = archive->GetMADVideoTop4Reawrd();
        const size_t index = c < 0 ? 0 : static_cast<size_t>(c);
        if (index < top4.size()) {
            amount = top4[index];
        } else {
            // A save from elsewhere may hold fewer than four amounts.
            engine::Log::Warning("MADVideoTop4Reawrd holds " + std::to_string(top4.size()) +
                                 " amounts, none for video " + std::to_string(c + 1) +
                                 "; drawn as a later video");
            amount = after5();
        }
    }
    // The jackpot replaces the amount chosen above instead of adding to it. The countdown is reset
    // here and lowered below in the same call: a reset to 25 is stored as 24, so the 25th box pick
    // afterwards finds 0 and wins again. The prop video does not touch this countdown.
    if (archive->MADVideoMaxCountDown() <= 0) {
        engine::Log::Info("-------大奖大奖");
        amount = MVideoRewardUtil::MAXRewardNum;
        archive->MADVideoMaxCountDown(row ? MVideoRewardUtil::GetSpecialMaxCountDown(*row, DEFAULT_COUNTDOWN)
                                          : DEFAULT_COUNTDOWN);
    }
    engine::Log::Info("奖励 = " + std::to_string(amount));
    // The boxes show what the coins could take.
    _switchGemRst = archive->CreditCoins(amount);
    // Inside a started level the credited amount is recorded there too, not the drawn one, so both
    // records agree.
    if (store::IsInStartedLevel()) archive->Save_AddCoin_inGame(_switchGemRst);
    archive->MADVideoCount(counters::Add(c, 1));
    archive->MADVideoMaxCountDown(counters::Add(archive->MADVideoMaxCountDown(), -1));
}

// The panel is looked up again when the delay ends, and fn receives it by reference. Callbacks
// should use that parameter rather than capture this, which could dangle by then.
template <class Fn>
void MAdPrizePanel::AfterDo(float seconds, Fn fn) {
    std::weak_ptr<VLogic> weak = weak_from_this();
    engine::Tweens::DelayedCall(
        seconds,
        [weak, fn] {
            if (auto self = LogicCast<MAdPrizePanel>(weak.lock()); self && !self->isDestroyed()) fn(*self);
        },
        true);
}

void MAdPrizePanel::AutoShowGotEffect(int box, engine::Vec2 position) {
    // Turning off all three buttons is what makes the guard in OnClickBox refuse a second, paid
    // pick.
    for (int i = 0; i < BOXES; ++i)
        if (engine::Button* button = BoxButton(i)) button->setInteractable(false);
    const auto& comp = mPBoxArray[static_cast<size_t>(box)];
    // A plain pointer into the box's view. The lambda below tests that the panel is still alive
    // before it touches this image.
    engine::Image* closed = comp && comp->GetMV() ? comp->GetMV()->closebox_image() : nullptr;
    std::weak_ptr<VLogic> weak = weak_from_this();
    auto flyIn = [weak, closed, position] {
        auto self = LogicCast<MAdPrizePanel>(weak.lock());
        if (!self || self->isDestroyed() || !self->MV) return;
        if (closed) {
            // The shake ends tilted, so the image is straightened before it is hidden.
            closed->gameObject()->transform().setLocalRotation(0);
            SetActive(closed, false);
        }
        SetActive(self->MV->goteffect_button(), true);
        SetEffectGemSprite(self->_switchGemRst, self->MV->gemeffect_image());
        if (engine::RectTransform* fly = self->MV->effct_recttransform()) {
            // Starts over the picked box and slides to the centre within half a second.
            fly->setAnchoredPosition(position);
            engine::Tweens::AnchorPos(*fly, {0, 0}, FLY_SECONDS)->SetUpdate(true);
        }
    };
    // With no closed image there is nothing to shake, but the coins must still appear, because
    // clicking them is what moves the round on.
    if (!closed) {
        flyIn();
        return;
    }
    engine::Transform& t = closed->gameObject()->transform();
    t.setLocalRotation(SHAKE_ANGLE);
    engine::Tweens::Rotate(t, -SHAKE_ANGLE, SHAKE_SECONDS)
        ->SetLoops(SHAKE_LOOPS, engine::LoopType::Yoyo)
        ->SetUpdate(true)
        ->OnComplete(flyIn);
}

// Sends the coins back to the picked box, then opens that box, the other two and, later, the
// buttons. The interactable flag lets one click through per round.
void MAdPrizePanel::OnClickCloseEffect() {
    engine::Button* got = MV ? MV->goteffect_button() : nullptr;
    if (!got || !got->interactable()) return;
    got->setInteractable(false);
    engine::RectTransform* fly = MV->effct_recttransform();
    if (!fly) return;
    if (auto* animator = fly->gameObject()->GetComponent<engine::Animator>())
        animator->Play("treasure_chest02");
    std::weak_ptr<VLogic> weak = weak_from_this();
    engine::Tweens::AnchorPos(*fly, {(static_cast<float>(_switchBox) - 1) * BOX_SPACING, 0}, FLY_SECONDS)
        ->SetUpdate(true)
        ->OnComplete([weak] {
            auto self = LogicCast<MAdPrizePanel>(weak.lock());
            if (!self || self->isDestroyed() || !self->MV) return;
            SetActive(self->MV->goteffect_button(), false);
            self->AfterDo(BUTTONS_AFTER_SECONDS, [](MAdPrizePanel& p) {
                SetActive(p.MV->watch_button(), true);
                // The pick has already been counted, so after the day's last video the button
                // appears greyed out.
                p.UpdateWatchADState();
                SetActive(p.MV->close_button(), true);
            });
            const int own = self->_switchBox;
            // The two boxes not picked: own 0 gives 1 and 2, own 1 gives 0 and 2, own 2 gives 0
            // and 1.
            const int other1 = own == 0 ? 1 : 0;
            const int other2 = own == 2 ? 1 : 2;
            self->Deal2ShowBoxEffect(own, other1, other2);
        });
}

// Opens the picked box at once and the other two half a second later. The decoy amounts are
// derived from the credited one and are for show: nothing here reaches the archive.
void MAdPrizePanel::Deal2ShowBoxEffect(int own, int other1, int other2) {
    const int amount = _switchGemRst;
    if (const auto& box = mPBoxArray[static_cast<size_t>(own)]; box && box->GetMV())
        SetEffectGemSprite(amount, box->GetMV()->gem_image());
    ShowEffectForCheckedSelf(own);
    AfterDo(DECOYS_AFTER_SECONDS, [other1, other2, amount](MAdPrizePanel& p) {
        p.ShowEffectForLoser(other1);
        p.ShowEffectForLoser(other2);
        int b = MVideoRewardUtil::GetOtherBoxRewardB(amount);
        int c = MVideoRewardUtil::GetOtherBoxRewardC(amount);
        if (engine::Random::Range(0, 1) == 1) std::swap(b, c);
        for (auto [index, decoy] : {std::pair{other1, b}, std::pair{other2, c}}) {
            const auto& box = p.mPBoxArray[static_cast<size_t>(index)];
            if (!box || !box->GetMV()) continue;
            SetText(box->GetMV()->gem_text(), framework::VTools::Prefixed("x", decoy));
            SetEffectGemSprite(decoy, box->GetMV()->gem_image());
        }
    });
}

// Changes the picture of the button behind the box, not the box's own images. ResetAllUI restores
// it on the next opening.
void MAdPrizePanel::OpenBoxLook(int box) {
    if (engine::Image* image = btImageArray[static_cast<size_t>(box)].get()) {
        image->sprite = _gemSprite;
        image->color = OPENED_BOX_TINT;
    }
}

void MAdPrizePanel::ShowEffectForCheckedSelf(int box) {
    if (const auto& comp = mPBoxArray[static_cast<size_t>(box)]) comp->ShowSelfEffect(_switchGemRst);
    OpenBoxLook(box);
}

void MAdPrizePanel::ShowEffectForLoser(int box) {
    if (const auto& comp = mPBoxArray[static_cast<size_t>(box)]; comp && comp->GetAnim()) {
        comp->GetAnim()->setEnabled(true);
        comp->GetAnim()->Play("failure_treasure");
    }
    // Outside the animator check, so the button changes its look even when the box has no
    // animation to play.
    AfterDo(LOSER_LOOK_AFTER_SECONDS, [box](MAdPrizePanel& p) { p.OpenBoxLook(box); });
}

const char* MAdPrizePanel::GemSpriteName(int reward) {
    if (reward <= 5) return "img_shop_diamond1";
    if (reward >= 10 && reward <= 19) return "img_shop_diamond2";
    if (reward >= 20 && reward <= 34) return "img_shop_diamond3";
    if (reward >= 35 && reward <= 49) return "img_diamond_5";
    return "img_diamond_best";
}

void MAdPrizePanel::SetEffectGemSprite(int reward, engine::Image* image) {
    if (!image) return;
    image->sprite = store::Sprite(store::GAME_ATLAS, GemSpriteName(reward));
    // Uses the same limit of 5 as the first test in GemSpriteName, so the smallest picture also
    // gets the smaller size. Change the two together.
    if (auto* rect = image->gameObject()->GetComponent<engine::RectTransform>())
        rect->setSizeDelta(reward <= 5 ? engine::Vec2{60, 60} : engine::Vec2{100, 100});
}

void MAdPrizePanel::OnWatchAds() {
    if (!TolvicSDKUtil::TolvicHasVideo()) {
        if (SDKManager* sdk = SDKManager::Instance())
            sdk->ShowAndroidToast(VTools::GetLanguageText(videoreward::NO_VIDEO_TEXT));
        return;
    }
    std::weak_ptr<VLogic> weak = weak_from_this();
    // Turns a member function into a callback that holds the panel weakly and skips the call once
    // the panel is gone or destroyed.
    auto call = [weak](void (MAdPrizePanel::*fn)()) {
        return [weak, fn] {
            if (auto self = LogicCast<MAdPrizePanel>(weak.lock()); self && !self->isDestroyed())
                (self.get()->*fn)();
        };
    };
    // Set before the video is shown, so that its outcome finds the handlers in place.
    if (TolvicAndroidSDK* maker = TolvicAndroidSDK::Instance())
        maker->SetVideoCallBack(call(&MAdPrizePanel::WatchAdSuccessed), call(&MAdPrizePanel::WatchAdFailed));
    if (auto ui = V::UIModule()) ui->ClosePanel<MAdPrizePanel>(true);
    // Blocks another start while the video runs. A failure turns the button on again; after a
    // success the next opening works out its state.
    if (MV && MV->watch_button()) MV->watch_button()->setInteractable(false);
    TolvicSDKUtil::TolvicShowVideo();
    MFBEvent::LogVideoBoxAgain();
    engine::Log::Info("成功调用 OnWatchAds");
}

void MAdPrizePanel::WatchAdSuccessed() {
    if (VideoCount() == PROP_VIDEO_COUNT) {
        GiveDailyProp();
    } else {
        // This panel was closed when the video started, and the same kind of panel opens again
        // after half a second. The delayed call is a free function, so it does not depend on this
        // object still being alive.
        engine::Tweens::DelayedCall(NEXT_BOXES_AFTER_SECONDS, OpenPrizeBoxes, true);
    }
    AdjustRecord::Instance().FinishedVideoAd();
}

void MAdPrizePanel::WatchAdFailed() {
    if (MV && MV->watch_button()) MV->watch_button()->setInteractable(true);
    if (auto ui = V::UIModule())
        ui->OpenPanel<MErrorTipPanel>(
            false, nullptr,
            {ErrorTipArgs(VTools::GetLanguageText(102012), store::Sprite(store::GAME_ATLAS, "img_caveat"))});
}

void MAdPrizePanel::OnClickClose() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MAdPrizePanel>(false);
}
