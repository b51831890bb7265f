#pragma once
#include <memory>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "game/data/MTask.h"
#include "game/screens/MPanel.h"

class MTaskPanelView : public framework::VUIView {
    ENGINE_TYPE(MTaskPanelView, framework::VUIView)
  public:
    engine::Button* back_button() const { return GetField<engine::Button>("back_button"); }
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::ScrollRect* scroll_scrollrect() const {
        return GetField<engine::ScrollRect>("scroll_scrollrect");
    }
    // The scroll view's content area and viewport, bound by path since templates cannot link them.
    engine::RectTransform* content() const { return GetField<engine::RectTransform>("content"); }
    engine::RectTransform* viewport() const { return GetField<engine::RectTransform>("viewport"); }
};

class MTaskCompView : public framework::VUIView {
    ENGINE_TYPE(MTaskCompView, framework::VUIView)
  public:
    engine::Text* num_text() const { return GetField<engine::Text>("num_text"); }
    engine::Text* content_text() const { return GetField<engine::Text>("content_text"); }
    engine::Slider* bar_slider() const { return GetField<engine::Slider>("bar_slider"); }
    engine::Text* pro_text() const { return GetField<engine::Text>("pro_text"); }
    engine::Button* act_button() const { return GetField<engine::Button>("act_button"); }
    engine::Text* act_text() const { return GetField<engine::Text>("act_text"); }
    engine::Image* finished_image() const { return GetField<engine::Image>("finished_image"); }
};

// One task chain on the task panel: the step's description and reward, a progress bar and one
// button that claims the reward or leads to where the deed is done.
class MTaskComp : public framework::VPoolUIComponent {
    ENGINE_TYPE(MTaskComp, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "task_comp";
    static constexpr int CLAIM_TEXT = 117002;
    static constexpr int GO_TEXT = 117003;
    static constexpr int GIFT_TITLE_TEXT = 110001;
    static constexpr int GIFT_CONTENT_TEXT = 110002;

    MTaskComp(MTaskPtr task, engine::Transform* parent);

    void InitComp();
    void OnPlayGame();
    void OnReceiveReward();
    const MTaskPtr& task() const { return _task; }
    const MTaskInfo& info() const { return _info; }
    MTaskCompView* view() const { return MV.get(); }

    void DoDestroy() override;

  private:
    // Listeners hold the item weakly: an item destroyed under a pending click does nothing.
    void Listen(void (MTaskComp::*handler)());

    // Lives exactly as long as the item. The first draw runs in the constructor, before any
    // shared pointer owns the item, so its listener cannot hold a weak pointer to the item.
    std::shared_ptr<char> _alive = std::make_shared<char>();

    engine::Ref<MTaskCompView> MV;
    MTaskPtr _task;
    MTaskInfo _info;
    engine::Ref<engine::Image> _btnImage;
};

using MTaskCompPtr = std::shared_ptr<MTaskComp>;

// The daily tasks screen: one item per task chain, built afresh at each opening.
class MTaskPanel : public MPanel {
    ENGINE_TYPE(MTaskPanel, MPanel)
  public:
    static constexpr int TITLE_TEXT = 117001;
    static constexpr int CLICK_SOUND = 10003;
    // Space between two items, in canvas units.
    static constexpr float ITEM_GAP = 16.f;

    MTaskPanel();

    // Lets templates carry the panel's and the item's views and a scroll view.
    static void RegisterComponents();

    const std::vector<MTaskCompPtr>& taskCompList() const { return _taskCompList; }

    std::vector<std::string> PreLoadComponents(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Closed() override;
    void UpdateLanguage() override;
    void OnPressBack() override;
    void OnClose();

  private:
    void DestroyItems();

    engine::Ref<MTaskPanelView> MV;
    engine::Ref<engine::RectTransform> _content;
    std::vector<MTaskCompPtr> _taskCompList;
    int _backHandle = 0;
};
