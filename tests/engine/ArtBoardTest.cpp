// The packaged art as a player sees it: the demo board scene and the effect templates, drawn
// headless from the build's package, with pixel checks. The screenshot stays in the build
// folder (demo_board.png) for a reviewer to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Prefab.h"
#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Draw.h"
#include "engine/render/Font.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/Time.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Checks packaged art by drawing it headless and comparing pixels read back from the saved PNG
// files. The fixture loads the manifest bundle first, because opening any other bundle asks it for
// the dependencies. A test then loads an asset from a bundle, instantiates it into the shared
// World, draws a frame and probes the shot at points mapped through the camera. The camera pointer
// has to be set before a world position is mapped to the screen. Bundles opened on the way stay
// held until the fixture is torn down, after the World and the display are gone.
const fs::path kPackage = fs::path(BOUNCE_BINARY_DIR) / "package";
const fs::path kBundles = kPackage / "android" / "bundle_resources";

// A screenshot as rows of four bytes per pixel, of which At returns the first three.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    std::array<int, 3> At(Vec2 p) const {
        // Coordinates are cut down to whole pixels and must lie inside the image. At width 720 the
        // point (4, 4) reads from byte (4 * 720 + 4) * 4 = 11536.
        int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        const uint8_t* q = px.data() + (static_cast<size_t>(y) * w + x) * 4;
        return {q[0], q[1], q[2]};
    }
};

std::array<int, 3> Rgb(const Color& c) {
    // Adding .5 before the cast rounds to the nearest step, so a channel of 0.5 becomes 128 and
    // not 127.
    return {static_cast<int>(c.r * 255 + .5f), static_cast<int>(c.g * 255 + .5f),
            static_cast<int>(c.b * 255 + .5f)};
}

::testing::AssertionResult Near(std::array<int, 3> got, std::array<int, 3> want, int tol = 8) {
    // The tolerance holds for each channel by itself: with 8, a wanted 0x4c (76) accepts 68 to 84.
    // The first channel outside it fails with both colours in the message.
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tol)
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << "," << got[1] << "," << got[2] << ") want (" << want[0] << ","
                   << want[1] << "," << want[2] << ")";
    return ::testing::AssertionSuccess();
}

// The colours of the colour table's rows.
std::set<std::array<int, 3>> TableColours() {
    std::ifstream in(fs::path(BOUNCE_SOURCE_DIR) / "assets/tables/ColorSheetData.csv");
    std::set<std::array<int, 3>> out;
    std::string line;
    // The header row holds no colour and is dropped before the loop.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // The colour cell is quoted because it holds commas itself, so the first quote marks where
        // it starts. A cell "94,201,248" gives {94, 201, 248}, and a row without a quote is
        // skipped.
        auto q = line.find('"');
        if (q == std::string::npos) continue;
        std::array<int, 3> c{};
        std::istringstream cell(line.substr(q + 1));
        char comma;
        cell >> c[0] >> comma >> c[1] >> comma >> c[2];
        out.insert(c);
    }
    return out;
}

class ArtBoardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBundles / kManifestBundleName)) << "build the asset_package target first";
        std::string error;
        auto mb = AssetBundle::LoadFromFile((kBundles / kManifestBundleName).string(), &error);
        ASSERT_TRUE(mb) << error;
        // Held before anything else can fail, so that TearDown unloads the manifest bundle too.
        held_.push_back(mb);
        manifest_ = mb->LoadAsset<BundleManifest>(kManifestAssetName);
        ASSERT_TRUE(manifest_);
        Time::Reset();
        // A fixed seed makes the random particle values the same on each run, which the pixel
        // counts rely on.
        Random::Seed(7);
        fs::path font = kPackage / "fonts/wqy-microhei.ttc";
        ASSERT_TRUE(fs::exists(font)) << "the packaged CJK font is missing";
        ASSERT_TRUE(fs::exists(kPackage / "fonts/wqy-microhei.copyright"));
        // The default font path is shared by the whole process. It has to be saved before it is
        // replaced, or TearDown would put the packaged font back instead of the earlier one.
        oldFont_ = Font::DefaultPath();
        Font::SetDefaultPath(font.string());
        DisplayConfig cfg;
        cfg.headless = true;
        cfg.width = 720;
        cfg.height = 1280;
        ASSERT_TRUE(Display::Open(cfg));
    }
    void TearDown() override {
        // The World is emptied first, so that no object is left when the display closes and the
        // bundles it came from are unloaded.
        World::Reset();
        Display::Close();
        Font::SetDefaultPath(oldFont_);
        Font::ClearCache();
        for (auto& b : held_) b->Unload(true);
    }

    // Opens a bundle with its dependencies, each once.
    std::shared_ptr<AssetBundle> Open(const std::string& name) {
        std::vector<std::string> names = manifest_->GetAllDependencies(name);
        // The requested name goes last, behind its dependencies, so they are loaded before it and
        // last ends up as the requested bundle.
        names.push_back(name);
        std::shared_ptr<AssetBundle> last;
        for (const auto& n : names) {
            // Cleared for each name. Otherwise the bundle of the previous name would count as
            // found and this one would not be loaded.
            last = nullptr;
            // A dependency shared by two bundles, or one opened earlier in the test, is found here
            // and used again instead of being loaded twice.
            for (auto& b : AssetBundle::GetAllLoadedAssetBundles())
                if (b->bundleName() == n) last = b;
            if (!last) {
                std::string error;
                last = AssetBundle::LoadFromFile((kBundles / n).string(), &error);
                EXPECT_TRUE(last) << n << ": " << error;
                if (!last) return nullptr;
                // Just the newly loaded bundles are added, so a bundle found above is not entered
                // a second time.
                held_.push_back(last);
            }
        }
        return last;
    }
    std::shared_ptr<GameObject> Effect(const std::string& name, Vec3 at) {
        auto bundle = Open("assets/vmodels/effects/" + name + ".prefab");
        auto prefab =
            bundle ? bundle->LoadAsset<Prefab>(AssetBundle::MainAssetName(bundle->bundleName())) : nullptr;
        // The helper returns a value, where a fatal ASSERT cannot be used. It records the failure
        // and returns null, and the caller stops the test.
        EXPECT_TRUE(prefab) << name;
        if (!prefab) return nullptr;
        auto go = prefab->Instantiate();
        go->transform().setPosition(at);
        return go;
    }
    Shot Render(const std::string& file) {
        // The frame must be drawn before it is saved. The pixels come from the PNG read back from
        // disk, so the checks see the same picture as the file left in the build folder.
        Display::RenderFrame();
        Shot s;
        std::string path = (fs::path(BOUNCE_BINARY_DIR) / file).string();
        EXPECT_TRUE(Display::SaveScreenshot(path));
        EXPECT_TRUE(LoadPngPixels(path, s.w, s.h, s.px));
        return s;
    }
    GameObject* Find(const std::string& path) {
        for (const auto& go : World::Get().objects()) {
            // Just root objects are matched against the first part of the path, so a nested object
            // of the same name cannot be taken for the root.
            if (go->transform().parent()) continue;
            auto slash = path.find('/');
            // "Balls/ball_3" is split into the root "Balls" and the rest "ball_3", which the
            // root's transform looks up. Without a slash the whole path is the root's name.
            if (go->name() != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return go.get();
            // If this root has no such child, the search goes on with the next root of the same
            // name.
            if (Transform* t = go->transform().Find(path.substr(slash + 1))) return t->gameObject();
        }
        return nullptr;
    }
    Vec2 Screen(GameObject* go, Vec2 offset = {}) {
        // The offset is in world units, not pixels, so a probe keeps its place on an object when
        // the resolution changes. Depth is set to 0.
        Vec3 p = go->transform().position();
        return Display::WorldToScreen(*camera_, {p.x + offset.x, p.y + offset.y, 0});
    }

    std::shared_ptr<BundleManifest> manifest_;
    // Owns the bundles opened during a test, in load order, until TearDown unloads them.
    std::vector<std::shared_ptr<AssetBundle>> held_;
    // Not owned, and null until a test points it at the camera it draws with.
    Camera* camera_ = nullptr;
    std::string oldFont_;
};

TEST_F(ArtBoardTest, DemoBoardShowsColouredBlocksBallsPropsAndBars) {
    auto bundle = Open("assets/scenes/demo_board.scene");
    ASSERT_TRUE(bundle);
    auto scene = bundle->LoadAsset<SceneAsset>(AssetBundle::MainAssetName(bundle->bundleName()));
    ASSERT_TRUE(scene);
    scene->InstantiateRoots();
    GameObject* camObj = Find("Main Camera");
    ASSERT_TRUE(camObj);
    camera_ = camObj->GetComponent<Camera>();
    ASSERT_TRUE(camera_);
    Shot shot = Render("demo_board.png");
    // Stops the test if the screenshot could not be read: the width would then be 0 and the pixel
    // reads below would have no data.
    ASSERT_EQ(shot.w, 720);

    // The dark playfield around the board.
    EXPECT_TRUE(Near(shot.At({4, 4}), Rgb(camera_->backgroundColor), 2));

    // Each block shows its tint flat beside its number, the tints are the colour table's, and
    // the board holds several of them.
    auto table = TableColours();
    // A set, so blocks that share a tint count once.
    std::set<std::array<int, 3>> seen;
    GameObject* blocks = Find("Blocks");
    ASSERT_TRUE(blocks);
    int checked = 0;
    for (Transform* child : blocks->transform().children()) {
        // Field props sit under the same parent, such as prop_addball_3_0, and have no tint or
        // number to check.
        if (!child->gameObject()->name().starts_with("block_")) continue;
        auto* sr = child->gameObject()->GetComponent<SpriteRenderer>();
        ASSERT_TRUE(sr && sr->sprite) << child->gameObject()->name();
        // Squares: left of the number; triangles: inside their filled corner.
        const std::string& n = child->gameObject()->name();
        const std::string& sprite = sr->sprite->name();
        // The end of the sprite's name picks the probe. A name with none of the four endings is
        // probed as a square, so a triangle with a new ending needs its own offset here.
        Vec2 probe = sprite.ends_with("_tr")   ? Vec2{0.38f, -0.2f}
                     : sprite.ends_with("_tl") ? Vec2{-0.38f, -0.2f}
                     : sprite.ends_with("_bl") ? Vec2{-0.38f, 0.2f}
                     : sprite.ends_with("_br") ? Vec2{0.38f, 0.2f}
                                               : Vec2{-0.32f, 0.12f};
        EXPECT_TRUE(Near(shot.At(Screen(child->gameObject(), probe)), Rgb(sr->color))) << n;
        // Unlike the pixel check above, this has no tolerance: the tint must round to exactly the
        // three numbers of a table row.
        EXPECT_TRUE(table.count(Rgb(sr->color))) << n << " is not tinted with a colour of the table";
        seen.insert(Rgb(sr->color));
        // The number is drawn in white on the block.
        ASSERT_EQ(child->childCount(), 1) << n;
        // The window around the label is 25 by 21 pixels, 525 in all, and more than 10 of them
        // must be nearly white. The blended edge pixels of the digits may fall below 235.
        int white = 0;
        Vec2 c = Screen(child->GetChild(0)->gameObject());
        for (int dy = -10; dy <= 10; ++dy)
            for (int dx = -12; dx <= 12; ++dx) {
                auto p = shot.At({c.x + dx, c.y + dy});
                if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++white;
            }
        EXPECT_GT(white, 10) << n << " shows no number";
        ++checked;
    }
    // Without a lower bound the loop would also pass on a board with no blocks at all.
    EXPECT_GE(checked, 20);
    EXPECT_GE(seen.size(), 6u);

    // Balls are white discs; the prop buttons show their badge colours.
    GameObject* ball = Find("Balls/ball_3");
    ASSERT_TRUE(ball);
    EXPECT_TRUE(Near(shot.At(Screen(ball)), {255, 255, 255}, 6));
    // Pairs the path of a button with the colour expected on its badge, as 8-bit channels.
    struct Badge {
        const char* object;
        std::array<int, 3> colour;
    } badges[] = {{"PropBar/prop_4", {0x4c, 0xd9, 0x64}},
                  {"PropBar/prop_3", {0xcc, 0x44, 0xff}},
                  {"PropBar/prop_5", {0x2d, 0xa8, 0xff}}};
    for (const auto& b : badges) {
        GameObject* go = Find(b.object);
        ASSERT_TRUE(go) << b.object;
        // The probe is moved off the button's centre in world units, to a spot where the badge
        // colour shows.
        EXPECT_TRUE(Near(shot.At(Screen(go, {0, -0.33f})), b.colour)) << b.object;
    }
    // Field props keep their own colours: the extra-ball ring is green.
    GameObject* prop = Find("Blocks/prop_addball_3_0");
    ASSERT_TRUE(prop);
    // The offset lands on the ring itself instead of the middle of the prop.
    EXPECT_TRUE(Near(shot.At(Screen(prop, {0, 0.17f})), {0x4c, 0xd9, 0x64}));
    // The lit stars are yellow.
    GameObject* star = Find("TopBar/star_1");
    ASSERT_TRUE(star);
    EXPECT_TRUE(Near(shot.At(Screen(star, {0, 0.18f})), {0xff, 0xcc, 0x00}));
}

// Every sound the audio table names is packaged: effects as short WAV clips, the music as OGG.
TEST_F(ArtBoardTest, SoundsOfTheAudioTableArePackagedShortClips) {
    std::ifstream in(fs::path(BOUNCE_SOURCE_DIR) / "assets/tables/AudioSheetData.csv");
    std::string line;
    std::getline(in, line);
    int rows = 0;
    while (std::getline(in, line)) {
        auto a = line.find("bundle_resources/");
        if (a == std::string::npos) continue;
        // 17 is the length of "bundle_resources/". If that starts at 2 and the next comma is at
        // 39, the name is the 20 characters from 19, such as assets/audio/hit.wav. Without a later
        // comma the length is huge and substr stops at the end of the line.
        std::string name = line.substr(a + 17, line.find(',', a) - a - 17);
        SCOPED_TRACE(name);
        auto bundle = Open(name);
        ASSERT_TRUE(bundle);
        if (name.ends_with(".ogg")) {
            // Without an audio device only WAV decodes, so the music is checked by its header.
            std::ifstream f(kBundles / name, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(f)), {});
            // The marker is searched for in the whole bundle file, because it need not be at the
            // start of it.
            EXPECT_NE(bytes.find("OggS"), std::string::npos);
        } else {
            auto clip = bundle->LoadAsset<AudioClip>(AssetBundle::MainAssetName(name));
            ASSERT_TRUE(clip);
            // The lower bound turns away empty clips, the upper one sounds too long for an effect.
            EXPECT_GT(clip->length(), 0.03f);
            EXPECT_LT(clip->length(), 1.5f);
        }
        ++rows;
    }
    // Fails if no row named a bundle, in which case the loop would have checked nothing.
    EXPECT_GT(rows, 0);
}

// The launch screen: the start picture of the launch scene with the loading bar's sliced sprites
// laid over it as the first loading panel shows them (here at 40 %).
TEST_F(ArtBoardTest, LaunchScreenShowsStartPictureAndLoadingBar) {
    // The fixture has already opened a 720 x 1280 display, which has to be closed before one of
    // another size is opened. TearDown closes the new one.
    Display::Close();
    DisplayConfig cfg;
    cfg.headless = true;  // the display's design size, which the start picture fills
    ASSERT_TRUE(Display::Open(cfg));
    auto bundle = Open("assets/scenes/launch.scene");
    ASSERT_TRUE(bundle);
    auto scene = bundle->LoadAsset<SceneAsset>(AssetBundle::MainAssetName(bundle->bundleName()));
    ASSERT_TRUE(scene);
    scene->InstantiateRoots();
    auto launch = Open("assets/art/launch_atlas.spriteatlas");
    ASSERT_TRUE(launch);
    auto atlas = launch->LoadAsset<SpriteAtlasAsset>(AssetBundle::MainAssetName(launch->bundleName()));
    ASSERT_TRUE(atlas);
    // The atlas hands out a base type. The cast gives null for a missing sprite or another type,
    // and the assertion below catches both.
    auto back = std::dynamic_pointer_cast<Sprite>(atlas->GetSprite("loading_bar_bg"));
    auto fill = std::dynamic_pointer_cast<Sprite>(atlas->GetSprite("loading_bar_fill"));
    ASSERT_TRUE(back && fill);
    // Slicing keeps the parts inside the border unstretched, so a zero border would leave the bar
    // without fixed ends.
    EXPECT_FALSE(back->border().IsZero());
    // In screen pixels, the same coordinates the shot is probed with: x 70 to 470, y 830 to 860.
    // At 40 % the fill is 160 wide and ends at x 230.
    const Rect bar{70, 830, 400, 30};
    int id = Display::AddOverlayDrawer([&](Camera* cam) {
        // The bar is drawn just on the call without a camera, and the fill goes after the
        // background so that it lies on top.
        if (cam) return;
        DrawSliced(*back, bar);
        DrawSliced(*fill, {bar.x, bar.y, bar.width * 0.4f, bar.height});
    });
    Display::RenderFrame();
    // The drawer holds references to locals of this test, so it must be gone before they are.
    Display::RemoveOverlayDrawer(id);
    ASSERT_TRUE(Display::SaveScreenshot((fs::path(BOUNCE_BINARY_DIR) / "launch_screen.png").string()));
    Shot shot;
    ASSERT_TRUE(
        LoadPngPixels((fs::path(BOUNCE_BINARY_DIR) / "launch_screen.png").string(), shot.w, shot.h, shot.px));
    // The picture's blocks: a 1 is in the colour table's first colour, the highest in its last.
    EXPECT_TRUE(Near(shot.At({425, 630}), {0x5e, 0xc9, 0xf8}));
    // Both probes are fixed pixels of the picture at this display size. A new picture or size
    // needs new coordinates.
    EXPECT_TRUE(Near(shot.At({333, 630}), {0x58, 0x56, 0xd6}));
    // The bar: filled in green up to 40 %, dark after.
    EXPECT_TRUE(Near(shot.At({bar.x + 100, bar.y + 10}), {0x4c, 0xd9, 0x64}, 12));
    auto rest = shot.At({bar.x + 300, bar.y + 15});
    // The probe at x 370 is well past the fill's end at 230. The green of the fill adds up to 76 +
    // 217 + 100 = 393, so a bar filled too far fails here.
    EXPECT_LT(rest[0] + rest[1] + rest[2], 150);
}

// Every effect the effect table names is a template of particle emitters with packaged sprites,
// and once played it draws on the board.
TEST_F(ArtBoardTest, EffectTemplatesDrawParticles) {
    auto camGo = GameObject::Create("Camera");
    camGo->transform().setPosition({0, 0, -10});
    camera_ = camGo->AddComponent<Camera>();
    // Half the visible height in world units: 1280 / (2 * 8.444) gives about 76 pixels per unit.
    camera_->orthographicSize = 8.444f;
    camera_->backgroundColor = Color::FromRgba8(32, 32, 32);
    // The bare background, drawn before any effect exists, is what each effect's shot is compared
    // with.
    Shot empty = Render("effects_empty.png");

    std::ifstream in(fs::path(BOUNCE_SOURCE_DIR) / "assets/tables/EffectSheetData.csv");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    while (std::getline(in, line)) {
        auto a = line.find("effects/"), b = line.find(".prefab");
        // "effects/" is 8 characters long. With a at 10 and b at 21 the name is the 3 characters
        // from 18.
        if (a != std::string::npos && b != std::string::npos) names.push_back(line.substr(a + 8, b - a - 8));
    }
    // These are checked whether or not the table names them.
    for (const char* screenOnly : {"hit_spark", "coin_burst", "star_pop"}) names.push_back(screenOnly);
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto go = Effect(name, {0, 0, 0});
        ASSERT_TRUE(go);
        std::vector<ParticleEmitter*> emitters;
        // A std::function, since the lambda has to call itself to walk down the children. It takes
        // in the root object as well.
        std::function<void(Transform&)> collect = [&](Transform& t) {
            if (auto* e = t.gameObject()->GetComponent<ParticleEmitter>()) emitters.push_back(e);
            for (Transform* c : t.children()) collect(*c);
        };
        collect(go->transform());
        ASSERT_FALSE(emitters.empty());
        for (auto* e : emitters) {
            EXPECT_TRUE(e->sprite) << e->gameObject()->name() << " has no sprite";
            EXPECT_TRUE(e->isEmitting());
            // Into the effect, but not past its shortest-lived particles.
            float t = std::min(0.25f, e->lifetime.min * 0.6f);
            // Four small steps instead of one jump. A shortest lifetime of 0.3 gives t = 0.18 and
            // steps of 0.045, while one of 1 is capped at 0.25.
            for (int step = 0; step < 4; ++step) e->Simulate(t / 4);
            EXPECT_GT(e->particleCount(), 0) << e->gameObject()->name();
        }
        Shot s = Render("effect_" + name + ".png");
        int changed = 0;
        // Red and green differences are added and must pass 60. Against the background of 32, a
        // pixel of (60, 60) differs by 56 and does not count, while (70, 60) differs by 66 and
        // does. A change in blue alone is not counted.
        for (size_t i = 0; i < s.px.size(); i += 4)
            if (std::abs(int(s.px[i]) - int(empty.px[i])) +
                    std::abs(int(s.px[i + 1]) - int(empty.px[i + 1])) >
                60)
                ++changed;
        EXPECT_GT(changed, 200) << "the effect hardly shows";
        // Removed at once, so the next effect's shot does not show this one too.
        World::DestroyImmediate(go.get());
    }
}

}  // namespace
