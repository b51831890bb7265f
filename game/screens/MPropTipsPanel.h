/*
 * Declares the prop help as two layers: a panel that owns a scrolling list, and a line component
 * that the list creates and refills. Each has a view for typed access to its template's widgets.
 * Rows are passed as shared pointers, so the panel, the list and the lines refer to the same table
 * data without copying it.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/IEndlessScroll.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/UGUIEndlessScrollV.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "game/screens/MPanel.h"

// Registered under its class name in RegisterComponents, so the class, that string and the
// templates must be renamed together.
class MPropTipPanelView : public framework::VUIView {
    ENGINE_TYPE(MPropTipPanelView, framework::VUIView)
  public:
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::ScrollRect* scroll_scrollrect() const {
        return GetField<engine::ScrollRect>("scroll_scrollrect");
    }
    // The scroll view's content area, bound by path since templates cannot link it themselves.
    engine::RectTransform* content() const { return GetField<engine::RectTransform>("content"); }
    engine::Button* close_button() const { return GetField<engine::Button>("close_button"); }
};

class MPropTipCompView : public framework::VUIView {
    ENGINE_TYPE(MPropTipCompView, framework::VUIView)
  public:
    engine::Image* icon_image() const { return GetField<engine::Image>("icon_image"); }
    engine::Text* decr_text() const { return GetField<engine::Text>("decr_text"); }
};

using PropbtnRowPtr = std::shared_ptr<framework::PropbtnRowData>;

// One line of the prop help: the prop's icon and its description.
class MPropTipsComp : public framework::VPoolUIComponent,
                      public framework::IEndlessScrollComp<PropbtnRowPtr> {
    ENGINE_TYPE(MPropTipsComp, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "derc_prop_comp";

    MPropTipsComp(PropbtnRowPtr data, engine::Transform* parent);

    void HideCompSelf() override;
    // Gives the line another row and draws it, while RefleshMessageSelf redraws the row it already
    // has, as a change of language needs.
    void RefleshCompMessage(const PropbtnRowPtr& data) override;
    void RefleshMessageSelf() override;
    void DoDestroy() override;

    MPropTipCompView* view() const { return MV.get(); }

  private:
    PropbtnRowPtr _data;
    engine::Ref<MPropTipCompView> MV;
};

// The prop help, opened from the pause panel: one line per row of the prop-button table.
class MPropTipsPanel : public MPanel {
    ENGINE_TYPE(MPropTipsPanel, MPanel)
  public:
    static constexpr int TITLE_TEXT = 115001;
    static constexpr float CELL_WIDTH = 540;
    // The list reckons with this height for each line: a view 600 high holds five lines before
    // padding.
    static constexpr float CELL_HEIGHT = 120;

    MPropTipsPanel();
    static void RegisterComponents();

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    std::vector<std::string> PreLoadComponents(const framework::ObjectArray& args) override;
    void DoStart() override;
    void UpdateLanguage() override;
    void OnClose();
    void DoDestroy() override;

    using List = framework::UGUIEndlessScrollV<MPropTipsComp, PropbtnRowPtr>;
    // Null until DoStart has built the list, and again after DoDestroy.
    const List* list() const { return _propdecrEndlessScrollV.get(); }

  private:
    void Deal2PropDecrScrollView();

    engine::Ref<MPropTipPanelView> MV;
    // Filled on the first build and kept, so the table is read only while this is empty.
    std::vector<PropbtnRowPtr> _propBtnDatas;
    std::unique_ptr<List> _propdecrEndlessScrollV;
    // One column gives each prop a line of its own.
    int _columnMax = 1;
    // 0 means that no listener is bound; any other value is the handle that DoDestroy passes to
    // RemoveListener.
    int _closeHandle = 0;
};
