#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VTimer.h"
#include "game/screens/MNativeAdSlot.h"
#include "game/screens/MPanel.h"

class MItemIconComponent;
class MLimitSaleComp;

// The level-end panel's open argument. `isReward` is kept as the stage rules pass it: a failure
// earns no star coins, a win earns them when it earned three stars for the first time. The rules
// grant them with the stars; `paidCoins` is what they added, which the panel shows.
struct MOverPanelArgs {
    MOverPanelArgs(int score_, int stars_, bool isReward_, int sortIndex_, int paidCoins_ = 0)
        : score(score_), stars(stars_), isReward(isReward_), sortIndex(sortIndex_), paidCoins(paidCoins_) {}
    int score;
    int stars;
    bool isReward;
    int sortIndex;
    int paidCoins;
};

class MOverPanelView : public framework::VUIView {
    ENGINE_TYPE(MOverPanelView, framework::VUIView)
  public:
    engine::Image* logo_layout_image() const { return GetField<engine::Image>("logo_layout_image"); }
    engine::Image* nativead_image() const { return GetField<engine::Image>("nativead_image"); }
    engine::Button* back_button() const { return GetField<engine::Button>("back_button"); }
    engine::Image* star1_image() const { return GetField<engine::Image>("star1_image"); }
    engine::Image* star2_image() const { return GetField<engine::Image>("star2_image"); }
    engine::Image* star3_image() const { return GetField<engine::Image>("star3_image"); }
    engine::Text* coin_text() const { return GetField<engine::Text>("coin_text"); }
    engine::Image* icon_image() const { return GetField<engine::Image>("icon_image"); }
    engine::RectTransform* icon_recttransform() const {
        return GetField<engine::RectTransform>("icon_recttransform");
    }
    engine::Button* shop_button() const { return GetField<engine::Button>("shop_button"); }
    engine::Button* qxtask_button() const { return GetField<engine::Button>("qxtask_button"); }
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Text* shop_text() const { return GetField<engine::Text>("shop_text"); }
    engine::Button* share_button() const { return GetField<engine::Button>("share_button"); }
    engine::Image* share_image() const { return GetField<engine::Image>("share_image"); }
    engine::Text* share_text() const { return GetField<engine::Text>("share_text"); }
    engine::Button* removead_button() const { return GetField<engine::Button>("removead_button"); }
    engine::Text* removead_text() const { return GetField<engine::Text>("removead_text"); }
    engine::Button* superaim_button() const { return GetField<engine::Button>("superaim_button"); }
    engine::Text* superaim_text() const { return GetField<engine::Text>("superaim_text"); }
    engine::Text* supermoney_text() const { return GetField<engine::Text>("supermoney_text"); }
    engine::Button* videoPrize_button() const { return GetField<engine::Button>("videoPrize_button"); }
    engine::Image* left_image() const { return GetField<engine::Image>("left_image"); }
    engine::Text* videoPrize_a_text() const { return GetField<engine::Text>("videoPrize_a_text"); }
    engine::Text* videoPrize_b_text() const { return GetField<engine::Text>("videoPrize_b_text"); }
    engine::Image* videoPrize_image() const { return GetField<engine::Image>("videoPrize_image"); }
    engine::Button* right_button() const { return GetField<engine::Button>("right_button"); }
    engine::Image* right_image() const { return GetField<engine::Image>("right_image"); }
};

class GamingScene;

// The end of a level, won or failed: the level number and its stars one after another, the coins
// of the stars, a video that pays four times those coins, and Next, Replay or Home; around that
// the rating prompt, the daily win and fail counters, the interstitial rules and a native ad.
class MOverPanel : public MPanel {
    ENGINE_TYPE(MOverPanel, MPanel)
  public:
    static constexpr int BaseNWidth = 560, BaseNHeight = 315, BaseScreenWidth = 720, BaseScreenHeight = 1280;
    static constexpr int TITLE_TEXT = 106001, REMOVEAD_TEXT = 102028, VIDEO_B_TEXT = 106008,
                         VIDEO_A_TEXT = 106009;
    static constexpr int SUPERAIM_TEXT = 102019, NO_VIDEO_TEXT = 102027, SHARE_TEXT = 170003;
    static constexpr int GIFT_TITLE_TEXT = 110001, GIFT_CONTENT_TEXT = 110002;
    static constexpr int SOUND_STAR = 10013, SOUND_THREE_STARS = 10007, SOUND_THREE_STARS_REWARD = 10012;
    static constexpr int VIDEO_TIMES = 4;
    // The sale badge's place on the design-size content: left, between the logo box and the buttons.
    static constexpr float BADGE_X = 107, BADGE_Y = 448;
    static constexpr const char* SUPER_MONEY = "￥12.00";
    static constexpr const char* SUPER_AIM_PRODUCT = "7";
    static constexpr const char* VIDEO_PAGE = "gift";
    // Levels whose first win asks for a rating.
    static constexpr int RATE_LEVELS[] = {14, 30, 52};

    MOverPanel();

    // Coins of a star count: 2 for a failure, 3, 4 or 5 for a win; the video pays four times them.
    static int CoinsOfStars(int stars) { return stars + 2; }

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Opened() override;
    void Close(bool direct) override;
    void Closed() override;
    void UpdateLanguage() override;
    void OnPressBack() override;

    void OnNextAction();
    void OnReplayAction();
    void OnHomeAction();
    void OnOpenShop();
    void OnRemoveClick();
    void OnBuySuperAim();
    void OnShareAction();
    void OnWatchAds();
    void WatchAdSuccessed();
    void WatchAdFailed();

    // True inside the value-gift window: first day after the first opening, value gift not bought.
    static bool Try2ShowPromotionPanel();
    // Hangs the sale's badge while the sale is offered; whether one is shown.
    bool Try2ShowLimitPromotion();
    const std::shared_ptr<MLimitSaleComp>& limitSaleComp() const { return _limitSaleComp; }

    const std::optional<MOverPanelArgs>& openArgs() const { return _openArgs; }
    int RewardCoins() const { return _rewardCoins; }
    int count() const { return _count; }
    const MNativeAdSlot& nativeAd() const { return _nativeAd; }
    MOverPanelView* view() const { return MV.get(); }

  private:
    void refreshVideoButton();
    void UpdateUIButtonsByArgs();
    void Deal2ShowDiamondReward();
    void ShowPaid();
    void ShowStar(int index);
    void ShowInterstitial();
    void ShowNativeAD();
    void HideNativeAD();
    void OnPanelStateChange();
    void CancelStarCallbacks();
    void OnUpdateCoins(int coins);
    // Sets the counters and the rate prompt; false when the rate prompt took the opening.
    bool AfterOpened();

    std::array<engine::Ref<engine::Image>, 3> _img_stars;
    std::weak_ptr<GamingScene> _currentGamingScene;
    std::array<uint32_t, 5> _callback{};
    std::optional<MOverPanelArgs> _openArgs;
    std::shared_ptr<engine::Sprite> _replay, _next;
    engine::Ref<MOverPanelView> MV;
    std::shared_ptr<MItemIconComponent> _itemIcon;
    std::unique_ptr<framework::VTimer> adTimer;
    int _rewardCoins = 0;
    int _count = 0;
    MNativeAdSlot _nativeAd;
    int _stateHandle = 0;
    int _coinHandle = 0;
    std::shared_ptr<MLimitSaleComp> _limitSaleComp;
};
