/*
 * Declares the panels that turn watched videos into coins or a prop, along with the helpers they
 * share for starting a video and for the watch button. The free-gems and prop panels start their
 * videos through the shared template, which calls a member function back when the video pays out.
 * The prize panel sets its own success and failure handlers and owns the three box components it
 * opens. Panels get their view in DoStart and are refreshed in Open, so view-dependent state is
 * empty before DoStart.
 */
#pragma once
#include <array>
#include <memory>
#include <string>

#include "bridges/AdConstants.h"
#include "bridges/SDKManager.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "game/screens/MPanel.h"
#include "game/store/MStoreTools.h"

namespace videoreward {

// Text id of the no-video toast, also used by MAdPrizePanel::OnWatchAds, which does not go through
// the template below.
inline constexpr int NO_VIDEO_TEXT = 102027;

// Shows a rewarded video of the placement with the handler as the one-shot "video" callback, or
// the no-video toast. The handler reaches the owner only while it lives.
template <class Owner>
void StartRewardedVideo(const std::string& placement, Owner* owner, void (Owner::*handler)()) {
    SDKManager* sdk = SDKManager::Instance();
    if (!sdk || !owner) return;
    // Checked before showing, so a missing video ends in a toast and the handler is not registered
    // at all.
    if (!sdk->HasIncentiveVideo(placement)) {
        sdk->ShowAndroidToast(framework::VTools::GetLanguageText(NO_VIDEO_TEXT));
        return;
    }
    // The owner must be held by a shared_ptr. Otherwise this pointer is empty from the start and
    // the handler is silently skipped.
    std::weak_ptr<framework::VLogic> weak = owner->weak_from_this();
    sdk->ShowRewardVideo(placement, owner, [weak, handler] {
        // Both tests are needed: an object can still be referenced somewhere after it has been
        // marked destroyed.
        if (auto self = framework::LogicCast<Owner>(weak.lock()); self && !self->isDestroyed())
            (self.get()->*handler)();
    });
}

// The watch button's state by today's video count: off from the day's last video on.
void SetWatchState(engine::Button* button, engine::Image* image);

}  // namespace videoreward

// View of the free-gems panel. The numbered tap images and texts form pairs, which
// MFreegemPanel::DoStart gathers into arrays to handle them by index.
class MFreegemPanelView : public framework::VUIView {
    ENGINE_TYPE(MFreegemPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::RectTransform, tapobj_recttransform)
    STORE_VIEW_FIELD(engine::Image, tap1_image)
    STORE_VIEW_FIELD(engine::Text, tap1_text)
    STORE_VIEW_FIELD(engine::Image, tap2_image)
    STORE_VIEW_FIELD(engine::Text, tap2_text)
    STORE_VIEW_FIELD(engine::Image, tap3_image)
    STORE_VIEW_FIELD(engine::Text, tap3_text)
    STORE_VIEW_FIELD(engine::Image, tap4_image)
    STORE_VIEW_FIELD(engine::Text, tap4_text)
    STORE_VIEW_FIELD(engine::Image, tap5_image)
    STORE_VIEW_FIELD(engine::Text, tap5_text)
    STORE_VIEW_FIELD(engine::Image, prop_image)
    STORE_VIEW_FIELD(engine::Text, rewardtip_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Button, watch_button)
    STORE_VIEW_FIELD(engine::Text, watch_text)
};

// Free coins for videos: the day's progress towards the prop of the fifth video, and a watch button.
class MFreegemPanel : public MPanel {
    ENGINE_TYPE(MFreegemPanel, MPanel)
  public:
    static constexpr const char* VIDEO_PLACEMENT = "free";
    // Must match the number of tap pairs in the view and the prop video's number, since the row of
    // marks ends at the prop.
    static constexpr int MARKS = 5;
    MFreegemPanel();
    static void RegisterComponents();
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    // The count drives the marks only. The watch button reads today's count from the archive
    // itself, so pass the same value to keep the two in step.
    void UpdateRewardUIState(int count);
    void OnWatchAds();
    void OnClose();
    MFreegemPanelView* view() const { return MV.get(); }
    const std::array<engine::Image*, MARKS>& tapImageArray() const { return _tapImageArray; }
    const std::array<engine::Text*, MARKS>& tapTextArray() const { return _tapTextArray; }
    const std::shared_ptr<engine::Sprite>& tapVideo() const { return _tapVideo; }

  private:
    void WatchAdSuccessed();
    engine::Ref<MFreegemPanelView> MV;
    std::shared_ptr<engine::Sprite> _tapVideo, _tapNormal;
    // Plain pointers to the view's widgets, all null until DoStart has found a view. Entries are
    // checked before use.
    std::array<engine::Image*, MARKS> _tapImageArray{};
    std::array<engine::Text*, MARKS> _tapTextArray{};
    // The watch button's own image, looked up once in DoStart because its tint is set apart from
    // the interactable flag.
    engine::Ref<engine::Image> _watchAdImage;
};

class MAdPropPrizePanelView : public framework::VUIView {
    ENGINE_TYPE(MAdPropPrizePanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Image, prop_image)
    STORE_VIEW_FIELD(engine::Button, watch_button)
    STORE_VIEW_FIELD(engine::Text, watch_text)
    STORE_VIEW_FIELD(engine::Text, title_text)
};

// The prop the fifth video gave, with one more video that leads to the prize boxes.
class MAdPropPrizePanel : public MPanel {
    ENGINE_TYPE(MAdPropPrizePanel, MPanel)
  public:
    static constexpr const char* VIDEO_PLACEMENT = "signin";
    MAdPropPrizePanel();
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    // Expects the prop's sprite as the first argument. Without it the panel still opens, with the
    // picture hidden and a warning in the log.
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    void OnWatchAds();
    void OnClose();
    MAdPropPrizePanelView* view() const { return MV.get(); }

  private:
    void WatchAdSuccessed();
    engine::Ref<MAdPropPrizePanelView> MV;
    engine::Ref<engine::Image> _watchAdImage;
};

// View of a single prize box: its closed and open pictures, the turning ray and the coins with
// their amount.
class MPrizeBoxCompView : public framework::VUIView {
    ENGINE_TYPE(MPrizeBoxCompView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Image, closebox_image)
    STORE_VIEW_FIELD(engine::Image, openbox_image)
    STORE_VIEW_FIELD(engine::RectTransform, gemray_recttransform)
    STORE_VIEW_FIELD(engine::Image, gemray_image)
    STORE_VIEW_FIELD(engine::Image, gem_image)
    STORE_VIEW_FIELD(engine::Image, gemframe_image)
    STORE_VIEW_FIELD(engine::Text, gem_text)
};

// One prize box over its button.
class MPrizeBoxComp : public framework::VPoolUIComponent {
    ENGINE_TYPE(MPrizeBoxComp, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "prizebox_comp";
    explicit MPrizeBoxComp(engine::Transform* parent);
    // May be null when the prefab has no view. The panel reaches through it to shake the closed
    // image and to fill in the decoy amounts.
    MPrizeBoxCompView* GetMV() const { return MV.get(); }
    engine::Animator* GetAnim() const { return animator.get(); }
    void ResetSelf();
    // Reveals the picked box with the credited amount. The other boxes are animated by the panel
    // through GetAnim instead.
    void ShowSelfEffect(int reward);

  private:
    engine::Ref<MPrizeBoxCompView> MV;
    engine::Ref<engine::Animator> animator;
};

// View of the box panel. The goteffect button shows the won coins and takes the click that sends
// them back, while the effct rect is the part that flies.
class MAdPrizePanelView : public framework::VUIView {
    ENGINE_TYPE(MAdPrizePanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Button, watch_button)
    STORE_VIEW_FIELD(engine::Text, watch_text)
    STORE_VIEW_FIELD(engine::Button, left_button)
    STORE_VIEW_FIELD(engine::Button, middle_button)
    STORE_VIEW_FIELD(engine::Button, right_button)
    STORE_VIEW_FIELD(engine::Button, goteffect_button)
    STORE_VIEW_FIELD(engine::RectTransform, effct_recttransform)
    STORE_VIEW_FIELD(engine::Image, gemeffect_image)
};

// Three closed boxes after a video: the chosen one pays the video's coins, the others open on
// pretend amounts; then the next video is offered. Every animation runs on unscaled time.
class MAdPrizePanel : public MPanel {
    ENGINE_TYPE(MAdPrizePanel, MPanel)
  public:
    static constexpr int BasePrizeLevel = 5;
    static constexpr int BOXES = 3;
    // Distance from the middle box to its neighbours, used for both ends of the coin flight. It
    // has to fit the button layout, or the coins miss the picked box.
    static constexpr float BOX_SPACING = 180;
    // Without the video-reward table.
    static constexpr int DEFAULT_REWARD = 20;
    static constexpr int DEFAULT_COUNTDOWN = 25;
    MAdPrizePanel();
    std::vector<std::string> PreLoadComponents(const framework::ObjectArray& args) override;
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;

    // The index passed here is used for the button, the box arrays and the flight offset alike, so
    // left, middle and right must stay 0, 1 and 2.
    void OnClickLeft() { OnClickBox(0); }
    void OnClickMiddule() { OnClickBox(1); }
    void OnClickRight() { OnClickBox(2); }
    void OnClickCloseEffect();
    void OnWatchAds();
    void OnClickClose();
    void WatchAdSuccessed();
    void WatchAdFailed();

    // The amount of the current video: credited, counted and remembered.
    void Deal2ProvideReward();
    // The coin picture of an amount and its size.
    static const char* GemSpriteName(int reward);
    static void SetEffectGemSprite(int reward, engine::Image* image);

    MAdPrizePanelView* view() const { return MV.get(); }
    // The amount actually credited, which can differ from the drawn amount when the coins could
    // not take all of it.
    int switchGemRst() const { return _switchGemRst; }
    const std::array<std::shared_ptr<MPrizeBoxComp>, BOXES>& boxes() const { return mPBoxArray; }
    engine::Image* boxImage(int i) const { return btImageArray[static_cast<size_t>(i)].get(); }

  private:
    void OnClickBox(int box);
    void UpdateWatchADState();
    void ResetAllUI();
    void AutoShowGotEffect(int box, engine::Vec2 position);
    void Deal2ShowBoxEffect(int own, int other1, int other2);
    void ShowEffectForCheckedSelf(int box);
    void ShowEffectForLoser(int box);
    void OpenBoxLook(int box);
    engine::Button* BoxButton(int i) const;
    // Runs fn on this panel after `seconds` of real time, unless it has gone.
    template <class Fn>
    void AfterDo(float seconds, Fn fn);

    engine::Ref<MAdPrizePanelView> MV;
    // Set on each pick and read again when the coins fly back, to find the box they belong to.
    int _switchBox = 0;
    // Written by Deal2ProvideReward and read by the effects, so the pick has to be paid before its
    // animation starts.
    int _switchGemRst = DEFAULT_REWARD;
    std::shared_ptr<engine::Sprite> _boxSprite, _gemSprite;
    // Pictures of the buttons behind the boxes, which change between the closed and the opened
    // look.
    std::array<engine::Ref<engine::Image>, BOXES> btImageArray;
    // One box per button, in the same order as BoxButton, and null where the button was missing.
    // DoDestroy tears them down.
    std::array<std::shared_ptr<MPrizeBoxComp>, BOXES> mPBoxArray;
    engine::Ref<engine::Image> _watchAdImage;
};
