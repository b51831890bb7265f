#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VTimer.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "game/screens/MPanel.h"

class GamingScene;
class MPropBtnComp;

class MGamePanelView : public framework::VUIView {
    ENGINE_TYPE(MGamePanelView, framework::VUIView)
  public:
#define MGP_FIELD(Type, name) \
    Type* name() const { return GetField<Type>(#name); }
    MGP_FIELD(engine::RectTransform, gameworld_recttransform)
    MGP_FIELD(engine::RectTransform, left_recttransform)
    MGP_FIELD(engine::RectTransform, right_recttransform)
    MGP_FIELD(engine::Image, addSpeed_image)
    MGP_FIELD(engine::RectTransform, toparea_recttransform)
    MGP_FIELD(engine::RectTransform, downarea_recttransform)
    MGP_FIELD(engine::Text, rows_text)
    MGP_FIELD(engine::Text, goldaimtyr_text)
    MGP_FIELD(engine::Text, diamond_text)
    MGP_FIELD(engine::Button, shop_button)
    MGP_FIELD(engine::Button, pause_button)
    MGP_FIELD(engine::Text, sortindex_text)
    MGP_FIELD(engine::Image, progress_image)
    MGP_FIELD(engine::Image, star1_image)
    MGP_FIELD(engine::Image, star2_image)
    MGP_FIELD(engine::Image, star3_image)
    MGP_FIELD(engine::Button, vip_button)
    MGP_FIELD(engine::Button, free_button)
    MGP_FIELD(engine::RectTransform, idel_recttransform)
    MGP_FIELD(engine::RectTransform, shooting_recttransform)
    MGP_FIELD(engine::Button, downBall_button)
    MGP_FIELD(engine::Text, ballcount_text)
    MGP_FIELD(engine::Button, video_button)
    MGP_FIELD(engine::Image, videoprop_image)
    MGP_FIELD(engine::Image, videoCD_image)
    MGP_FIELD(engine::RectTransform, checkpoint_animation)
    MGP_FIELD(engine::Text, checkpoint_text)
    MGP_FIELD(engine::RectTransform, guidehelp_recttransform)
    MGP_FIELD(engine::RectTransform, guidehelp2_recttransform)
    MGP_FIELD(engine::Image, guideball_image)
    MGP_FIELD(engine::Image, guideball2_image)
#undef MGP_FIELD
};

class MCostCoinCompView : public framework::VUIView {
    ENGINE_TYPE(MCostCoinCompView, framework::VUIView)
  public:
    engine::Text* coin_text() const { return GetField<engine::Text>("coin_text"); }
    engine::Image* icon_image() const { return GetField<engine::Image>("icon_image"); }
};

// The floating coin label a paid prop leaves at its button; it goes away by itself after 2 s of
// game time.
class MCostCoinsComponent : public framework::VPoolUIComponent {
    ENGINE_TYPE(MCostCoinsComponent, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "costcoins_component";
    static constexpr float LIFE_TIME = 2.f;
    static constexpr float RISE = 60.f;  // canvas units the label rises over its first second

    MCostCoinsComponent(int cost, engine::RectTransform* anchor, bool isRemove);
    void DoUpdate() override;
    void DoDestroy() override;
    MCostCoinCompView* view() const { return MV.get(); }

  private:
    engine::Ref<MCostCoinCompView> MV;
    std::optional<framework::VTimer> _timer;
};

// The in-game bar over the play field: level, coins, score bar and stars, rows left, the ball
// count that follows the launcher, the speed badge, the six prop buttons, recall, the video prop
// offer, the aiming guide, pause, shop, subscription and free videos.
class MGamePanel : public MPanel {
    ENGINE_TYPE(MGamePanel, MPanel)
  public:
    static constexpr int LEVEL_TEXT = 104003;
    static constexpr int ROWS_TEXT = 104002;
    static constexpr int CHECKPOINT_TEXT = 104004;
    static constexpr int NO_VIDEO_TEXT = 102027;
    static constexpr int SUPER_AIM_TITLE = 102019;
    static constexpr int SUPER_AIM_TRIAL = 102020;
    static constexpr int GIFT_TITLE = 110001;
    static constexpr int GIFT_CONTENT = 110002;
    static constexpr int CLICK_SOUND = 10003;
    static constexpr int RECALL_SOUND = 10016;
    static constexpr const char* VIDEO_PLACEMENT = "items";
    // The video prop: offered this long, then a pause before the next draw (unscaled seconds).
    static constexpr float VIDEO_OFFER_TIME = 15.f;
    static constexpr float VIDEO_PAUSE_TIME = 5.f;
    static constexpr int MAX_VIDEO_PROPS = 3;
    static constexpr float IDLE_UNLOCK_DELAY = 1.f;
    static constexpr int PROP_COUNT = 6;
    static constexpr const char* SHOOTING_SHOW = "obj_shootingshow";
    static constexpr const char* SHOOTING_HIDE = "obj_shootinghide";

    MGamePanel();
    static void RegisterComponents();

    // The game entry's way back into play; set by the entry when it starts.
    static inline std::function<void()> enterGamingScene;

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    std::vector<std::string> PreLoadComponents(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    void Opened() override;
    void Close(bool direct) override;
    void DoDestroy() override;
    void OnPressBack() override;

    void OnPause();
    void OnOpenShop();
    void OnOpenVipFullPanel();
    void OnShowFreeVideoPanel();
    void OnDownBall();
    void OnTouchDown(engine::GameObject* target);
    void OnBallMgrCtrlChange(int mode);
    void OpenGuideAnim();
    void CloseGuideAnim();
    void UpdateGameCoins(int coins);
    void UpdateGoldAimTryTime(const std::string& text);
    void UpdateGoldAimTryState(int state);
    void UpdatePropInventory();
    void refreshPropUI();
    void OnWatchAds();
    void WatchAdSuccessed();
    void RandomChangeADprop();

    // Relay handlers.
    void OnBallPositionChange(int ballCount, int extraBalls, engine::Vec2 position);
    void OnAddSpeedControll(int speed);
    void OnChangeShootState(bool isShooting, bool addBallAllowed);
    void OnChangeScore(int score, float fill);
    void OnCheckPoint(int level);
    void onChangeRemainRow(int rows);
    void OnClosedDeadWarning();

    void AddCostCoins(std::shared_ptr<MCostCoinsComponent> label);

    MGamePanelView* view() const { return MV.get(); }
    const std::array<std::shared_ptr<MPropBtnComp>, PROP_COUNT>& propBtnComps() const {
        return _propBtnComps;
    }
    const std::vector<std::shared_ptr<MCostCoinsComponent>>& costCompList() const { return _costCompList; }
    int PropKey() const { return _propKey; }
    int viewVideoTimes() const { return _viewVideoTimes; }
    bool hasVideo() const { return _hasVideo; }
    float cdTime() const { return _cdTime; }
    float worldWidth() const { return _worldWidth; }
    float worldDivCanvas() const { return _worldDivCanvas; }
    float canvasDivScreen() const { return _canvasDivScreen; }
    float propBarScale() const { return _propBarScale; }
    // Whether the bar was the topmost panel when a full page above it last went away. Nothing
    // acts on it: the game's entry keeps the banner up.
    bool isOnTopAgain() const { return _isOnTopAgain; }

  private:
    void InitPropBtnComponents();
    void Deal2FixGameUIRect();
    void Deal2ResetAndUpdateUIComponent();
    void SetFirstPropBtnOpenIdel();
    // Shows or hides the shooting row through its animator; atOnce jumps to the end of the clip.
    void PlayShootingRow(bool show, bool atOnce = false);
    void Change2ShowIdelStatePropBtn(float delay);
    void Deal2AddGamingAction();
    void Deal2RemoveGamingAction();
    void DestroyCostComps();
    void SetStar(engine::Image* star, bool lit);
    void Bind(engine::Button* button, void (MGamePanel::*handler)());
    engine::RectTransform* CurrentGuide() const;
    void OnPanelStateChange(const framework::VPanelPtr& panel, framework::EPanelState state);
    void RemovePanelStateListener();

    engine::Ref<MGamePanelView> MV;
    engine::Ref<engine::RectTransform> _rect_ballCount;
    engine::Ref<engine::Button> _btn_touchArea;
    std::array<std::shared_ptr<engine::Sprite>, 3> _addspeedSP;
    std::shared_ptr<engine::Sprite> _star_1, _star_2;
    std::array<engine::Ref<engine::Image>, 3> _img_stars;
    std::vector<std::shared_ptr<MCostCoinsComponent>> _costCompList;
    std::weak_ptr<framework::VLogic> _gamingScene;
    bool _hasVideo = false;
    float _cdTime = 0;
    float _worldWidth = 0;
    float _worldDivCanvas = -1;
    float _canvasDivScreen = 0;
    // The prop rows are laid out for a wide bar under the template's lower area; on narrower
    // screens, or where the board leaves less room below it, they shrink to fit.
    float _propBarScale = 1;
    float _designedDownHeight = 0;
    std::optional<float> _designedRowY;
    engine::Ref<engine::RectTransform> _preGuideObj;
    engine::Ref<engine::CanvasGroup> _idelCanvasGroup, _shootCanvasGroup;
    engine::Ref<engine::Animator> _shootAnim;
    std::array<std::shared_ptr<MPropBtnComp>, PROP_COUNT> _propBtnComps;
    std::shared_ptr<framework::PropbtnSheetData> _PropbtnSheetData;
    bool startCDtime = true;
    int _propKey = 0;
    int _viewVideoTimes = 0;
    uint32_t _idleUnlockCall = 0;
    int _stateHandle = 0;
    bool _isOnTopAgain = false;

    struct Handle {
        std::function<void()> remove;
    };
    std::vector<Handle> _relayHandles;
    std::vector<Handle> _startHandles;
    std::vector<std::pair<engine::Ref<engine::Button>, int>> _listeners;
};
