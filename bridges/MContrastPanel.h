#pragma once
#include <filesystem>
#include <functional>
#include <optional>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/VUIView.h"
#include "game/screens/MPanel.h"

class MArchiveModule;

// One save's summary on the archive-choice panel.
struct MContrastData {
    static constexpr int NO_CUP = -999;
    int level = 0;
    int star = 0;
    int cup = NO_CUP;
    int skin = 0;
    int diamond = 0;
    std::function<void()> onAct;

    // From the game archive's values.
    static MContrastData FromLocal(MArchiveModule& archive);
    // From a downloaded save file's raw keys; a missing or mistyped key gives its default and
    // unreadable level states give 0 stars.
    static MContrastData FromCloudFile(const std::filesystem::path& file);
};

class MContrastPanelView : public framework::VUIView {
    ENGINE_TYPE(MContrastPanelView, framework::VUIView)
  public:
    engine::Button* close_button() const { return GetField<engine::Button>("close_button"); }
    engine::Text* text(const char* name) const { return GetField<engine::Text>(name); }
    engine::Button* left_button() const { return GetField<engine::Button>("left_button"); }
    engine::Button* right_button() const { return GetField<engine::Button>("right_button"); }
};

// The archive choice: the cloud save (left) and the local save (right) side by side; the player
// keeps one of them.
class MContrastPanel : public MPanel {
    ENGINE_TYPE(MContrastPanel, MPanel)
  public:
    MContrastPanel();

    void DoStart() override;
    void DoDestroy() override;
    // Arguments: [cloud MContrastData, local MContrastData].
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Closed() override;
    void UpdateLanguage() override;

    void OnUseCloudData();
    void OnUseLocalData();
    void OnClickClose();

    const std::optional<MContrastData>& data1() const { return _data1; }
    const std::optional<MContrastData>& data2() const { return _data2; }
    MContrastPanelView* view() const { return MV; }

  private:
    MContrastPanelView* MV = nullptr;
    std::optional<MContrastData> _data1, _data2;
};
