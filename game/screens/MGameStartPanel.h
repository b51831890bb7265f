#pragma once
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ShapeMeshEffect.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/TableRowData.h"
#include "game/screens/MPanel.h"

class MGameStartPanelView : public framework::VUIView {
    ENGINE_TYPE(MGameStartPanelView, framework::VUIView)
  public:
#define MGS_FIELD(Type, name) \
    Type* name() const { return GetField<Type>(#name); }
    MGS_FIELD(engine::Button, play_button)
    MGS_FIELD(engine::Button, play2_button)
    MGS_FIELD(engine::Text, play_text)
    MGS_FIELD(engine::Button, addball_button)
    MGS_FIELD(engine::Text, addball_text)
    MGS_FIELD(engine::Text, addball_02_text)
    MGS_FIELD(engine::Text, AddBallConut_text)
    MGS_FIELD(engine::Text, AddBallCount_02_text)
    MGS_FIELD(engine::Text, Max_text)
    MGS_FIELD(engine::RectTransform, canClick_recttransform)
    MGS_FIELD(engine::Text, watchSuccess_text)
    MGS_FIELD(engine::Button, superAim_button)
    MGS_FIELD(engine::Text, superAim_text)
    MGS_FIELD(engine::Text, superAim_price_text)
    MGS_FIELD(engine::Button, removead_button)
    MGS_FIELD(engine::Text, removead_text)
    MGS_FIELD(engine::Button, addBallTip_button)
    MGS_FIELD(engine::ScrollRect, sv_scrollrect)
    // The preview's content area, bound by path since templates cannot link it themselves.
    MGS_FIELD(engine::RectTransform, content)
    MGS_FIELD(engine::Image, blocks_image)
    MGS_FIELD(engine::Image, rayc_image)
    MGS_FIELD(engine::Image, rayr_image)
    MGS_FIELD(engine::Image, raycr_image)
    MGS_FIELD(engine::Image, scatter_image)
#undef MGS_FIELD
};

// The level preview's blocks: squares in merged runs and triangles, in the block colour.
class MGameStartBlockImageEffect : public engine::ShapeMeshEffect {
    ENGINE_TYPE(MGameStartBlockImageEffect, engine::ShapeMeshEffect)
  public:
    void RefreshImageEffect(ShapeMap map) { SetShapes(std::move(map)); }
};

// The level preview's props of one kind: their icon in each cell that holds one.
class MGameStartPropImageEffect : public engine::ShapeMeshEffect {
    ENGINE_TYPE(MGameStartPropImageEffect, engine::ShapeMeshEffect)
  public:
    MGameStartPropImageEffect() { drawTriangles = false; }
    void RefreshImageEffect(ShapeMap map) { SetShapes(std::move(map)); }
};

// The level's grid as preview shapes: one block map and one map per previewed prop code.
struct MGameStartPreview {
    engine::ShapeMeshEffect::ShapeMap blocks;
    std::map<int, engine::ShapeMeshEffect::ShapeMap> props;
};

// Before every level but the first: a preview of the level's grid, up to three videos for extra
// balls, super aim or ad removal, and Play. Its fixed depth keeps it above the in-game bar,
// which still answers the back key beneath it.
class MGameStartPanel : public MPanel {
    ENGINE_TYPE(MGameStartPanel, MPanel)
  public:
    struct MGameStartPanelArgs {
        MGameStartPanelArgs(int level_, std::vector<std::vector<int>> typeArrays_)
            : level(level_), typeArrays(std::move(typeArrays_)) {}
        int level;
        // The level's block-type grid, the last row lowest.
        std::vector<std::vector<int>> typeArrays;
    };

    static constexpr int FIX_DEPTH = 500;
    static constexpr float bsize = 60;  // preview cell
    static constexpr float psize = 32;  // preview prop
    static constexpr float sizeH = 4.5f;
    static constexpr int MAX_ADD_BALL_VIDEOS = 3;
    static constexpr int FIRST_ADD_BALLS = 10;
    static constexpr int ADD_BALLS_STEP = 5;
    static constexpr const char* VIDEO_PLACEMENT = "addball";
    static constexpr const char* SUPER_AIM_PRODUCT = "7";

    MGameStartPanel();
    static void RegisterComponents();

    static MGameStartPreview CaculateVertForImageEffect(const std::vector<std::vector<int>>& typeArrays);
    // The add-ball row of a level number.
    static int AddBallRowKey(int level);

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void UpdateLanguage() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Opened() override;
    void DoDestroy() override;

    void ClosePanel();
    void OnClickSuperAimItem();
    void OnRemoveAdClick();
    void AddBallPlayGame();
    void OpenaddBallTip();
    void VideoNextSuccessed();
    void changeAddBallbutton(bool canClick);

    const std::optional<MGameStartPanelArgs>& panelargs() const { return _panelargs; }
    int addBallCount() const { return _addBallCount; }
    int realAddBalls() const { return _realAddBalls; }
    int watchADVideoTimes() const { return _watchADVideoTimes; }
    MGameStartPanelView* view() const { return MV.get(); }

  private:
    void Bind(engine::Button* button, void (MGameStartPanel::*handler)());
    void ShowPreview();
    void ShowAddBallCount();

    engine::Ref<MGameStartPanelView> MV;
    float _svHeight = 520;
    std::optional<MGameStartPanelArgs> _panelargs;
    std::shared_ptr<framework::AddBallRowData> _AddBallRowData;
    // The add-ball videos and the balls they earned belong to the level, not to one opening:
    // the round trip through the add-ball tip keeps them.
    int _watchADVideoTimes = 0;
    int _realAddBalls = 0;
    int _addBallCount = FIRST_ADD_BALLS;
    bool _toAddBallTip = false;
    std::vector<std::pair<engine::Ref<engine::Button>, int>> _listeners;
};
