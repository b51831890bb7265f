#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "UiTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

using namespace engine;
using uitest::UiFixture;
namespace fs = std::filesystem;

namespace {

using Rgba = std::array<int, 4>;

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Rgba At(int x, int y) const {
        const uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels in the box brighter than `level` in every channel.
    int Bright(Rect r, int level) const {
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.height); ++y)
            for (int x = int(r.x); x < int(r.x + r.width); ++x) {
                Rgba c = At(x, y);
                n += c[0] > level && c[1] > level && c[2] > level;
            }
        return n;
    }
};

::testing::AssertionResult Near(const Rgba& got, const Rgba& want, int tol = 6) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tol)
            return ::testing::AssertionFailure() << "got (" << got[0] << "," << got[1] << "," << got[2] << ") want ("
                                                 << want[0] << "," << want[1] << "," << want[2] << ")";
    return ::testing::AssertionSuccess();
}

// A 30x30 frame: a 10 pixel blue border round a green centre.
std::shared_ptr<Texture> Framed() {
    std::vector<uint8_t> px(30 * 30 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            bool border = x < 10 || x >= 20 || y < 10 || y >= 20;
            uint8_t* p = px.data() + (y * 30 + x) * 4;
            p[0] = 0;
            p[1] = border ? 0 : 200;
            p[2] = border ? 220 : 0;
            p[3] = 255;
        }
    return Texture::FromPixels(30, 30, std::move(px));
}

}  // namespace

// A canvas at twice the reference size: an image, a sliced frame, a half-filled bar and a
// Chinese and English text, checked pixel by pixel.
TEST_F(UiFixture, CanvasScreenshotShowsImagesBarAndText) {
    OpenScreen(540, 960);
    Canvas* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {270, 480};  // scale 2
    GameObject* root = canvas->gameObject();

    // Top-left red square: 50x50 units at (10, 10) from the corner = screen (20..120, 20..120).
    std::vector<uint8_t> red(4 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 230, red[i + 3] = 255;
    Image* square = MakeElement(root, "square", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {50, 50})->AddComponent<Image>();
    square->sprite = Sprite::Create(Texture::FromPixels(4, 4, red));

    // Sliced frame 150x60 units centred at (0, 100): screen (120..420, 220..340); borders 10 units = 20 px.
    Image* frame = MakeImage(root, "frame", {0, 100}, {150, 60});
    frame->type = Image::Type::Sliced;
    frame->sprite = Sprite::Create(Framed(), {}, {0.5f, 0.5f}, 100.f, SpriteBorder{10, 10, 10, 10});

    // A bar 200x10 units at (0, 0), yellow, filled from the left to 0.5: screen x 70..270 lit, 270..470 dark.
    Image* bar = MakeImage(root, "bar", {0, 0}, {200, 10}, Color::FromRgba8(250, 220, 10));
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->fillAmount = 0.5f;

    // Text in a 260x40 box centred at (0, -100): screen (10..530, 620..700).
    Text* text = MakeBox(root, "text", {0, -100}, {260, 40})->AddComponent<Text>();
    text->text = "得分 Score 123";
    text->fontSize = 20;
    text->alignment = TextAnchor::MiddleCenter;

    // A group at half alpha dims what is below it.
    GameObject* dim = MakeBox(root, "dim", {0, -180}, {50, 20});
    dim->AddComponent<CanvasGroup>()->alpha = 0.5f;
    MakeImage(dim, "white", {0, 0}, {50, 20});

    Display::RenderFrame();
    fs::path dir = fs::path(BOUNCE_BINARY_DIR) / "test-output";
    fs::create_directories(dir);
    std::string path = (dir / "ui-canvas.png").string();
    ASSERT_TRUE(Display::SaveScreenshot(path));
    Shot s;
    ASSERT_TRUE(LoadPngPixels(path, s.w, s.h, s.px));
    ASSERT_EQ(s.w, 540);

    EXPECT_TRUE(Near(s.At(70, 70), {230, 0, 0, 255}));
    EXPECT_TRUE(Near(s.At(125, 70), {0, 0, 0, 255}));  // just right of the square
    EXPECT_TRUE(Near(s.At(130, 230), {0, 0, 220, 255}));  // frame corner, border colour
    EXPECT_TRUE(Near(s.At(270, 280), {0, 200, 0, 255}));  // frame centre stretched
    EXPECT_TRUE(Near(s.At(270, 225), {0, 0, 220, 255}));  // top edge keeps 20 px of border
    EXPECT_TRUE(Near(s.At(270, 245), {0, 200, 0, 255}));
    EXPECT_TRUE(Near(s.At(100, 480), {250, 220, 10, 255}));
    EXPECT_TRUE(Near(s.At(260, 480), {250, 220, 10, 255}));
    EXPECT_TRUE(Near(s.At(280, 480), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(s.At(270, 840), {128, 128, 128, 255}));
    // The text is drawn inside its box, and only there.
    EXPECT_GT(s.Bright({10, 620, 520, 80}, 200), 300);
    EXPECT_EQ(s.Bright({0, 560, 540, 55}, 200), 0);
    EXPECT_EQ(s.Bright({0, 705, 540, 100}, 200), 0);
    // Wide text centred: lit pixels on both sides of the middle.
    EXPECT_GT(s.Bright({10, 620, 260, 80}, 200), 100);
    EXPECT_GT(s.Bright({270, 620, 260, 80}, 200), 100);

    // A disabled canvas draws nothing.
    canvas->setEnabled(false);
    Display::RenderFrame();
    path = (dir / "ui-canvas-disabled.png").string();
    ASSERT_TRUE(Display::SaveScreenshot(path));
    ASSERT_TRUE(LoadPngPixels(path, s.w, s.h, s.px));
    EXPECT_TRUE(Near(s.At(70, 70), {0, 0, 0, 255}));
}

// A panel fading in under its animator is blended onto the screen as one picture: where two of
// its opaque pieces overlap, only the upper one shows, blended once. The same group at rest,
// made translucent by hand, blends each piece in turn as before.
TEST_F(UiFixture, AGroupFadingInIsBlendedAsOnePicture) {
    OpenScreen(100, 100);
    GameObject* root = MakeCanvas("Canvas")->gameObject();
    const Rgba grey{100, 100, 100, 255}, red{230, 0, 0, 255}, blue{0, 0, 220, 255};
    auto colour = [](const Rgba& c) { return Color::FromRgba8(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])); };
    MakeImage(root, "screen", {0, 0}, {100, 100}, colour(grey));
    GameObject* panel = MakeBox(root, "panel", {0, 0}, {100, 100});
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* animator = panel->AddComponent<Animator>();
    animator->setRuntimeAnimatorController(
        AnimatorController::LoadBuiltin(AnimatorController::kDefaultPanelControllerPath));
    MakeImage(panel, "lower", {-10, 0}, {30, 30}, colour(red));
    MakeImage(panel, "upper", {10, 0}, {30, 30}, colour(blue));
    // A picture is blended as a copy; a piece of one colour as a fill: its colour times alpha
    // plus the screen times 1 - alpha, each rounded down.
    auto over = [](const Rgba& s, const Rgba& d, int a) {
        Rgba out{0, 0, 0, 255};
        for (int k = 0; k < 3; ++k) out[k] = (s[k] * a + d[k] * (255 - a)) / 255;
        return out;
    };
    auto fade = [](const Rgba& s, const Rgba& d, int a) {
        Rgba out{0, 0, 0, 255};
        for (int k = 0; k < 3; ++k) out[k] = s[k] * a / 255 + d[k] * (255 - a) / 255;
        return out;
    };
    auto shot = [] {
        Display::RenderFrame();
        const fs::path path = fs::path(BOUNCE_BINARY_DIR) / "test-output" / "ui-group-fade.png";
        fs::create_directories(path.parent_path());
        Shot s;
        EXPECT_TRUE(Display::SaveScreenshot(path.string()));
        EXPECT_TRUE(LoadPngPixels(path.string(), s.w, s.h, s.px));
        return s;
    };

    animator->CrossFade("opening", 0);
    Frame();
    ASSERT_LT(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1);
    ASSERT_GT(group->alpha, 0.1f);
    ASSERT_LT(group->alpha, 0.9f);
    int a = int(std::lround(group->alpha * 255));
    // The centre lies in the overlap at any scale about it.
    EXPECT_EQ(shot().At(50, 50), over(blue, grey, a)) << "opening, alpha " << group->alpha;

    Frames(30);
    ASSERT_GE(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1);
    group->alpha = 0.5f;
    a = int(std::lround(group->alpha * 255));
    EXPECT_EQ(shot().At(50, 50), fade(blue, fade(red, grey, a), a)) << "at rest";
}
