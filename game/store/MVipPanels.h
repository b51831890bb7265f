/*
 * Declares the panels of the subscription offers and the views they work on. Each panel holds its
 * view in MV, which is null until DoStart has found it, so code using view() has to allow for
 * null. The two offers share the fields of MVipOfferView, which lets one set of helpers fill the
 * privilege texts and bind the legal buttons for both. The legal pages and the trial's product id
 * come from the free functions in MVipTerms.
 */
#pragma once
#include <optional>
#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"
#include "game/store/MStoreTools.h"

// The bindings both subscription offers have.
class MVipOfferView : public framework::VUIView {
    ENGINE_TYPE(MVipOfferView, framework::VUIView)
  public:
    // Fields are read through accessors of the same name, such as t1_text(). The shared template
    // helpers call them by name, so renaming one here breaks both offers at compile time.
    STORE_VIEW_FIELD(engine::Text, t1_text)
    STORE_VIEW_FIELD(engine::Text, t2_text)
    STORE_VIEW_FIELD(engine::Text, t3_text)
    STORE_VIEW_FIELD(engine::Text, t4_text)
    STORE_VIEW_FIELD(engine::Button, week_button)
    STORE_VIEW_FIELD(engine::Text, week1_text)
    STORE_VIEW_FIELD(engine::Text, week2_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, term1_button)
    STORE_VIEW_FIELD(engine::Button, term2_button)
    STORE_VIEW_FIELD(engine::Button, term3_button)
    STORE_VIEW_FIELD(engine::Text, term1_text)
    STORE_VIEW_FIELD(engine::Text, term2_text)
    STORE_VIEW_FIELD(engine::Text, term3_text)
    STORE_VIEW_FIELD(engine::Text, title_text)
};

// Adds the month and year choices; the week button that sells the trial comes from the base.
class MVipfullPanelView : public MVipOfferView {
    ENGINE_TYPE(MVipfullPanelView, MVipOfferView)
  public:
    STORE_VIEW_FIELD(engine::Button, back_button)
    STORE_VIEW_FIELD(engine::Image, removelayout_image)
    STORE_VIEW_FIELD(engine::Image, removead_image)
    STORE_VIEW_FIELD(engine::Button, month_button)
    STORE_VIEW_FIELD(engine::Text, month1_text)
    STORE_VIEW_FIELD(engine::Text, month2_text)
    STORE_VIEW_FIELD(engine::Button, year_button)
    STORE_VIEW_FIELD(engine::Text, year1_text)
    STORE_VIEW_FIELD(engine::Text, year2_text)
};

// Not an MVipOfferView, as it has no buy or legal buttons for the shared helpers to work on.
class MViptipPanelView : public framework::VUIView {
    ENGINE_TYPE(MViptipPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Text, close_text)
    STORE_VIEW_FIELD(engine::Image, removead_image)
    STORE_VIEW_FIELD(engine::Text, ad_text)
    STORE_VIEW_FIELD(engine::Text, aim_text)
    STORE_VIEW_FIELD(engine::Text, currency_text)
    STORE_VIEW_FIELD(engine::Text, prop_text)
};

// The switch here is the one saved in the archive, so its state outlives the panel.
class MVippopPanelView : public MVipOfferView {
    ENGINE_TYPE(MVippopPanelView, MVipOfferView)
  public:
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Toggle, disable_toggle)
    STORE_VIEW_FIELD(engine::Text, toggle_text)
};

// The legal pages of the subscription offers, from the run configuration.
namespace MVipTerms {
void OpenPrivacy();
void OpenTerms();
void OpenSubscriptionTerms();
// The trial's product id, from the product table's trial row.
std::string TrialProductId();
}  // namespace MVipTerms

// The full subscription offer: month, year and the ten-day trial.
class MVipFullPanel : public MPanel {
    ENGINE_TYPE(MVipFullPanel, MPanel)
  public:
    MVipFullPanel();
    // Public and static because the other two panels call it from their constructors, with no full
    // offer needed.
    static void RegisterComponents();
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    void OnPressBack() override;
    MVipfullPanelView* view() const { return MV.get(); }
    std::string ProductID;

  private:
    void OnBack();
    void OnMonth();
    void OnYear();
    void OnWeek();
    // Thin members around the free functions, since the buttons are bound to an owner and one of
    // its member functions.
    void Privacy() { MVipTerms::OpenPrivacy(); }
    void Terms() { MVipTerms::OpenTerms(); }
    void SubscriptionTerms() { MVipTerms::OpenSubscriptionTerms(); }
    engine::Ref<MVipfullPanelView> MV;
};

// What a subscriber gets, shown when the daily gift is granted; the caller grants it.
class MVipTipPanel : public MPanel {
    ENGINE_TYPE(MVipTipPanel, MPanel)
  public:
    MVipTipPanel();
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    void OnPressBack() override;
    MViptipPanelView* view() const { return MV.get(); }

  private:
    void OnClose();
    engine::Ref<MViptipPanelView> MV;
};

// The trial offer that pops up after a level.
class MVipPopPanel : public MPanel {
    ENGINE_TYPE(MVipPopPanel, MPanel)
  public:
    // Where the pop-up is shown.
    struct MPopOpenArgs {
        // Open recognises this only as the first argument and only by its exact type; a plain
        // string in that place is ignored.
        explicit MPopOpenArgs(std::string scene_) : scene(std::move(scene_)) {}
        std::string scene;
    };
    MVipPopPanel();
    // Unlike the other two panels, this one has no OnPressBack of its own, so the back key gets
    // whatever MPanel does.
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    MVippopPanelView* view() const { return MV.get(); }
    // Empty until the first tap on the trial button, and filled again at each tap, even when the
    // trial is already bought and no payment starts.
    std::string ProductID;

  private:
    void OnClose();
    void OnWeek();
    void Privacy() { MVipTerms::OpenPrivacy(); }
    void Terms() { MVipTerms::OpenTerms(); }
    void SubscriptionTerms() { MVipTerms::OpenSubscriptionTerms(); }
    engine::Ref<MVippopPanelView> MV;
    std::optional<MPopOpenArgs> _openArgs;
    bool _isSendEvent = false;
};
