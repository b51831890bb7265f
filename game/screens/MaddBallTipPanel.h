/*
 * Declares the add-ball tip, its view and the argument it opens with. The argument joins the table
 * row to show with the level-start data to return, so the tip can restore the panel it came from
 * without asking for that data again.
 */
#pragma once
#include <array>
#include <memory>
#include <optional>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/TableRowData.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MPanel.h"

// Finds the tip's widgets by field name. The strings are lookup keys, so a renamed widget in the
// template needs the same change here.
class MaddBallTipPanelView : public framework::VUIView {
    ENGINE_TYPE(MaddBallTipPanelView, framework::VUIView)
  public:
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Text* content_text() const { return GetField<engine::Text>("content_text"); }
    engine::Button* close_button() const { return GetField<engine::Button>("close_button"); }
    engine::Text* Number_text() const { return GetField<engine::Text>("Number_text"); }
    engine::Text* Probability_text() const { return GetField<engine::Text>("Probability_text"); }
    // i from 1 to 4.
    engine::Text* NumberN_text(int i) const {
        return GetField<engine::Text>("Number0" + std::to_string(i) + "_text");
    }
    engine::Text* ProbabilityN_text(int i) const {
        // The zero is part of the literal, so i = 2 gives "Probability02_text".
        return GetField<engine::Text>("Probability0" + std::to_string(i) + "_text");
    }
};

// What the add-ball tip shows and the level-start argument it goes back with.
struct MaddBallTipPanelArgs {
    // The row stays shared with its owner and may be null, which Open checks. The start argument
    // is held by value.
    MaddBallTipPanelArgs(std::shared_ptr<framework::AddBallRowData> row,
                         MGameStartPanel::MGameStartPanelArgs startArgs)
        : addBallRowData(std::move(row)), mGameStartPanelArgs(std::move(startArgs)) {}
    std::shared_ptr<framework::AddBallRowData> addBallRowData;
    MGameStartPanel::MGameStartPanelArgs mGameStartPanelArgs;
};

// The add-ball tip: the four amounts a level-start video may add and their fixed chances. Closing
// it brings the level-start panel back.
class MaddBallTipPanel : public MPanel {
    ENGINE_TYPE(MaddBallTipPanel, MPanel)
  public:
    // Keys for the language table, resolved in UpdateLanguage.
    static constexpr int TITLE_TEXT = 115001;
    static constexpr int CONTENT_TEXT = 160003;
    static constexpr int NUMBER_TEXT = 160004;
    static constexpr int PROBABILITY_TEXT = 160005;

    MaddBallTipPanel();
    static void RegisterComponents();

    void DoStart() override;
    void UpdateLanguage() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void OnClose();
    void DoDestroy() override;

    MaddBallTipPanelView* view() const { return MV.get(); }

  private:
    // Empty until DoStart has run; the methods that use it check it first.
    engine::Ref<MaddBallTipPanelView> MV;
    std::array<engine::Ref<engine::Text>, 4> numbers;
    std::array<engine::Ref<engine::Text>, 4> Probabilitys;
    // Kept between openings, so that an opening without arguments can show the same row again.
    std::optional<MaddBallTipPanelArgs> _message;
    // Taken from the message in Open. While it is empty, OnClose opens the level-start panel with
    // no arguments.
    std::optional<MGameStartPanel::MGameStartPanelArgs> _mGameStartPanelArgs;
    // Handle of the close button's listener; 0 when none is bound.
    int _closeHandle = 0;
};
