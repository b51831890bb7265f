#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "game/screens/MPanel.h"
#include "game/store/MStoreTools.h"

class MDailyPanelView : public framework::VUIView {
    ENGINE_TYPE(MDailyPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Button, collect_button)
    STORE_VIEW_FIELD(engine::Text, collect_text)
    STORE_VIEW_FIELD(engine::Button, video_button)
    STORE_VIEW_FIELD(engine::RectTransform, adreward_recttransform)
    STORE_VIEW_FIELD(engine::Text, adreward_text)
    STORE_VIEW_FIELD(engine::Button, qxtask_button)
    STORE_VIEW_FIELD(engine::Text, qxtask_text)
    STORE_VIEW_FIELD(engine::RectTransform, items_recttransform)
};

class MDayCompView : public framework::VUIView {
    ENGINE_TYPE(MDayCompView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Image, pic_image)
    STORE_VIEW_FIELD(engine::Text, num_text)
    STORE_VIEW_FIELD(engine::Text, day_text)
    STORE_VIEW_FIELD(engine::Animator, got_animation)
};

// One day of the login cycle: its reward picture and amount, and the mark of a day taken.
class MDailyItemComp : public framework::VPoolUIComponent {
    ENGINE_TYPE(MDailyItemComp, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "daygift_comp";
    struct DailyCompArgs {
        std::shared_ptr<engine::Sprite> sprite;
        engine::Vec2 vector{0, 0};
    };

    MDailyItemComp(engine::Transform* parent, float x, float y, int number, int day);
    void UpdateState(bool isShowEffect);
    // The day's label in the current language.
    void UpdateDayText();
    static DailyCompArgs GetDiamondPic(int num, int day);
    // The sprite name GetDiamondPic takes.
    static const char* DiamondPicName(int num, int day);
    void DoDestroy() override;

    int day() const { return _day; }
    MDayCompView* view() const { return MV.get(); }
    // Whether the "got" mark shows.
    bool GotShown() const;

  private:
    int _day = 0;
    DailyCompArgs _args;
    engine::Ref<MDayCompView> MV;
};

// The seven-day login gift: today's coins once a day, and once more for a rewarded video.
class MDailyGiftPanel : public MPanel {
    ENGINE_TYPE(MDailyGiftPanel, MPanel)
  public:
    static constexpr int DAYS = 7;
    static constexpr const char* VIDEO_PLACEMENT = "signin";

    MDailyGiftPanel();
    static void RegisterComponents();
    std::vector<std::string> PreLoadComponents(const framework::ObjectArray& args) override;
    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;

    void OnCollect();
    void OnWatchAds();
    void OnClose();
    void OnShowTaskListOffer();

    MDailyPanelView* view() const { return MV.get(); }
    const std::vector<std::shared_ptr<MDailyItemComp>>& items() const { return _itemList; }

  private:
    void InitItemList();
    void UpdateVideoBtnState();
    void UpdateCollectBtnState();
    void UpdateButtonState();
    void WatchAdSuccessed();
    // The row of login day t (1 based); null with an error naming the table when it has none.
    std::shared_ptr<framework::LoginFreeGiftRowData> RowOfDay(int t) const;

    engine::Ref<MDailyPanelView> MV;
    std::vector<std::shared_ptr<MDailyItemComp>> _itemList;
    std::vector<std::shared_ptr<framework::LoginFreeGiftRowData>> _rowList;
    engine::Ref<engine::Image> _collectImage;
    std::vector<engine::Vec2> _itemPositions;
    engine::Vec2 _collectPosition{}, _videoPosition{};  // the template's places of the two buttons
};
