#pragma once
#include <cstdint>
#include <string>

#include "framework/ui_data/VDefine.h"
#include "framework/ui_data/VPanel.h"

enum class MPanelType : int { Full = 0, Middle = 1, Top = 2, down = 3 };

// Base of the game's panels: shows its root object while open, refreshes its texts at every
// open, and answers the back key.
class MPanel : public framework::VPanel {
    ENGINE_TYPE(MPanel, framework::VPanel)
  public:
    explicit MPanel(std::string prefabName)
        : MPanel(std::move(prefabName), MPanelType::Full, framework::VDefine::Panel_Dynamic_Depth) {}
    MPanel(std::string prefabName, int32_t fixDepth)
        : MPanel(std::move(prefabName), MPanelType::Full, fixDepth) {}
    MPanel(std::string prefabName, MPanelType panelType)
        : MPanel(std::move(prefabName), panelType, framework::VDefine::Panel_Dynamic_Depth) {}
    MPanel(std::string prefabName, MPanelType panelType, int32_t fixDepth)
        : framework::VPanel(std::move(prefabName), fixDepth), _panelType(panelType) {}

    MPanelType panelType() const { return _panelType; }

    void Open(bool direct, const framework::ObjectArray& args) override;
    // A rewarded video the panel asked for earns nothing once the panel closes.
    void Close(bool direct) override;
    void Closed() override;

    // Panels refresh their texts here.
    virtual void UpdateLanguage() {}
    virtual void OnPressBack();
    void CloseSelfPanel(bool isDirect);

  private:
    MPanelType _panelType;
};
