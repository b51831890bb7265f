#pragma once
#include <array>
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

using LevelRowPtr = std::shared_ptr<framework::LevelInfoRowData>;

class MChallPanelView : public framework::VUIView {
    ENGINE_TYPE(MChallPanelView, framework::VUIView)
  public:
    engine::Text* stars_text() const { return GetField<engine::Text>("stars_text"); }
    engine::Button* back_button() const { return GetField<engine::Button>("back_button"); }
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Text* level_text() const { return GetField<engine::Text>("level_text"); }
    engine::ScrollRect* scroll_scrollrect() const {
        return GetField<engine::ScrollRect>("scroll_scrollrect");
    }
    // The scroll view's content and viewport, bound by path since templates cannot link them.
    engine::RectTransform* content() const { return GetField<engine::RectTransform>("content"); }
    engine::RectTransform* viewport() const { return GetField<engine::RectTransform>("viewport"); }
};

class MChallCompView : public framework::VUIView {
    ENGINE_TYPE(MChallCompView, framework::VUIView)
  public:
    engine::Button* play_button() const { return GetField<engine::Button>("play_button"); }
    engine::Image* unlock_image() const { return GetField<engine::Image>("unlock_image"); }
    engine::Text* num_text() const { return GetField<engine::Text>("num_text"); }
    engine::Image* star1_image() const { return GetField<engine::Image>("star1_image"); }
    engine::Image* star2_image() const { return GetField<engine::Image>("star2_image"); }
    engine::Image* star3_image() const { return GetField<engine::Image>("star3_image"); }
    engine::Image* lock_image() const { return GetField<engine::Image>("lock_image"); }
};

// One level cell of the level list: its number, a lock above the unlocked count, its best
// stars. The list recycles cells as it scrolls, so a cell shows one row at a time.
class MItemChallComponent : public framework::VPoolUIComponent,
                            public framework::IEndlessScrollComp<LevelRowPtr> {
    ENGINE_TYPE(MItemChallComponent, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "item_chall_comp";
    static constexpr const char* STAR_ON = "score_star_1";
    static constexpr const char* STAR_OFF = "score_star_2";

    MItemChallComponent(LevelRowPtr row, engine::Transform* parent);

    void HideCompSelf() override;
    void RefleshCompMessage(const LevelRowPtr& row) override;
    void RefleshMessageSelf() override;
    void DoDestroy() override;

    void OnClick();
    const LevelRowPtr& levelRowdata() const { return _levelRowdata; }
    MChallCompView* view() const { return MV.get(); }

  private:
    void ShowItem();
    void HideItem();

    // Lives exactly as long as the cell: its first listener is bound before any shared
    // pointer owns the cell.
    std::shared_ptr<char> _alive = std::make_shared<char>();
    LevelRowPtr _levelRowdata;
    engine::Ref<MChallCompView> MV;
    std::array<engine::Ref<engine::Image>, 3> _img_stars;
    std::shared_ptr<engine::Sprite> _star_1, _star_2;
};

using MItemChallPtr = std::shared_ptr<MItemChallComponent>;
using MChallengeScroll = framework::UGUIEndlessScrollV<MItemChallComponent, LevelRowPtr>;

// The level list: every level of the level table as a grid of cells four to a row, in a
// recycling list opened at the player's newest level.
class MChallengePanel : public MPanel {
    ENGINE_TYPE(MChallengePanel, MPanel)
  public:
    static constexpr int _columnMax = 4;
    static constexpr float CELL_SIZE = 130.f;
    static constexpr int CELL_MARGIN = 20;
    static constexpr int TITLE_TEXT = 106001;
    static constexpr const char* STARS_OF = "/6000";
    static constexpr const char* LEVELS_OF = "/2000";

    MChallengePanel();
    // Lets templates carry the panel's and the cell's views and the scroll parts.
    static void RegisterComponents();

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    std::vector<std::string> PreLoadComponents(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoDestroy() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Close(bool direct) override;
    void UpdateLanguage() override;
    void OnPressBack() override;

    void OnClose();
    void Deal2RefleshStageItem();

    MChallengeScroll* stageScroll() const { return _stageEndlessScrollV.get(); }
    MChallPanelView* view() const { return MV.get(); }

  private:
    void Deal2StageScrollView();
    void StopScroll();

    engine::Ref<MChallPanelView> MV;
    std::unique_ptr<MChallengeScroll> _stageEndlessScrollV;
};
