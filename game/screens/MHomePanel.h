#pragma once
#include <memory>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"
#include "game/store/EGiftType.h"

class MItemIconComponent;
class MLimitSaleComp;

class MHomePanelView : public framework::VUIView {
    ENGINE_TYPE(MHomePanelView, framework::VUIView)
  public:
    engine::Button* setting_button() const { return GetField<engine::Button>("setting_button"); }
    engine::Button* player_button() const { return GetField<engine::Button>("player_button"); }
    engine::RectTransform* fbp_recttransform() const {
        return GetField<engine::RectTransform>("fbp_recttransform");
    }
    engine::Button* fb_button() const { return GetField<engine::Button>("fb_button"); }
    engine::Button* play_button() const { return GetField<engine::Button>("play_button"); }
    engine::Text* continue_text() const { return GetField<engine::Text>("continue_text"); }
    engine::Text* level_text() const { return GetField<engine::Text>("level_text"); }
    engine::Button* stage_button() const { return GetField<engine::Button>("stage_button"); }
    engine::Text* stage_text() const { return GetField<engine::Text>("stage_text"); }
    engine::Button* vip_button() const { return GetField<engine::Button>("vip_button"); }
    engine::Button* daily_button() const { return GetField<engine::Button>("daily_button"); }
    engine::RectTransform* dailyredpoint_recttransform() const {
        return GetField<engine::RectTransform>("dailyredpoint_recttransform");
    }
    engine::Button* rate_button() const { return GetField<engine::Button>("rate_button"); }
    engine::Button* shop_button() const { return GetField<engine::Button>("shop_button"); }
    engine::RectTransform* shopredpoint_recttransform() const {
        return GetField<engine::RectTransform>("shopredpoint_recttransform");
    }
    engine::Button* video_button() const { return GetField<engine::Button>("video_button"); }
    engine::Button* qxtask_button() const { return GetField<engine::Button>("qxtask_button"); }
    engine::Button* task_button() const { return GetField<engine::Button>("task_button"); }
    engine::Text* task_text() const { return GetField<engine::Text>("task_text"); }
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::RectTransform* taskredpoint_recttransform() const {
        return GetField<engine::RectTransform>("taskredpoint_recttransform");
    }
    engine::Button* free_button() const { return GetField<engine::Button>("free_button"); }
    engine::RectTransform* icon_recttransform() const {
        return GetField<engine::RectTransform>("icon_recttransform");
    }
    // Templates name it "MHomePanelView".
    static void RegisterComponent();
};

// The main menu between levels: Play continues the saved unfinished level or starts the highest
// unlocked one; entries to the level list, shop, settings, profile, tasks, subscription, login
// gift, free rewards and rating. Opening it closes every other game panel and may put the
// subscription offer in front of it; the back key asks both SDKs for their exit dialog.
class MHomePanel : public MPanel {
    ENGINE_TYPE(MHomePanel, MPanel)
  public:
    static constexpr int PLAY_TEXT = 100005, LEVEL_TEXT = 100006, CONTINUE_TEXT = 100007, STAGE_TEXT = 100002;
    static constexpr int TASK_TEXT = 117001, TITLE_TEXT = 100008;
    static constexpr int MAX_FREE_VIDEOS = 14;
    static constexpr const char* SCENE_MARK = "BO5";
    static constexpr const char* FREE_PAGE = "free";
    // The social-page reward: the ball offered first, its offer's texts and button look.
    static constexpr int FB_REWARD_BALL = 10015;
    static constexpr int FB_TITLE_TEXT = 111001, FB_CONTENT_TEXT = 111002, FB_BUTTON_TEXT = 111003;
    static constexpr engine::Color FB_BUTTON_COLOR{0.1764706f, 0.65882355f, 1, 1};
    static constexpr const char* FB_EVENT = "Facebook_btn";
    // How far below the free-reward button's place the badges hang, in canvas units: the sale's
    // a little, the gift's (on the other side) two button rows, clear of the buttons there.
    static constexpr float SALE_BADGE_DROP = 13, GIFT_BADGE_DROP = 256;

    MHomePanel();

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    std::vector<std::string> PreLoadComponents(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Opened() override;
    void Close(bool direct) override;
    void Closed() override;
    void UpdateLanguage() override;
    void OnPressBack() override;

    void OnPlayClassic();
    void OnPlayRestoreGame();
    void OnOpenChallengePanel();
    void OnShop();
    void OnShareFacebook();
    // The offer's share: marks the reward taken, grants it and opens the page.
    void OnFacebookShared(EGiftType type, int amount);
    void OnShowSetting();
    void OnOpenPlayer();
    void OnOpenTask();
    void OnOpenVipFullPanel();
    void OnOpenDailyPanel();
    void OnShowTaskList();
    void OnShowVideoPanel();
    void OnRateBtnClick();
    void OnGetStandardTimeBack();

    // True while any of the five task chains has a step left to claim.
    static bool HasUnfinishedTask();
    void RefreshTaskRedDot();

    int openTimes() const { return _openTimes; }
    // Whether Play continues the saved level.
    bool playRestores() const { return _playRestores; }
    MHomePanelView* view() const { return MV.get(); }
    const std::shared_ptr<MLimitSaleComp>& limitSaleComp() const { return _limitSaleComp; }
    const std::shared_ptr<MLimitSaleComp>& newPlayerGiftComp() const { return _NewPlayerGifteComp; }

  private:
    void CheckAndUpdateHasSaveMSG();
    void OpenFacebookEvent();
    void UpdateVideoBtnState();
    void Try2ShowNewPlayerGift();
    void Try2ShowLimitPromotion();
    void ShowNewPlayerGiftComp();
    engine::RectTransform* FreeRect() const;

    std::vector<const engine::TypeInfo*> ignoreTypes;
    engine::Ref<MHomePanelView> MV;
    std::shared_ptr<MItemIconComponent> _itemIcon;
    std::shared_ptr<engine::Sprite> _sound_on, _sound_off, _music_on, _music_off, _loginedSp, _loginOutSp;
    engine::Ref<engine::Image> _img_setting, _img_player;
    int _openTimes = 0;
    bool isFirstOpen = true;
    bool _playRestores = false;
    // Panels closing above the home panel may have changed the chains (a claim on the task panel).
    int _panelStateHandle = 0;
    std::shared_ptr<MLimitSaleComp> _limitSaleComp, _NewPlayerGifteComp;
};
