#pragma once
// The play screens on their shipped templates and language table, as the shipped-panel fixture
// runs them, with a game atlas whose sprites are told apart by name, and the back key.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Input.h"
#include "framework/core/VAtlasPool.h"
#include "tests/game/ShippedPanelFixture.h"

namespace gametest {

// "+<n><suffix>", as the offers show a bonus. Appended, not "+" + to_string(): GCC 12 reports a
// false -Wrestrict for a literal joined to a temporary.
inline std::string PlusText(long long n, const char* suffix = "") {
    std::string text = "+";
    text += std::to_string(n);
    text += suffix;
    return text;
}

// The game atlas of the tests: one small sprite per name asked for, the same one every time.
class TestGameAtlas {
  public:
    static std::shared_ptr<engine::Sprite> Get(const std::string& name) {
        auto& s = Sprites()[name];
        if (!s) s = engine::Sprite::Create(engine::Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 255)));
        return s;
    }
    static std::string NameOf(const std::shared_ptr<engine::Sprite>& sprite) {
        for (const auto& [name, s] : Sprites())
            if (s == sprite) return name;
        return sprite ? "?" : "";
    }

  private:
    static std::map<std::string, std::shared_ptr<engine::Sprite>>& Sprites() {
        static std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
        return sprites;
    }
};

class ScreenFixture : public ShippedPanelFixture {
  protected:
    struct Template {
        std::string folder, name;
    };

    void SetUp() override {}
    void SetUpScreens(const std::vector<Template>& templates) {
        ShippedPanelFixture::SetUp();
        // Template sprites and the screens' own lookups answer with sprites named as asked.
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
        for (const auto& t : templates) AddTemplate(t.folder, t.name);
        templates_["game_atlas"] = engine::Prefab::FromJson(
            nlohmann::json{{"name", "Game_Atlas"}, {"components", {{{"type", "TestGameAtlas"}}}}});
        LoadShippedTable("TextSheetData");
    }

    void Steps(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
    template <class P>
    bool WaitClosed() {
        auto panel = ui_->GetPanel<P>();
        return StepUntil([&] { return panel->isClosed() && !ui_->IsPanelWillOpened(panel.get()); });
    }
    // A back-key press and release, a frame each.
    void PressBack() {
        for (bool down : {true, false}) {
            engine::Input::FeedKey(engine::KeyCode::Escape, down);
            engine::Input::BeginFrame();
            Step();
        }
        engine::Input::BeginFrame();
    }

    static std::string SpriteName(const engine::Image* image) {
        return image ? TestGameAtlas::NameOf(image->sprite) : "";
    }
    static bool Active(const engine::Component* c) {
        return c && c->gameObject() && c->gameObject()->activeSelf();
    }

  private:
    static constexpr const char* kAtlasSprites[] = {
        "score_star_1", "score_star_2",  "img_costom_gem", "btn_sound_on", "btn_sound_off",
        "btn_music_on", "btn_music_off", "btn_id_a",       "btn_id_b",     "img_hand_a",
        "img_hand_b",   "icon_next",     "icon_replay",    "icon_f"};
};

}  // namespace gametest
