/*
 * Shows four ball amounts from a table row beside four fixed chances, then leads back to the
 * level-start panel. DoStart must find the view and its texts before Open can fill them. Open also
 * stores the level-start argument, which OnClose hands on when it reopens that panel.
 */
#include "game/screens/MaddBallTipPanel.h"

#include <string>

#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MScreenTools.h"

using namespace framework;

namespace {
// The chances shown beside the four amounts.
constexpr const char* kChances[4] = {"40%", "30%", "20%", "10%"};
}  // namespace

void MaddBallTipPanel::RegisterComponents() {
    VUIView::RegisterViewType<MaddBallTipPanelView>("MaddBallTipPanelView");
}

MaddBallTipPanel::MaddBallTipPanel() : MPanel("addBallTips_panel", MPanelType::Full) { RegisterComponents(); }

void MaddBallTipPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MaddBallTipPanelView>(GetView<MaddBallTipPanelView>());
    if (!MV) return;
    _closeHandle = screens::BindClick(MV->close_button(), this, &MaddBallTipPanel::OnClose);
    for (int i = 0; i < 4; ++i) {
        // Widget names count from 1 and the arrays from 0, so numbers[0] holds "Number01_text".
        numbers[i] = engine::Ref<engine::Text>(MV->NumberN_text(i + 1));
        Probabilitys[i] = engine::Ref<engine::Text>(MV->ProbabilityN_text(i + 1));
    }
}

void MaddBallTipPanel::UpdateLanguage() {
    if (!MV) return;
    auto set = [](engine::Text* text, int key) {
        if (text) text->text = VTools::GetLanguageText(key);
    };
    set(MV->title_text(), TITLE_TEXT);
    set(MV->content_text(), CONTENT_TEXT);
    set(MV->Number_text(), NUMBER_TEXT);
    set(MV->Probability_text(), PROBABILITY_TEXT);
}

void MaddBallTipPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!args.empty()) {
        // The pointer form of any_cast gives null for another type instead of throwing. A wrong
        // first argument therefore clears the message, while an empty list keeps the one from the
        // previous opening.
        const auto* message = std::any_cast<MaddBallTipPanelArgs>(&args.front());
        _message.reset();
        if (message) _message.emplace(*message);
    }
    if (_message) {
        const auto& row = _message->addBallRowData;
        // A short row fills only the texts it has values for: with two amounts, numbers[2] and
        // numbers[3] keep their text.
        for (int i = 0; i < 4; ++i)
            if (numbers[i] && row && i < static_cast<int>(row->AddBall.size()))
                numbers[i]->text = std::to_string(row->AddBall[static_cast<size_t>(i)]);
        _mGameStartPanelArgs = _message->mGameStartPanelArgs;
    }
    for (int i = 0; i < 4; ++i)
        if (Probabilitys[i]) Probabilitys[i]->text = kChances[i];
}

void MaddBallTipPanel::OnClose() {
    auto ui = V::UIModule();
    // Tested before closing, so that the tip does not vanish when there is no module to open the
    // next panel.
    if (!ui) return;
    CloseSelfPanel(true);
    ObjectArray args;
    if (_mGameStartPanelArgs) args.emplace_back(*_mGameStartPanelArgs);
    ui->OpenPanel<MGameStartPanel>(true, nullptr, args);
}

void MaddBallTipPanel::DoDestroy() {
    if (MV && MV->close_button() && _closeHandle != 0)
        MV->close_button()->onClick.RemoveListener(_closeHandle);
    // Zero means no listener is bound, so a repeated call does not remove the handle twice.
    _closeHandle = 0;
    MPanel::DoDestroy();
}
