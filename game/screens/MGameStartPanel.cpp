/*
 * Runs the screen shown before a level: it draws the level's grid as a small scrollable preview,
 * offers extra balls for watched videos, and closes itself when Play is pressed. Open takes the
 * level data and sets buttons and scroll position; Opened then builds the preview shapes and looks
 * up the add-ball row for the level. The video count, the balls earned and the current offer are
 * shared between Open, the reward callback and the add-ball tip, and one flag decides whether the
 * next Open keeps or clears them. DoStart must have found the view first, because most methods
 * return early or skip their UI work without it.
 */
#include "game/screens/MGameStartPanel.h"

#include <algorithm>
#include <string>

#include "bridges/MFBEvent.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/assets/Prefab.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/play/GamingScene.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlockMgr.h"
#include "game/screens/MScreenTools.h"
#include "game/screens/MaddBallTipPanel.h"
#include "game/store/MPayRequest.h"
#include "game/store/MPromotionModule.h"
#include "game/store/MShopPanel.h"

using namespace framework;
using engine::Vec2;

namespace {

constexpr int REMOVE_AD_TEXT = 102028;
constexpr int PLAY_TEXT = 130001;
constexpr int SUPER_AIM_TEXT = 102019;
constexpr int NO_VIDEO_TEXT = 102027;
constexpr int MAX_BALLS_TEXT = 130002;
constexpr const char* SUPER_AIM_PRICE = "￥12.00";
// The sum of the three offers, 10 + 15 + 20, written out by hand. It does not follow
// FIRST_ADD_BALLS, ADD_BALLS_STEP or MAX_ADD_BALL_VIDEOS, so changing one of those means changing
// this text too.
constexpr const char* ALL_VIDEOS_WATCHED = "+45 balls";
const engine::Color kAddBallOn = engine::Color::FromRgba8(252, 120, 56, 255);
const engine::Color kAddBallOff = engine::Color::FromRgba8(115, 115, 115, 255);

// Grid codes the preview draws.
bool IsRunCode(int code) { return code == 1 || code == 2 || (code >= 7 && code <= 10); }
bool IsPreviewProp(int code) { return code == 18 || code == 19 || code == 20 || code == 24; }

// The map's size serves as the next key, giving 0, 1, 2 and so on. This stays unique because the
// preview maps only grow through this function; erasing an entry would let emplace meet a used key
// and drop the shape.
void Add(engine::ShapeMeshEffect::ShapeMap& map, std::vector<Vec2> corners) {
    const int key = static_cast<int>(map.size());
    map.emplace(key, std::move(corners));
}

// Gives null both for an unbound image and for one that lacks the effect, so callers need a single
// test.
template <class Effect>
Effect* EffectOn(engine::Image* image) {
    return image ? image->gameObject()->GetComponent<Effect>() : nullptr;
}

// Null when there is no scene module or the current scene is not the play scene, so callers test
// the result before reaching for its managers.
std::shared_ptr<GamingScene> PlayScene() {
    auto scenes = V::SceneMudule();
    return scenes ? LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
}

// Template fields of the preview effects: "color32" of the block colour (0..1 floats).
template <class Effect>
engine::Component* MakeEffect(engine::GameObject& go, const nlohmann::json& fields,
                              const engine::InstantiateContext&) {
    // The colour is optional: with fewer than three numbers the effect keeps its own default, and
    // a missing fourth number means an alpha of 1.
    auto* effect = go.AddComponent<Effect>();
    if (effect && fields.contains("color32") && fields["color32"].is_array() &&
        fields["color32"].size() >= 3) {
        const auto& c = fields["color32"];
        effect->vertexColor = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                               c.size() > 3 ? c[3].get<float>() : 1.f};
    }
    return effect;
}

}  // namespace

// --- Preview ----------------------------------------------------------------------------------

MGameStartPreview MGameStartPanel::CaculateVertForImageEffect(
    const std::vector<std::vector<int>>& typeArrays) {
    MGameStartPreview preview;
    // Indexing creates an empty map for each previewed prop, so a level without that prop still
    // hands its image an empty set of shapes, replacing those of the level shown before.
    for (int code : {19, 18, 20, 24}) preview.props[code];
    // Rows are walked from the last upwards, starting two cells below zero: with 60-unit cells the
    // last row spans y -120 to -60, and the third from last starts at 0.
    int b = -2;
    for (auto row = typeArrays.rbegin(); row != typeArrays.rend(); ++row, ++b) {
        const float y0 = b * bsize, y1 = y0 + bsize;
        const int columns = static_cast<int>(row->size());
        // Column edges are measured from the middle of a nine-column grid: column 0 starts at (0 -
        // 4.5) * 60 = -270 and the ninth column ends at 270.
        auto left = [](int j) { return (static_cast<float>(j) - sizeH) * bsize; };
        // Left edge of the run of plain blocks being merged, while one is open.
        bool inRun = false;
        float runStart = 0;
        // Neighbouring plain blocks become one rectangle. In a row starting 1, 2, 3 the run opens
        // at -270 and closes at -150, where the triangle of code 3 begins. Does nothing while no
        // run is open, so it can be called at every other cell.
        auto closeRun = [&](float x) {
            if (!inRun) return;
            Add(preview.blocks, {{runStart, y0}, {runStart, y1}, {x, y1}, {x, y0}});
            inRun = false;
        };
        for (int j = 0; j < columns; ++j) {
            const int code = (*row)[static_cast<size_t>(j)];
            const float x0 = left(j), x1 = left(j + 1);
            if (IsRunCode(code)) {
                if (!inRun) {
                    inRun = true;
                    runStart = x0;
                }
                continue;
            }
            closeRun(x0);
            // The right angle sits in the corner the code names.
            switch (code) {
                case 3:
                    Add(preview.blocks, {{x0, y0}, {x0, y1}, {x1, y0}});
                    break;
                case 4:
                    Add(preview.blocks, {{x0, y0}, {x1, y1}, {x1, y0}});
                    break;
                case 5:
                    Add(preview.blocks, {{x0, y1}, {x1, y1}, {x1, y0}});
                    break;
                case 6:
                    Add(preview.blocks, {{x0, y0}, {x0, y1}, {x1, y1}});
                    break;
                default:
                    // Props are drawn smaller than their cell: 16 units each way from its centre,
                    // so one in the middle column spans x -16 to 16. Any other code draws nothing
                    // and leaves a gap.
                    if (IsPreviewProp(code)) {
                        const Vec2 c{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
                        const float h = psize * 0.5f;
                        Add(preview.props[code],
                            {{c.x - h, c.y - h}, {c.x - h, c.y + h}, {c.x + h, c.y + h}, {c.x + h, c.y - h}});
                    }
                    break;
            }
        }
        // A run that reaches the right edge meets no cell to end it, so it is closed here; without
        // this a fully filled row would not be drawn.
        closeRun(left(columns));
    }
    return preview;
}

// Each of the first bands covers 25 levels by integer division: 24 gives 10001, 25 gives 10002 and
// 75 to 99 give 10004, which also serves every level from 100 up.
int MGameStartPanel::AddBallRowKey(int level) { return level < 100 ? level / 25 + 10001 : 10004; }

// --- Panel ------------------------------------------------------------------------------------

void MGameStartPanel::RegisterComponents() {
    VUIView::RegisterViewType<MGameStartPanelView>("MGameStartPanelView");
    screens::RegisterScreenComponents();
    if (!engine::ComponentFactory::IsRegistered("MGameStartBlockImageEffect"))
        engine::ComponentFactory::Register("MGameStartBlockImageEffect",
                                           MakeEffect<MGameStartBlockImageEffect>);
    if (!engine::ComponentFactory::IsRegistered("MGameStartPropImageEffect"))
        engine::ComponentFactory::Register("MGameStartPropImageEffect",
                                           MakeEffect<MGameStartPropImageEffect>);
}

// Component types are registered before the template can be instantiated. The checks in
// RegisterComponents let the effects be registered once although each new panel calls it.
MGameStartPanel::MGameStartPanel() : MPanel("gamestart_panel", MPanelType::Middle, FIX_DEPTH) {
    RegisterComponents();
}

std::vector<std::string> MGameStartPanel::PreLoadUGUIAtlas(const ObjectArray&) {
    return {screens::GAME_ATLAS};
}

void MGameStartPanel::Bind(engine::Button* button, void (MGameStartPanel::*handler)()) {
    // A zero handle is not recorded; the others are kept with their button so DoDestroy can remove
    // exactly these listeners.
    if (int handle = screens::BindClick(button, this, handler))
        _listeners.emplace_back(engine::Ref<engine::Button>(button), handle);
}

void MGameStartPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MGameStartPanelView>(GetView<MGameStartPanelView>());
    if (!MV) return;
    if (engine::ScrollRect* sv = MV->sv_scrollrect()) {
        // A content area already linked to the scroll view wins; otherwise the separately bound
        // one is used. Open needs it to size and scroll the preview.
        if (!sv->content() && MV->content()) sv->setContent(MV->content());
        // The visible height is measured once here and replaces the default of 520; Open uses it
        // for both the content's size and its scroll offset.
        if (auto* rt = sv->gameObject()->GetComponent<engine::RectTransform>()) _svHeight = rt->rect().height;
    }
    Bind(MV->play_button(), &MGameStartPanel::ClosePanel);
    Bind(MV->play2_button(), &MGameStartPanel::ClosePanel);
    Bind(MV->addball_button(), &MGameStartPanel::AddBallPlayGame);
    Bind(MV->removead_button(), &MGameStartPanel::OnRemoveAdClick);
    Bind(MV->superAim_button(), &MGameStartPanel::OnClickSuperAimItem);
    MPayRequest::MarkBuyButton(MV->superAim_button());
    Bind(MV->addBallTip_button(), &MGameStartPanel::OpenaddBallTip);
}

void MGameStartPanel::UpdateLanguage() {
    if (!MV) return;
    auto set = [](engine::Text* text, const std::string& value) {
        if (text) text->text = value;
    };
    set(MV->removead_text(), VTools::GetLanguageText(REMOVE_AD_TEXT));
    set(MV->play_text(), VTools::GetLanguageText(PLAY_TEXT));
    set(MV->addball_text(), VTools::GetLanguageText(PLAY_TEXT));
    // The second Play button's label has no binding of its own; it reads as the first.
    if (engine::Button* play2 = MV->play2_button())
        set(play2->gameObject()->GetComponentInChildren<engine::Text>(), VTools::GetLanguageText(PLAY_TEXT));
    set(MV->superAim_text(), VTools::GetLanguageText(SUPER_AIM_TEXT));
    set(MV->addball_02_text(), "+");
    set(MV->superAim_price_text(), SUPER_AIM_PRICE);
}

void MGameStartPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!args.empty())
        if (const auto* a = std::any_cast<MGameStartPanelArgs>(&args.front())) _panelargs = *a;
    // Back from the add-ball tip the level's videos and balls stand; any other opening is a new
    // level start.
    if (!_toAddBallTip) {
        _watchADVideoTimes = 0;
        _realAddBalls = 0;
    }
    _toAddBallTip = false;
    // The offer grows with each video watched: 10 balls, then 15, then 20. It is derived from the
    // count, so a return from the tip shows the right step.
    _addBallCount = FIRST_ADD_BALLS + ADD_BALLS_STEP * _watchADVideoTimes;
    if (!MV) return;

    // With a video ready, the add-ball button appears together with the second Play button;
    // without one, or without an SDK instance, only the first Play button shows.
    const bool hasVideo =
        SDKManager::Instance() && SDKManager::Instance()->HasIncentiveVideo(VIDEO_PLACEMENT);
    screens::SetActive(MV->play_button(), !hasVideo);
    screens::SetActive(MV->play2_button(), hasVideo);
    screens::SetActive(MV->addball_button(), hasVideo);
    changeAddBallbutton(_watchADVideoTimes < MAX_ADD_BALL_VIDEOS);

    // The preview starts scrolled to its lowest rows; a grid shorter than the view sits at its
    // bottom rather than being pushed below it.
    const int rows = _panelargs ? static_cast<int>(_panelargs->typeArrays.size()) : 0;
    // The two rows the preview places below zero are left out of the height. With 20 rows and a
    // 520-unit view, h is 20 * 60 - 120 = 1080 and the content is moved by 560; with 8 rows h is
    // 360, so the size stays 520 and the offset 0.
    const float h = static_cast<float>(rows) * bsize - 2 * bsize;
    if (engine::RectTransform* content = MV->sv_scrollrect() ? MV->sv_scrollrect()->content() : nullptr) {
        content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, std::max(h, _svHeight));
        content->setAnchoredPosition({content->anchoredPosition().x, std::max(0.f, h - _svHeight)});
    }

    auto archive = V::ArchiveModule<MArchiveModule>();
    // A missing archive counts as not owning super aim, so the purchase is offered. The ad-removal
    // button can appear only for owners, which keeps the two buttons from showing together.
    const bool ownsSuperAim = archive && archive->IsSuperAimPlayer();
    if (ownsSuperAim) {
        screens::SetActive(MV->removead_button(),
                           SDKManager::Instance() && SDKManager::Instance()->ShowAdTip());
        screens::SetActive(MV->superAim_button(), false);
    } else {
        screens::SetActive(MV->removead_button(), false);
        screens::SetActive(MV->superAim_button(), true);
    }
}

void MGameStartPanel::Opened() {
    MPanel::Opened();
    ShowPreview();
    if (MV && MV->AddBallConut_text())
        MV->AddBallConut_text()->gameObject()->transform().setLocalPosition({0, 0, 0});

    int level = _panelargs ? _panelargs->level : 1;
    // The running scene's level takes precedence over the one in the arguments; 1 is used only
    // when neither is available.
    if (auto scene = PlayScene(); scene && scene->blockMgr()) level = scene->blockMgr()->stageLevel();
    auto pool = V::Pool<VSheetDataPool>();
    auto table = pool ? pool->GetSheet<AddBallSheetData>("") : nullptr;
    _AddBallRowData = table ? table->GetRowData(AddBallRowKey(level)) : nullptr;

    _addBallCount = FIRST_ADD_BALLS + ADD_BALLS_STEP * _watchADVideoTimes;
    ShowAddBallCount();
    // The maximum is the fourth entry of the row, so a missing or shorter row leaves the label as
    // it was.
    if (MV && MV->Max_text() && _AddBallRowData && _AddBallRowData->AddBall.size() >= 4)
        MV->Max_text()->text = VTools::GetCountText(MAX_BALLS_TEXT, _AddBallRowData->AddBall[3]);
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (MV) screens::SetActive(MV->superAim_button(), !(archive && archive->IsSuperAimPlayer()));
}

void MGameStartPanel::ShowPreview() {
    if (!MV || !_panelargs) return;
    MGameStartPreview preview = CaculateVertForImageEffect(_panelargs->typeArrays);
    if (auto* blocks = EffectOn<MGameStartBlockImageEffect>(MV->blocks_image()))
        blocks->RefreshImageEffect(std::move(preview.blocks));
    const std::pair<int, engine::Image*> props[] = {
        {18, MV->rayr_image()}, {19, MV->rayc_image()}, {20, MV->raycr_image()}, {24, MV->scatter_image()}};
    // Each map is moved out of the local preview, so it can be handed over only once; the pairs
    // above fix which image draws which code.
    for (const auto& [code, image] : props)
        if (auto* effect = EffectOn<MGameStartPropImageEffect>(image))
            effect->RefreshImageEffect(std::move(preview.props[code]));
}

void MGameStartPanel::ShowAddBallCount() {
    if (!MV) return;
    const std::string count = std::to_string(_addBallCount);
    if (MV->AddBallConut_text()) MV->AddBallConut_text()->text = count;
    if (MV->AddBallCount_02_text()) MV->AddBallCount_02_text()->text = count;
}

// Switches colour, clickability and the two captions together, so the button cannot look available
// while it ignores clicks.
void MGameStartPanel::changeAddBallbutton(bool canClick) {
    if (!MV) return;
    if (engine::Button* button = MV->addball_button()) {
        if (auto* image = button->gameObject()->GetComponent<engine::Image>())
            image->color = canClick ? kAddBallOn : kAddBallOff;
        button->setInteractable(canClick);
    }
    screens::SetActive(MV->canClick_recttransform(), canClick);
    screens::SetActive(MV->watchSuccess_text(), !canClick);
    if (!canClick && MV->watchSuccess_text()) MV->watchSuccess_text()->text = ALL_VIDEOS_WATCHED;
}

void MGameStartPanel::AddBallPlayGame() {
    SDKManager* sdk = SDKManager::Instance();
    if (!sdk) return;
    if (_watchADVideoTimes >= MAX_ADD_BALL_VIDEOS) return;
    if (!sdk->HasIncentiveVideo(VIDEO_PLACEMENT)) {
        sdk->ShowAndroidToast(VTools::GetLanguageText(NO_VIDEO_TEXT));
        return;
    }
    // The reward may arrive after the panel is gone. A weak pointer avoids keeping the panel alive
    // for it, and the isDestroyed test covers a panel that still exists but has been torn down.
    std::weak_ptr<VLogic> weak = weak_from_this();
    sdk->ShowRewardVideo(VIDEO_PLACEMENT, this, [weak] {
        if (auto self = LogicCast<MGameStartPanel>(weak.lock()); self && !self->isDestroyed())
            self->VideoNextSuccessed();
    });
}

void MGameStartPanel::VideoNextSuccessed() {
    // A late reward past the level's last video earns nothing more.
    if (_watchADVideoTimes >= MAX_ADD_BALL_VIDEOS) return;
    // The count has not been raised yet, hence the limit less one: after the third video the test
    // is 2 < 2 and the button goes off.
    changeAddBallbutton(_watchADVideoTimes < MAX_ADD_BALL_VIDEOS - 1);
    ++_watchADVideoTimes;
    // The offer just watched is added before it is raised for the next one, so the total runs 10,
    // 25, 45. Swapping these two lines would pay out the next, larger offer.
    _realAddBalls += _addBallCount;
    _addBallCount += ADD_BALLS_STEP;
    LogInfo("----->realAddBalls : " + std::to_string(_realAddBalls));
    ShowAddBallCount();
    // The scene is given the running total for this level, not the balls of the last video alone.
    if (auto scene = PlayScene(); scene && scene->ballMgr())
        scene->ballMgr()->AddExtraBallsCount(_realAddBalls);
    if (MV && MV->AddBallConut_text())
        MV->AddBallConut_text()->gameObject()->transform().setLocalPosition({0, 0, 0});
}

void MGameStartPanel::OpenaddBallTip() {
    auto ui = V::UIModule();
    if (!ui || !_panelargs) return;
    ui->OpenPanel<MaddBallTipPanel>(true, nullptr, {MaddBallTipPanelArgs(_AddBallRowData, *_panelargs)});
    // Tells the next Open that this is a return trip, so the videos and balls already earned are
    // kept. Open clears it again, which limits it to one opening.
    _toAddBallTip = true;
    CloseSelfPanel(true);
}

void MGameStartPanel::OnClickSuperAimItem() {
    MPayRequest::Pay(SUPER_AIM_PRODUCT, nullptr);
    MGAEvent::DesignSuperAim_new("Prefight");
}

void MGameStartPanel::OnRemoveAdClick() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MShopPanel>(true);
}

// Both Play buttons end here. Banner and first-entry work come before the close; the replay
// promotion comes after it.
void MGameStartPanel::ClosePanel() {
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (archive && !archive->IsRemovedAd() && !archive->IsInSubscriptionState()) {
        LogInfo("展示Banner");
        TolvicSDKUtil::ShowBannerAD(archive->PlayChallengeTrack(), true, 0);
    }
    // The flag is cleared as soon as the player level is reported, so later starts skip this step.
    if (archive && archive->MFirstEntryLevel_01()) {
        TolvicSDKUtil::TolvicUMSetPlayerLevel(5);
        archive->MFirstEntryLevel_01(false);
    }
    CloseSelfPanel(true);
    // More than two replays, so three or more, bring up the promotion. The counter goes back to 0
    // even when there is no promotion module.
    if (archive && archive->MDailyReplayTimes() > 2) {
        if (auto promotions = MM::MPromotionModule()) promotions->ShowOverPromotion();
        archive->MDailyReplayTimes(0);
    }
}

void MGameStartPanel::DoDestroy() {
    // Buttons that no longer exist are skipped. The handlers point at this panel, so they are
    // removed before the base class finishes tearing it down.
    for (auto& [button, handle] : _listeners)
        if (button) button->onClick.RemoveListener(handle);
    _listeners.clear();
    MPanel::DoDestroy();
}
