/*
 * Fills the prop help, a scrolling list with one line per row of the prop-button table. The
 * preload methods name the atlas and the line prefab; DoStart then takes the view, builds the list
 * and binds the close button. The list creates its lines through a factory and steers them by the
 * refresh and hide methods, so one line object can show different rows over time.
 */
#include "game/screens/MPropTipsPanel.h"

#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MScreenTools.h"

using namespace framework;

// --- Line -------------------------------------------------------------------------------------

MPropTipsComp::MPropTipsComp(PropbtnRowPtr data, engine::Transform* parent)
    : VPoolUIComponent(PREFAB_NAME, parent), _data(std::move(data)) {
    MV = engine::Ref<MPropTipCompView>(GetView<MPropTipCompView>());
    RefleshMessageSelf();
}

void MPropTipsComp::RefleshMessageSelf() {
    // Either may be missing, and the line then keeps what it last showed.
    if (!MV || !_data) return;
    if (engine::Text* decr = MV->decr_text()) decr->text = VTools::GetLanguageText(_data->picdecr);
    if (engine::Image* icon = MV->icon_image())
        icon->sprite = screens::AtlasSprite(screens::GAME_ATLAS, _data->picname);
}

void MPropTipsComp::RefleshCompMessage(const PropbtnRowPtr& data) {
    // A line that HideCompSelf switched off must be visible again before it shows another row.
    if (gameobject() && !gameobject()->activeSelf()) gameobject()->SetActive(true);
    _data = data;
    RefleshMessageSelf();
}

void MPropTipsComp::HideCompSelf() {
    // Only switches the object off; the line and its row stay, ready for RefleshCompMessage.
    if (gameobject()) gameobject()->SetActive(false);
}

void MPropTipsComp::DoDestroy() {
    if (isDestroyed()) return;
    // The pooled object is handed back visible, ready for its next user.
    if (gameobject() && !gameobject()->activeSelf()) gameobject()->SetActive(true);
    VPoolUIComponent::DoDestroy();
}

// --- Panel ------------------------------------------------------------------------------------

void MPropTipsPanel::RegisterComponents() {
    VUIView::RegisterViewType<MPropTipPanelView>("MPropTipPanelView");
    VUIView::RegisterViewType<MPropTipCompView>("MPropTipCompView");
    screens::RegisterScreenComponents();
}

// The view types are registered here so that they are known before DoStart asks for the view.
MPropTipsPanel::MPropTipsPanel() : MPanel("propTips_panel", MPanelType::Middle) { RegisterComponents(); }

std::vector<std::string> MPropTipsPanel::PreLoadUGUIAtlas(const ObjectArray&) {
    return {screens::GAME_ATLAS};
}

std::vector<std::string> MPropTipsPanel::PreLoadComponents(const ObjectArray& args) {
    // Starts from the base class's list, so its own components are still preloaded.
    std::vector<std::string> paths = MPanel::PreLoadComponents(args);
    paths.push_back(VUIModule::UIAssetShortPath(MPropTipsComp::PREFAB_NAME, EUIAsset::Component));
    return paths;
}

void MPropTipsPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MPropTipPanelView>(GetView<MPropTipPanelView>());
    if (!MV) return;
    Deal2PropDecrScrollView();
    _closeHandle = screens::BindClick(MV->close_button(), this, &MPropTipsPanel::OnClose);
}

void MPropTipsPanel::Deal2PropDecrScrollView() {
    // Rows already gathered are kept, so a second call cannot append them twice.
    if (_propBtnDatas.empty()) {
        auto pool = V::Pool<VSheetDataPool>();
        if (auto sheet = pool ? pool->GetSheet<PropbtnSheetData>("") : nullptr)
            for (const auto& [key, row] : sheet->key2RowDataDict()) _propBtnDatas.push_back(row);
    }
    engine::ScrollRect* scroll = MV->scroll_scrollrect();
    if (!scroll) return;
    // Content already set on the scroll view wins; the view's own field only fills a gap.
    if (!scroll->content() && MV->content()) scroll->setContent(MV->content());
    engine::RectTransform* content = scroll->content();
    auto* scrollRect = scroll->gameObject()->GetComponent<engine::RectTransform>();
    // Measured on the scroll view itself, the visible window, and not on the content that moves
    // inside it.
    const float viewLength = scrollRect ? scrollRect->rect().height : 0.f;
    engine::Transform* parent = content ? &content->gameObject()->transform() : nullptr;
    // The list gets its own copy of the vector, though the rows in it are shared, so later changes
    // to _propBtnDatas do not reach it. The factory keeps a raw parent pointer, so the content has
    // to outlive the list.
    _propdecrEndlessScrollV = std::make_unique<List>(
        scroll, viewLength, _columnMax, engine::Vec2{CELL_WIDTH, CELL_HEIGHT}, VItemPadding{0, 0, 10, 10},
        std::make_shared<const std::vector<PropbtnRowPtr>>(_propBtnDatas), false,
        [parent](const PropbtnRowPtr& row) { return std::make_shared<MPropTipsComp>(row, parent); }, true);
}

void MPropTipsPanel::UpdateLanguage() {
    // The view is fetched here too, so the title is set even when this runs before DoStart; the
    // list is then still null and is skipped.
    if (!MV) MV = engine::Ref<MPropTipPanelView>(GetView<MPropTipPanelView>());
    if (MV && MV->title_text()) MV->title_text()->text = VTools::GetLanguageText(TITLE_TEXT);
    // The lines read their texts when drawn; redraw them in the language now in use.
    if (_propdecrEndlessScrollV) _propdecrEndlessScrollV->RefleshAllShowingItemsState();
}

void MPropTipsPanel::OnClose() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MPropTipsPanel>(true);
}

void MPropTipsPanel::DoDestroy() {
    if (MV && MV->close_button() && _closeHandle != 0)
        MV->close_button()->onClick.RemoveListener(_closeHandle);
    _closeHandle = 0;
    // The list lets go of the scroll view before it is freed, and both come before the base
    // teardown, while the widgets still exist.
    if (_propdecrEndlessScrollV) _propdecrEndlessScrollV->RemoveEndlessControll();
    _propdecrEndlessScrollV.reset();
    MPanel::DoDestroy();
}
