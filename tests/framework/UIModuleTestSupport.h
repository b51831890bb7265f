#pragma once
// Shared set-up of the UI module tests: an entry object with the UI template canvas, the
// callback, pool and UI modules, a game machine with a state of settable progress, templates
// answered by hand in the frame after they were asked for, and a frame driver.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "framework/core/V.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VEntry.h"
#include "framework/core/VGameMachine.h"
#include "framework/core/VGameState.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "framework/ui_data/VUIModule.h"
#include "tests/framework/PoolTestSource.h"

namespace ui_test {

using namespace framework;

// A game state whose progress the test sets.
class ProgressState : public VGameState {
    ENGINE_TYPE(ProgressState, VGameState)
  public:
    using VGameState::VGameState;
    float value = 0;
    float progress() const override { return value; }
};

class ProgressMachine : public VGameMachine {
    ENGINE_TYPE(ProgressMachine, VGameMachine)
  public:
    void Initialize() override {
        RegistState(
            std::make_shared<ProgressState>(std::static_pointer_cast<VStateMachine>(shared_from_this())));
    }
};

// Starts without reading any configuration file and registers only what the UI needs.
class UiEntry : public VEntry {
    ENGINE_TYPE(UiEntry, VEntry)
  public:
    void Start() override {
        config().show_log = true;
        Initialize();
        // The launch's first loading panel is cancelled before its pre-load ends, so the tests
        // see only their own panels and no launch state runs.
        if (auto ui = GetModule<VUIModule>()) ui->ClosePanel<VFirstLoadingPanel>(true);
    }

  protected:
    void AddAllModules() override {
        AddModule(std::make_shared<VCallBackModule>());
        AddModule(std::make_shared<VPoolModule>());
        AddModule(makeUiModule ? makeUiModule() : std::make_shared<VUIModule>());
    }
    std::shared_ptr<VGameMachine> CreateGameMachine() override { return std::make_shared<ProgressMachine>(); }

  public:
    // Let tests of game panels give the entry the game's configuration and UI module.
    static inline std::function<std::unique_ptr<VConfig>()> makeConfig;
    static inline std::function<std::shared_ptr<VUIModule>()> makeUiModule;

  protected:
    std::unique_ptr<VConfig> CreateConfig() override {
        return makeConfig ? makeConfig() : VEntry::CreateConfig();
    }
};

// A panel template: a root with a rect transform named like the asset.
inline std::shared_ptr<engine::Prefab> PanelTemplate(const std::string& name,
                                                     nlohmann::json extraComponents = {}) {
    nlohmann::json comps = nlohmann::json::array({{{"type", "RectTransform"}}});
    for (auto& c : extraComponents) comps.push_back(c);
    return engine::Prefab::FromJson(nlohmann::json{{"name", name}, {"components", comps}});
}

inline std::string NameOfPath(const std::string& shortPath) {
    std::string name = shortPath.substr(shortPath.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

class UiFixture : public ::testing::Test {
  protected:
    FakeSourceScope scope;
    FakeBundleSource& source = *scope.source;
    // Answers by short path; any other path gets a plain panel template.
    std::map<std::string, std::shared_ptr<engine::Object>> assets;
    bool autoDeliver = true;
    UiEntry* entry = nullptr;
    std::shared_ptr<VUIModule> ui;
    engine::Ref<engine::GameObject> templetCanvas;

    void SetUp() override {
        engine::Time::Reset();
        auto root = engine::GameObject::Create("entry");
        auto canvasObject = engine::GameObject::Create(VDefine::UI_CANVAS_NAME);
        canvasObject->transform().SetParent(&root->transform(), false);
        auto cameraObject = engine::GameObject::Create("UICamera");
        cameraObject->transform().SetParent(&root->transform(), false);
        auto* camera = cameraObject->AddComponent<engine::Camera>();
        camera->orthographicSize = 4.8f;
        auto* canvas = canvasObject->AddComponent<engine::Canvas>();
        canvas->setWorldCamera(camera);
        auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {540, 960};
        scaler->matchWidthOrHeight = 1;
        templetCanvas = engine::Ref<engine::GameObject>(canvasObject.get());
        entry = root->AddComponent<UiEntry>();
        Frame();
        source.loads.clear();  // the cancelled launch panel's request is not the tests' own
        ui = V::UIModule();
        ASSERT_NE(ui, nullptr);
    }
    void TearDown() override {
        if (entry && VEntry::instance() == entry) entry->VDestroy();
    }

    void DeliverAll() {
        std::vector<std::string> paths;
        for (const auto& r : source.pending) paths.push_back(r.path);
        for (const auto& p : paths) {
            auto it = assets.find(p);
            source.Deliver(p, it != assets.end() ? it->second : PanelTemplate(NameOfPath(p)));
        }
    }
    // One frame as the loop runs it: asset answers first, then starts and the update pass.
    void Frame() {
        engine::Time::BeginFrame(1.f / 60.f);
        if (autoDeliver) DeliverAll();
        engine::World::Get().RunStarts();
        engine::World::Get().RunUpdate();
        engine::World::Get().RunLateUpdate();
        engine::World::Get().FlushDestroyed();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until `done`, at most `limit`; the number run, or -1.
    template <class Done>
    int FramesUntil(Done done, int limit = 300) {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (done()) return i;
        }
        return -1;
    }

    template <class T>
    std::shared_ptr<T> Register() {
        auto panel = std::make_shared<T>();
        EXPECT_TRUE(ui->AddLogic(panel, true));
        return panel;
    }
};

}  // namespace ui_test
