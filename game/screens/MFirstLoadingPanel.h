#pragma once
#include <functional>
#include <memory>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/VBaseLoadingPanel.h"

// The game's part of the launch screen, on a child of the loading panel's root: the picture
// group, the picture that slides at the end, the splash picture with its second sprite, a
// number text and the confirmation area.
class MFirstLoadingView : public framework::VUIView {
    ENGINE_TYPE(MFirstLoadingView, framework::VUIView)
  public:
    engine::RectTransform* imgRect() const { return GetField<engine::RectTransform>("imgRect"); }
    engine::RectTransform* image() const { return GetField<engine::RectTransform>("image"); }
    engine::Text* numText() const { return GetField<engine::Text>("numText"); }
    engine::RectTransform* okRect() const { return GetField<engine::RectTransform>("okRect"); }
    engine::Image* splashImage() const { return GetField<engine::Image>("splashImage"); }
    // An image in the template that only carries the second splash sprite.
    engine::Image* splash2() const { return GetField<engine::Image>("splash2"); }
};

// The launch screen: the first splash picture for 3 s, then the second one until loading is
// complete and 3 more seconds have passed; then the picture slides, the panel closes and the
// platform is asked to show its privacy policy.
class MFirstLoadingPanel : public framework::VFirstLoadingPanel {
    ENGINE_TYPE(MFirstLoadingPanel, framework::VFirstLoadingPanel)
  public:
    static constexpr float SPLASH_TIME = 3.f;
    static constexpr float SLIDE_TIME = 0.3f;

    MFirstLoadingPanel();
    // Lets templates carry the view ("MFirstLoadingView").
    static void RegisterComponents();

    // Seconds each splash stays at least; test runs shorten it through the run options.
    static float splashTime() { return _splashTime; }
    static void setSplashTime(float seconds) { _splashTime = seconds < 0 ? 0 : seconds; }

    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Close(bool direct) override;

    bool isShowSplash2() const { return _isShowSplash2; }
    bool isLoadingEnd() const { return _isLoadingEnd; }
    MFirstLoadingView* view() const { return MV.get(); }

    std::function<void()> onLoadingFinished;

  private:
    void EndLoading();

    engine::Ref<MFirstLoadingView> MV;
    float delayTime = 0;
    bool _isShowSplash2 = false;
    bool _isLoadingEnd = false;
    static inline float _splashTime = SPLASH_TIME;
};
