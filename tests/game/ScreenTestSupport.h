#pragma once
// The play screens on their shipped templates and language table, without a launch: the data
// layer's entry with the game's UI module, templates answered from assets/ as the loader would,
// and a game atlas whose sprites are told apart by name.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Input.h"
#include "engine/ui/Canvas.h"
#include "framework/core/VAtlasPool.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MUIModule.h"
#include "tests/game/TaskTestSupport.h"
#include "tests/support/SourceFiles.h"

namespace gametest {

// The game atlas of the tests: one small sprite per name asked for, the same one every time.
class TestGameAtlas {
  public:
    static std::shared_ptr<engine::Sprite> Get(const std::string& name) {
        auto& sprites = Sprites();
        auto& s = sprites[name];
        if (!s) s = engine::Sprite::Create(engine::Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 255)));
        return s;
    }
    static std::string NameOf(const std::shared_ptr<engine::Sprite>& sprite) {
        for (const auto& [name, s] : Sprites())
            if (s == sprite) return name;
        return sprite ? "?" : "";
    }
    static std::map<std::string, std::shared_ptr<engine::Sprite>>& Sprites() {
        static std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
        return sprites;
    }
};

class ScreenFixture : public DataFixture {
  protected:
    // Templates by folder and name, e.g. {"assets/vpanels/", "pause_panel"}.
    struct Template {
        std::string folder, name;
    };

    void SetUpScreens(const std::vector<Template>& templates) {
        DataEntry::addMoreModules = [] {
            AddUiCanvas();
            return std::vector<std::shared_ptr<VModule>>{std::make_shared<MUIModule>()};
        };
        // Template sprites name their atlas; every one answers with its own named sprite.
        engine::AssetSystem::SetResolver(
            [](const nlohmann::json& ref, const std::shared_ptr<engine::AssetBundle>& origin) {
                if (ref.contains("atlas") && ref.contains("sprite"))
                    return std::static_pointer_cast<engine::Object>(
                        TestGameAtlas::Get(ref["sprite"].get<std::string>()));
                return engine::AssetSystem::DefaultResolve(ref, origin);
            });
        if (!engine::ComponentFactory::IsRegistered("TestGameAtlas"))
            engine::ComponentFactory::Register(
                "TestGameAtlas",
                [](engine::GameObject& go, const nlohmann::json&, const engine::InstantiateContext&) {
                    auto* atlas = go.AddComponent<VAtlas>();
                    for (const char* name : kAtlasSprites) {
                        atlas->spriteNameList.push_back(name);
                        atlas->spriteList.push_back(TestGameAtlas::Get(name));
                    }
                    return static_cast<engine::Component*>(atlas);
                });
        DataFixture::SetUp();
        ui_ = V::UIModule();
        ASSERT_TRUE(LogicCast<MUIModule>(ui_));
        ui_->ClosePanel<VFirstLoadingPanel>(true);
        for (const auto& t : templates) AddTemplate(t.folder, t.name);
        templates_["game_atlas"] = engine::Prefab::FromJson(
            nlohmann::json{{"name", "Game_Atlas"}, {"components", {{{"type", "TestGameAtlas"}}}}});
        LoadTable("TextSheetData", testsupport::ReadSourceFile("assets/tables/TextSheetData.csv"));
    }
    void SetUp() override {}
    void TearDown() override {
        DataFixture::TearDown();
        DataEntry::addMoreModules = nullptr;
        engine::AssetSystem::SetResolver(nullptr);
    }

    void AddTemplate(const std::string& folder, const std::string& name) {
        auto tree =
            nlohmann::json::parse(testsupport::ReadSourceFile(folder + name + ".json"), nullptr, false);
        ASSERT_FALSE(tree.is_discarded()) << name;
        templates_[name] = engine::Prefab::FromJson(tree["root"]);
    }

    // A frame in which the templates asked for so far arrive first, as the loader answers.
    void Step(float dt = 1.f / 60.f) {
        engine::Input::BeginFrame();
        std::vector<std::string> paths;
        for (const auto& request : scope.source->pending)
            if (templates_.count(AssetName(request.path))) paths.push_back(request.path);
        for (const auto& path : paths) scope.source->Deliver(path, templates_[AssetName(path)]);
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
    void Steps(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) Step(dt);
    }

    template <class P>
    std::shared_ptr<P> OpenAndWait(const ObjectArray& args = {}, bool direct = true) {
        auto panel = ui_->GetPanel<P>();
        EXPECT_TRUE(panel);
        if (!panel) return nullptr;
        ui_->OpenPanel<P>(direct, nullptr, args);
        EXPECT_TRUE(StepUntil([&] { return panel->isOpened(); })) << panel->prefabName();
        return panel;
    }
    template <class P>
    bool WaitClosed() {
        auto panel = ui_->GetPanel<P>();
        return StepUntil([&] { return panel->isClosed() && !ui_->IsPanelWillOpened(panel.get()); });
    }

    // A back-key press and release, a frame each.
    void PressBack() {
        engine::Input::FeedKey(engine::KeyCode::Escape, true);
        Step();
        engine::Input::FeedKey(engine::KeyCode::Escape, false);
        Step();
    }

    static std::string SpriteName(const engine::Image* image) {
        return image ? TestGameAtlas::NameOf(image->sprite) : "";
    }
    static bool Active(const engine::Component* c) {
        return c && c->gameObject() && c->gameObject()->activeSelf();
    }

    std::shared_ptr<VUIModule> ui_;
    std::map<std::string, std::shared_ptr<engine::Prefab>> templates_;

  private:
    static constexpr const char* kAtlasSprites[] = {
        "score_star_1", "score_star_2",  "img_costom_gem", "btn_sound_on", "btn_sound_off",
        "btn_music_on", "btn_music_off", "btn_id_a",       "btn_id_b",     "img_hand_a",
        "img_hand_b",   "icon_next",     "icon_replay",    "icon_f"};

    static std::string AssetName(const std::string& shortPath) {
        std::string name = shortPath.substr(shortPath.rfind('/') + 1);
        name = name.substr(0, name.find('.'));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    static void AddUiCanvas() {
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
        scaler->referenceResolution = {720, 1280};
    }
};

}  // namespace gametest
