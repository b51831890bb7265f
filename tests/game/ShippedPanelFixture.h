#pragma once
// Game panels on their shipped templates and tables, without the package: the game's UI module
// over the data modules, templates read from the source tree and answered when asked for, and
// every atlas sprite answered with one plain sprite so that the templates' images are made.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Prefab.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "game/screens/MUIModule.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/SourceFiles.h"

namespace gametest {

// The lower-case template name of an asset's short path.
inline std::string PanelName(const std::string& shortPath) {
    std::string name = shortPath.substr(shortPath.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// A UI canvas with its camera under the entry object, as the shipped entry carries them.
inline void AddUiCanvas() {
    engine::GameObject* root = VEntry::instance()->gameObject();
    auto canvasObject = engine::GameObject::Create(VDefine::UI_CANVAS_NAME);
    canvasObject->transform().SetParent(&root->transform(), false);
    auto cameraObject = engine::GameObject::Create("UICamera");
    cameraObject->transform().SetParent(&root->transform(), false);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->setWorldCamera(camera);
    auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {540, 960};
}

class ShippedPanelFixture : public DataFixture {
  protected:
    void SetUp() override {
        DataEntry::addMoreModules = [] {
            AddUiCanvas();
            return std::vector<std::shared_ptr<VModule>>{std::make_shared<MUIModule>()};
        };
        auto sprite =
            engine::Sprite::Create(engine::Texture::FromPixels(2, 2, std::vector<uint8_t>(2 * 2 * 4, 255)));
        engine::AssetSystem::SetResolver(
            [sprite](const nlohmann::json& ref, const std::shared_ptr<engine::AssetBundle>& origin) {
                return ref.contains("atlas") ? std::static_pointer_cast<engine::Object>(sprite)
                                             : engine::AssetSystem::DefaultResolve(ref, origin);
            });
        DataFixture::SetUp();
        ui_ = V::UIModule();
        ASSERT_TRUE(LogicCast<MUIModule>(ui_));
        // No launch in these tests: its loading panel is cancelled before it arrives.
        ui_->ClosePanel<VFirstLoadingPanel>(true);
    }
    void TearDown() override {
        DataFixture::TearDown();
        DataEntry::addMoreModules = nullptr;
        engine::AssetSystem::SetResolver(nullptr);
    }

    // Makes the template of assets/<folder><name>.json available to the pools.
    void AddTemplate(const std::string& folder, const std::string& name) {
        auto tree =
            nlohmann::json::parse(testsupport::ReadSourceFile(folder + name + ".json"), nullptr, false);
        ASSERT_FALSE(tree.is_discarded()) << name;
        templates_[name] = engine::Prefab::FromJson(tree["root"]);
    }
    void AddPanelTemplates(std::initializer_list<const char*> names) {
        for (const char* name : names) AddTemplate("assets/vpanels/", name);
    }
    void AddComponentTemplates(std::initializer_list<const char*> names) {
        for (const char* name : names) AddTemplate("assets/vcomponents/", name);
    }
    void LoadShippedTable(const std::string& typeName) {
        LoadTable(typeName, testsupport::ReadSourceFile("assets/tables/" + typeName + ".csv"));
    }

    // A frame in which the templates asked for so far arrive first, as the loader answers.
    void Step(float dt = 1.f / 60.f) {
        std::vector<std::string> paths;
        std::vector<std::string> atlases;
        for (const auto& request : scope.source->pending) {
            if (templates_.count(PanelName(request.path))) paths.push_back(request.path);
            if (request.path.find("/vatlases/") != std::string::npos) atlases.push_back(request.path);
        }
        for (const auto& path : paths) scope.source->Deliver(path, templates_[PanelName(path)]);
        // Atlases arrive empty: their sprites are not looked up by these tests.
        for (const auto& path : atlases)
            scope.source->Deliver(path, engine::Prefab::FromJson(nlohmann::json{{"name", PanelName(path)}}));
        Frame(dt);
    }
    template <class Done>
    bool StepUntil(Done done, int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            Step();
            if (done()) return true;
        }
        return false;
    }
    template <class T>
    std::shared_ptr<T> OpenAndWait(const ObjectArray& args = {}) {
        ui_->OpenPanel<T>(true, nullptr, args);
        auto panel = ui_->GetPanel<T>();
        EXPECT_TRUE(panel && StepUntil([&] { return panel->isOpened(); })) << T::StaticType()->name;
        return panel;
    }

    std::shared_ptr<VUIModule> ui_;
    std::map<std::string, std::shared_ptr<engine::Prefab>> templates_;
};

}  // namespace gametest
