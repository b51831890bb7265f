/*
 * Fills the level list panel and its cells and turns a click on a cell into a started level.
 * Opening the panel builds a new recycling scroll over the data module's level rows and jumps to
 * the player's progress; closing or destroying it drops the scroll. The scroll creates cells
 * through a factory and hands them other rows later, so a cell draws everything from its current
 * row, the unlocked count and the archive. A click on an open level closes the panel, and the rest
 * runs in the close callback, which starts the level and opens the game panel.
 */
#include "game/screens/MChallengePanel.h"

#include "bridges/MPandrelADModule.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/play/GameScene.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MScreenFlow.h"

using namespace framework;
using screens::SetActive;

// --- Cell -------------------------------------------------------------------------------------

MItemChallComponent::MItemChallComponent(LevelRowPtr row, engine::Transform* parent)
    : VPoolUIComponent(PREFAB_NAME, parent), _levelRowdata(std::move(row)) {
    // Without a view the cell stays an empty shell: the constructor stops below before any
    // listener is bound, and the other methods test MV before they use it.
    MV = engine::Ref<MChallCompView>(GetView<MChallCompView>());
    _star_1 = screens::GameSprite(STAR_ON);
    _star_2 = screens::GameSprite(STAR_OFF);
    if (!MV) return;
    _img_stars = {engine::Ref<engine::Image>(MV->star1_image()),
                  engine::Ref<engine::Image>(MV->star2_image()),
                  engine::Ref<engine::Image>(MV->star3_image())};
    if (engine::Text* num = MV->num_text(); num && _levelRowdata)
        num->text = std::to_string(_levelRowdata->sortIndex);
    if (engine::Button* play = MV->play_button()) {
        std::weak_ptr<char> alive = _alive;
        play->onClick.AddListener([this, alive] {
            if (alive.expired() || isDestroyed()) return;
            // OnClick closes the panel, which drops the scroll and may release this cell. The
            // strong reference keeps the cell alive until the handler returns.
            auto keep = weak_from_this().lock();
            OnClick();
        });
    }
    RefleshMessageSelf();
}

// Redraws lock, stars and visibility from the stored row. It does not write the level number; the
// constructor and RefleshCompMessage do that.
void MItemChallComponent::RefleshMessageSelf() {
    if (!MV || !_levelRowdata) return;
    const int unlocked = screens::UnlockedCount();
    // Levels open in sortIndex order: with an unlocked count of 5, the cell for 5 is open and the
    // one for 6 is locked. OnClick repeats this test, so both must change together.
    if (unlocked < _levelRowdata->sortIndex) {
        SetActive(MV->lock_image(), true);
        SetActive(MV->unlock_image(), false);
    } else {
        SetActive(MV->lock_image(), false);
        SetActive(MV->unlock_image(), true);
        auto archive = V::ArchiveModule<MArchiveModule>();
        int stars = archive ? archive->GetStageStarsByIndexFormJson(_levelRowdata->sortIndex) : 0;
        // A value outside 1 to 3 counts as no stars and is not clamped: 2 gives on, on, off, while
        // 4 gives three dark stars.
        if (stars < 1 || stars > 3) stars = 0;
        for (int i = 0; i < 3; ++i)
            if (engine::Image* img = _img_stars[i].get()) img->sprite = i < stars ? _star_1 : _star_2;
    }
    // A recycled cell may have been hidden by HideCompSelf, so each successful redraw shows it
    // again.
    ShowItem();
}

// Gives a recycled cell its next row. A null row is stored too, but then the number, the look and
// the visibility stay as they were, and OnClick ignores clicks.
void MItemChallComponent::RefleshCompMessage(const LevelRowPtr& row) {
    _levelRowdata = row;
    if (MV && MV->num_text() && row) MV->num_text()->text = std::to_string(row->sortIndex);
    RefleshMessageSelf();
}

void MItemChallComponent::HideCompSelf() { HideItem(); }

void MItemChallComponent::ShowItem() {
    if (engine::GameObject* go = gameobject(); go && !go->activeSelf()) go->SetActive(true);
}

void MItemChallComponent::HideItem() {
    if (engine::GameObject* go = gameobject(); go && go->activeSelf()) go->SetActive(false);
}

void MItemChallComponent::OnClick() {
    if (!_levelRowdata) return;
    // The key is copied out because the close callback may run when the cell and its row pointer
    // are gone; the callback must not capture this.
    const int key = _levelRowdata->key;
    if (screens::UnlockedCount() < _levelRowdata->sortIndex) {
        engine::Log::Error("unlock");
        return;
    }
    // The advertisement check comes after the lock test, so a click on a locked level never
    // reaches it.
    MADStartLevelModule::CheckAndShowAD();
    LogInfo("_levelRowdata = " + std::to_string(_levelRowdata->sortIndex));
    auto ui = V::UIModule();
    if (!ui) return;
    ui->ClosePanel<MChallengePanel>(false, [key](const VPanelPtr&) {
        auto scene = screens::CurrentGamingScene();
        if (!scene) return;
        auto ui = V::UIModule();
        if (!ui) return;
        // A level that cannot start sends the player back to the list, with its tip.
        if (scene->StartGame(BlockMgrType::stageBlockMgr, key))
            ui->OpenPanel<MGamePanel>(false);
        else
            ui->OpenPanel<MChallengePanel>(false);
    });
}

// Returns early once the cell is destroyed. Otherwise it drops the row and the click listener and
// leaves the object active with all three stars dark, before the base class takes over. That way
// nothing of the last level stays on it.
void MItemChallComponent::DoDestroy() {
    if (isDestroyed()) return;
    _levelRowdata.reset();
    if (MV && MV->play_button()) MV->play_button()->onClick.RemoveAllListeners();
    ShowItem();
    for (auto& img : _img_stars)
        if (img) img->sprite = _star_2;
    VPoolUIComponent::DoDestroy();
}

// --- Panel ------------------------------------------------------------------------------------

void MChallengePanel::RegisterComponents() {
    // These names are what templates use to carry the views, so they must match the template data.
    VUIView::RegisterViewType<MChallPanelView>("MChallPanelView");
    VUIView::RegisterViewType<MChallCompView>("MChallCompView");
    screens::RegisterScreenComponents();
}

MChallengePanel::MChallengePanel() : MPanel("challenge_panel", MPanelType::Full) { RegisterComponents(); }

std::vector<std::string> MChallengePanel::PreLoadUGUIAtlas(const ObjectArray&) {
    return {screens::GAME_ATLAS};
}

std::vector<std::string> MChallengePanel::PreLoadComponents(const ObjectArray&) {
    return {VUIModule::UIAssetShortPath(MItemChallComponent::PREFAB_NAME, EUIAsset::Component)};
}

void MChallengePanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MChallPanelView>(GetView<MChallPanelView>());
    if (!MV) return;
    if (engine::ScrollRect* scroll = MV->scroll_scrollrect()) {
        // Content and viewport are filled in only where the template left them unset; a link that
        // already exists wins.
        if (!scroll->content() && MV->content()) scroll->setContent(MV->content());
        if (!scroll->viewport() && MV->viewport()) scroll->setViewport(MV->viewport());
    }
    screens::Bind(MV->back_button(), shared_from_this(), &MChallengePanel::OnClose);
}

// Builds the scroll from scratch, after stopping any earlier one. If the scroll view or the data
// module is absent, no scroll exists afterwards, and callers have to test for that.
void MChallengePanel::Deal2StageScrollView() {
    StopScroll();
    engine::ScrollRect* scroll = MV ? MV->scroll_scrollrect() : nullptr;
    auto data = MM::MDataAssetModule();
    if (!scroll || !data) return;
    // The list's rows belong to the data module for the whole run; the scroll only reads them.
    const MDataAssetModule::LevelList& rows = data->levelInfoDataList();
    // The aliasing constructor with an empty owner gives a shared_ptr that points at the rows but
    // owns nothing, so dropping it never deletes the module's list. Its use count is 0, so a
    // weak_ptr made from it would count as expired.
    auto list = std::shared_ptr<const std::vector<LevelRowPtr>>(std::shared_ptr<void>{}, &rows);
    float viewLength = 0;
    if (auto* rt = scroll->gameObject()->GetComponent<engine::RectTransform>())
        viewLength = rt->rect().height;
    engine::Transform* parent = scroll->content() ? &scroll->content()->gameObject()->transform() : nullptr;
    // The factory captures the parent as a raw pointer, so the scroll must not outlive the content
    // object. DoDestroy therefore stops the scroll before the base class is destroyed.
    _stageEndlessScrollV = std::make_unique<MChallengeScroll>(
        scroll, viewLength, _columnMax, engine::Vec2{CELL_SIZE, CELL_SIZE},
        VItemPadding{CELL_MARGIN, CELL_MARGIN, CELL_MARGIN, CELL_MARGIN}, list, true,
        [parent](const LevelRowPtr& row) { return std::make_shared<MItemChallComponent>(row, parent); },
        true);
}

// The list is rebuilt at each opening, so its cells read the unlocked count and stars of that
// moment. Building and positioning come before the base class opens the panel.
void MChallengePanel::Open(bool direct, const ObjectArray& args) {
    if (!MV) MV = engine::Ref<MChallPanelView>(GetView<MChallPanelView>());
    Deal2StageScrollView();
    if (_stageEndlessScrollV) {
        // The cell after the newest level, kept inside the list when every level is open.
        int index = screens::UnlockedCount();
        const int count = _stageEndlessScrollV->itemAllRowCount() * _columnMax;
        // The upper limit must be applied before the lower one. With 3 rows of 4, count is 12 and
        // the index stays within 0 to 11; with no rows, count is 0, the index becomes -1 and the
        // next line lifts it to 0.
        if (index > count - 1) index = count - 1;
        if (index < 0) index = 0;
        _stageEndlessScrollV->GoToItemPosition(index);
    }
    MPanel::Open(direct, args);
}

void MChallengePanel::Close(bool direct) {
    MPanel::Close(direct);
    StopScroll();
}

// Detaches the scroll before releasing it. It may be called repeatedly, as happens when a closed
// panel is destroyed.
void MChallengePanel::StopScroll() {
    if (_stageEndlessScrollV) _stageEndlessScrollV->RemoveEndlessControll();
    _stageEndlessScrollV.reset();
}

void MChallengePanel::UpdateLanguage() {
    if (!MV) MV = engine::Ref<MChallPanelView>(GetView<MChallPanelView>());
    if (!MV) return;
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (engine::Text* title = MV->title_text()) title->text = VTools::GetLanguageText(TITLE_TEXT);
    // The totals are fixed texts, not counted from the level table: 2000 levels with up to 3 stars
    // each make 6000. Without an archive the text reads "0/6000".
    if (engine::Text* stars = MV->stars_text())
        stars->text = std::to_string(archive ? archive->GetAllStarsCount() : 0) + STARS_OF;
    if (engine::Text* level = MV->level_text())
        level->text = std::to_string(screens::UnlockedCount()) + LEVELS_OF;
}

void MChallengePanel::OnPressBack() {
    MPanel::OnPressBack();
    OnClose();
}

void MChallengePanel::OnClose() {
    auto ui = V::UIModule();
    if (!ui) return;
    // The home panel is opened first and this one is closed from its callback, so the list is not
    // taken away before the home panel is there.
    ui->OpenPanel<MHomePanel>(true, [](const VPanelPtr&) {
        if (auto ui = V::UIModule()) ui->ClosePanel<MChallengePanel>(false);
    });
}

void MChallengePanel::Deal2RefleshStageItem() {
    if (_stageEndlessScrollV) _stageEndlessScrollV->RefleshAllShowingItemsState();
}

void MChallengePanel::DoDestroy() {
    StopScroll();
    if (MV && MV->back_button()) MV->back_button()->onClick.RemoveAllListeners();
    MPanel::DoDestroy();
}
