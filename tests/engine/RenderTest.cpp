/*
 * Checks the engine's 2D rendering end to end: small scenes are built and drawn, and single pixels
 * of the result are compared with colours worked out by hand. The RenderTest fixture opens a
 * headless display and a scratch directory, its Make helpers put cameras, sprites and hooks into
 * the shared World, and Shoot renders a frame, saves it as a PNG and loads it back for probing.
 * Draw order is checked without pixels, by hook renderers that append their names to a list. World
 * and Display are global state, so a test that fills or opens them must reset and close them
 * before the next one starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/Draw.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Rgba = std::array<int, 4>;

// RGBA rows without padding, top row first, so px holds w * h * 4 bytes once a screenshot has been
// loaded into it.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Rgba At(int x, int y) const {
        // There is no bounds check: x must be in 0..w-1 and y in 0..h-1. For w = 540, pixel (10,
        // 2) starts at byte (2 * 540 + 10) * 4 = 4360.
        const uint8_t* p = px.data() + (size_t(y) * w + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Adding .5 rounds to the nearest integer, since a channel stored as 20/255 may come back as
// 19.999 and would be cut to 19. The colour's own alpha is ignored and 255 used, because the
// screenshots are compared as opaque pictures.
Rgba Rgb(const Color& c) { return {int(c.r * 255 + .5f), int(c.g * 255 + .5f), int(c.b * 255 + .5f), 255}; }

::testing::AssertionResult Near(const Rgba& got, const Rgba& want, int tol = 3) {
    // Alpha is compared like the colour channels, and a difference of exactly tol still passes.
    // The first channel out of range ends the check with both colours in the message.
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - want[i]) > tol)
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << "," << got[1] << "," << got[2] << "," << got[3] << ") want ("
                   << want[0] << "," << want[1] << "," << want[2] << "," << want[3] << ")";
    return ::testing::AssertionSuccess();
}

// Channels are given as 0..255; the cast to a byte would wrap anything outside that range.
std::shared_ptr<Texture> Solid(int w, int h, Rgba c) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        for (int k = 0; k < 4; ++k) px[i + k] = uint8_t(c[k]);
    return Texture::FromPixels(w, h, std::move(px));
}

// Draws through the renderer hook, as the UI and particle effects will.
struct HookRenderer : Renderer {
    ENGINE_TYPE(HookRenderer, Renderer)
  public:
    // Must be set before the first frame that reaches this renderer, because calling an empty
    // std::function throws.
    std::function<void(const RenderView&)> draw;
    void Render(const RenderView& view) override { draw(view); }
};

// These four colours lie far apart in at least one channel, so the default tolerance of 3 cannot
// take one for another.
const Color kBackground = Color::FromRgba8(20, 30, 60);
const Color kRed = Color::FromRgba8(220, 20, 20);
const Color kGreen = Color::FromRgba8(20, 200, 40);
const Color kYellow = Color::FromRgba8(250, 220, 10);

class RenderTest : public ::testing::Test {
  protected:
    // The process id in the directory name keeps test processes running at the same time out of
    // each other's files. If the display does not open, the fatal assertion makes the framework
    // skip the test body.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("render-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        DisplayConfig cfg;
        cfg.headless = true;
        ASSERT_TRUE(Display::Open(cfg));
    }
    // Objects live in the global World, not in the fixture, so without the reset a camera or
    // sprite from this test would still be drawn in the next.
    void TearDown() override {
        World::Reset();
        Display::Close();
        fs::remove_all(dir_);
    }

    // A camera with 100 screen pixels per world unit on the 540x960 design screen.
    Camera* MakeCamera(const std::string& name = "Camera", float depth = 0) {
        auto go = GameObject::Create(name);
        go->transform().setPosition({0, 0, -10});
        Camera* cam = go->AddComponent<Camera>();
        // Half the visible height in world units: 960 / 2 = 480 pixels over 4.8 units gives the
        // 100 pixels per unit that the probe coordinates rely on.
        cam->orthographicSize = 4.8f;
        cam->backgroundColor = kBackground;
        cam->depth = depth;
        return cam;
    }
    // Without a texture the sprite is a white 100x100 square, one world unit wide, so the tint is
    // the colour seen on screen. The returned pointer stays usable after the local handle is gone
    // because the World keeps the object until it is destroyed or the World is reset.
    SpriteRenderer* MakeSprite(Vec3 pos, Color tint, std::shared_ptr<Texture> tex = nullptr, int layer = 0) {
        auto go = GameObject::Create("Sprite");
        go->transform().setPosition(pos);
        go->setLayer(layer);
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = Sprite::Create(tex ? tex : Solid(100, 100, {255, 255, 255, 255}));
        sr->color = tint;
        return sr;
    }
    // The function runs during later frames, so whatever it captures by reference must still exist
    // at each RenderFrame that draws the hook.
    HookRenderer* MakeHook(std::function<void(const RenderView&)> fn) {
        auto* h = GameObject::Create("Hook")->AddComponent<HookRenderer>();
        h->draw = std::move(fn);
        return h;
    }
    // Renders exactly one frame and reads it back from disk, so a pixel check also covers saving
    // and loading. Repeating a name overwrites the earlier file. EXPECT is used because gtest's
    // ASSERT macros cannot return from a function with a result.
    Image Shoot(const std::string& name = "shot.png") {
        Display::RenderFrame();
        std::string path = (dir_ / name).string();
        Image img;
        EXPECT_TRUE(Display::SaveScreenshot(path));
        EXPECT_TRUE(LoadPngPixels(path, img.w, img.h, img.px));
        return img;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(RenderTest, SceneScreenshotShowsSpritesLineAndText) {
    MakeCamera();
    // Camera at the origin: world (x, y) is screen (270 + 100x, 480 - 100y).
    MakeSprite({-1, 2, 0}, {}, Solid(100, 100, Rgb(kGreen)));  // the texture's own colour
    MakeSprite({1, 2, 0}, kRed);                               // a white texture tinted
    SpriteRenderer* turned = MakeSprite({0, 0, 0}, kYellow);
    // A 100 pixel square turned by 45 degrees reaches 70.7 pixels along the axes, which puts (330,
    // 480), 60 to the right, inside. The point (320, 430) is 50 + 50 = 100 away counted along both
    // axes, more than 70.7, so it is outside.
    turned->transform().setRotation(45);
    SpriteRenderer* wide = MakeSprite({0, -1.5f, 0}, kRed);
    // Becomes 300x50 pixels around (270, 630), covering x 120..420 and y 605..655. The probe at x
    // 130 is therefore inside and the one at y 600 just above.
    wide->transform().setLocalScale({3, 0.5f, 1});

    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->points = {{-2, -2.5f, 0}, {2, -2.5f, 0}};
    // Ten pixels wide around y = 480 + 250 = 730, so it covers 725..735 and the probe at 742
    // misses it.
    line->width = 0.1f;
    line->color = kYellow;

    auto* text = GameObject::Create("Text")->AddComponent<TextRenderer>();
    text->text = "你好 Hello";
    text->fontSize = 40;
    text->transform().setPosition({0, -3.5f, 0});

    Image img = Shoot();
    // The size is asserted before any pixel is read, since the probes below use fixed coordinates.
    ASSERT_EQ(img.w, 540);
    ASSERT_EQ(img.h, 960);

    struct Probe {
        int x, y;
        Color want;
        const char* what;
    };
    // The first sprite is centred at (170, 280) and covers x 120..220 and y 230..330. Its probes
    // sit 5 pixels on either side of an edge, which catches a small shift or a wrong scale without
    // touching the edge pixels themselves.
    const Probe probes[] = {
        {170, 280, kGreen, "sprite centre"},
        {125, 235, kGreen, "inside its corner"},
        {115, 280, kBackground, "left of it"},
        {170, 335, kBackground, "below it"},
        {370, 280, kRed, "tinted sprite"},
        {270, 480, kYellow, "turned sprite centre"},
        {330, 480, kYellow, "its diagonal reach"},
        {270, 420, kYellow, "its top diagonal"},
        {320, 430, kBackground, "its cut corner"},
        {130, 630, kRed, "stretched sprite's end"},
        {270, 600, kBackground, "above the stretch"},
        {270, 730, kYellow, "line"},
        {270, 742, kBackground, "beside the line"},
        {10, 10, kBackground, "screen corner"},
    };
    for (const Probe& p : probes) EXPECT_TRUE(Near(img.At(p.x, p.y), Rgb(p.want))) << p.what;

    // The text box (about 200x40 around (270, 830)) holds glyph pixels and background.
    int lit = 0, dark = 0;
    // The window is 240 * 50 = 12000 pixels. Asking for both bright and untouched pixels rules out
    // a missing text as well as a solid block in its place; half-covered glyph edges mostly count
    // as neither.
    for (int y = 805; y < 855; ++y)
        for (int x = 150; x < 390; ++x) {
            Rgba c = img.At(x, y);
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++lit;
            if (Near(c, Rgb(kBackground), 2)) ++dark;
        }
    EXPECT_GT(lit, 200);
    EXPECT_GT(dark, 2000);
}

TEST_F(RenderTest, ChineseAndLatinGlyphsAreDistinct) {
    auto font = Font::Default(32);
    ASSERT_TRUE(font);
    // A font without these glyphs draws the same empty box for each.
    TextImage a = GetTextImage(*font, "你"), b = GetTextImage(*font, "好"), c = GetTextImage(*font, "H");
    ASSERT_TRUE(a && b && c);
    // The pixels are compared, not the texture pointers, because two different strings get
    // different textures even if both show the same box.
    EXPECT_NE(a.texture->pixels(), b.texture->pixels());
    EXPECT_GT(a.width, c.width);  // a CJK glyph is wider than a Latin capital
    Vec2 two = MeasureText(*font, "你好");
    // The tolerance of 2 pixels leaves room for rounding when glyph widths are added up.
    EXPECT_NEAR(two.x, 2 * a.width, 2);
    Vec2 lines = MeasureText(*font, "Hello\nWorld");
    EXPECT_GE(lines.y, 2 * font->lineHeight() - 2);
}

TEST_F(RenderTest, TextImagesAreCachedUntilUnusedForAWhile) {
    auto font = Font::Default(24);
    ASSERT_TRUE(font);
    TextImage first = GetTextImage(*font, "Score 10");
    // The same text, font and alignment must give the same texture object. The next two lines show
    // that alignment and text are both part of what identifies an entry, even where alignment
    // cannot change a single line's look.
    EXPECT_EQ(GetTextImage(*font, "Score 10").texture, first.texture);
    EXPECT_NE(GetTextImage(*font, "Score 10", TextAlign::Center).texture, first.texture);
    EXPECT_NE(GetTextImage(*font, "Score 11").texture, first.texture);
    // An empty text has no image, and the result converts to false.
    EXPECT_FALSE(GetTextImage(*font, ""));
    // The weak pointer watches the texture without keeping it alive. The strong reference in first
    // has to be dropped before the loop, otherwise the texture could not expire whatever the cache
    // did.
    std::weak_ptr<Texture> gone = first.texture;
    first = {};
    // Age is counted in rendered frames, so frames have to be drawn for the entry to go; 200 is
    // beyond the time an unused text is kept.
    for (int i = 0; i < 200; ++i) Display::RenderFrame();
    EXPECT_TRUE(gone.expired());
}

TEST_F(RenderTest, NumbersFromTheDigitCacheMatchTheFontsOwnRendering) {
    // Wrapped at a width they fit in, numbers go through the font library; unwrapped they are
    // put together from the cached digits.
    for (int size : {12, 17, 24, 36}) {
        auto font = Font::Default(size);
        ASSERT_TRUE(font);
        // Without this check the comparison below could pass for nothing: if the digit cache were
        // not in use, both images would come from the font library.
        EXPECT_TRUE(NumbersFromDigitCache(*font)) << size;
        for (const char* n : {"0", "7", "42", "905", "1000", "31415926", "99999"}) {
            TextImage composed = GetTextImage(*font, n), rendered = GetTextImage(*font, n, TextAlign::Left, 4000);
            ASSERT_TRUE(composed && rendered) << n;
            // Two separate textures prove that the wrapped request was not answered with the
            // composed image, which would compare the picture with itself.
            EXPECT_NE(composed.texture, rendered.texture);
            EXPECT_EQ(composed.width, rendered.width) << size << " " << n;
            EXPECT_EQ(composed.height, rendered.height) << size << " " << n;
            // A plain comparison inside EXPECT_TRUE keeps the pixel lists out of the failure
            // message.
            EXPECT_TRUE(composed.texture->pixels() == rendered.texture->pixels()) << size << " " << n;
        }
    }
}

// Does not use the fixture, so it opens the display itself and cleans up at its end. No frame is
// drawn; only the conversion functions are called, and they need the open display for the design
// size.
TEST(RenderMapping, ScreenAndWorldRoundTrip) {
    struct Case {
        Vec3 cameraPos;
        float size;
        Rect viewport;
        Vec3 world;
        Vec2 screen;
    };
    DisplayConfig cfg;
    cfg.headless = true;
    ASSERT_TRUE(Display::Open(cfg));  // the mapping follows the design size: 540x960
    // With size 5 the scale is 480 / 5 = 96 pixels per unit, so one unit right of the camera is
    // 270 + 96 = 366, and z has no effect. The last two cases use the lower right quarter:
    // viewport y counts from the bottom, so it covers screen x 270..540 and y 480..960 with its
    // centre at (405, 720). Its half height of 240 pixels over 4.8 units gives 50 pixels per unit,
    // and 4.8 units up is 720 - 240 = 480.
    const Case cases[] = {
        {{0, 0, -10}, 4.8f, {0, 0, 1, 1}, {0, 0, 0}, {270, 480}},
        {{0, 0, -10}, 4.8f, {0, 0, 1, 1}, {1, 1, 0}, {370, 380}},
        {{1, 2, -10}, 5.f, {0, 0, 1, 1}, {1, 7, 0}, {270, 0}},
        {{1, 2, -10}, 5.f, {0, 0, 1, 1}, {2, 2, 3}, {366, 480}},
        {{0, 0, 0}, 4.8f, {0.5f, 0, 0.5f, 0.5f}, {0, 0, 0}, {405, 720}},
        {{0, 0, 0}, 4.8f, {0.5f, 0, 0.5f, 0.5f}, {0, 4.8f, 0}, {405, 480}},
    };
    for (const Case& c : cases) {
        auto go = GameObject::Create("Camera");
        go->transform().setPosition(c.cameraPos);
        Camera* cam = go->AddComponent<Camera>();
        cam->orthographicSize = c.size;
        cam->rect = c.viewport;
        Vec2 s = Display::WorldToScreen(*cam, c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        Vec2 w = Display::ScreenToWorld(*cam, c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        // The point (17, 901) lies outside the quarter viewport of the last two cases, so this
        // also requires the mapping to carry on past the viewport's edges.
        Vec2 back = Display::WorldToScreen(*cam, Display::ScreenToWorld(*cam, {17, 901}));
        EXPECT_NEAR(back.x, 17, 1e-3f);
        EXPECT_NEAR(back.y, 901, 1e-3f);
    }
    World::Reset();
    Display::Close();
}

TEST_F(RenderTest, HigherDepthCameraDrawsOver) {
    Camera* low = MakeCamera("Low", 0);
    // One camera sees layer 0 and the other layer 8, so each of the two sprites is drawn by one
    // camera.
    low->cullingMask = 1u << 0;
    Camera* high = MakeCamera("High", 1);
    high->cullingMask = 1u << 8;
    // Clearing the colour as well would wipe out what the lower camera drew, and the test could
    // not tell drawing over from replacing.
    high->clearFlags = CameraClearFlags::DepthOnly;
    // The sorting orders point the other way on purpose: red has 5 and green -5, so green on top
    // shows that camera depth decides before sorting order does.
    MakeSprite({0, 0, 0}, kRed, nullptr, 0)->sortingOrder = 5;
    MakeSprite({0, 0, 0}, kGreen, nullptr, 8)->sortingOrder = -5;

    EXPECT_TRUE(Near(Shoot("a.png").At(270, 480), Rgb(kGreen)));
    high->setEnabled(false);
    EXPECT_TRUE(Near(Shoot("off.png").At(270, 480), Rgb(kRed)));
    high->setEnabled(true);

    // Drawn first, the other camera's clear hides it.
    high->depth = -1;
    // The low camera now draws second and clears the whole screen, so the green sprite is gone and
    // both its red sprite and its background show.
    Image img = Shoot("b.png");
    EXPECT_TRUE(Near(img.At(270, 480), Rgb(kRed)));
    EXPECT_TRUE(Near(img.At(20, 20), Rgb(kBackground)));
}

TEST_F(RenderTest, WhatACameraDraws) {
    struct Case {
        int layer;
        uint32_t mask;
        bool active, enabled;
        bool drawn;
    };
    // A sprite is drawn when bit number layer is set in the mask and both the object and the
    // component are on. Layer 31 tests the topmost bit, which is why the shifts are done on
    // unsigned values.
    const Case cases[] = {
        {0, 0xffffffffu, true, true, true},
        {5, ~(1u << 5), true, true, false},
        {5, 1u << 5, true, true, true},
        {31, 1u << 31, true, true, true},
        {3, 0, true, true, false},
        {0, 0xffffffffu, false, true, false},
        {0, 0xffffffffu, true, false, false},
    };
    Camera* cam = MakeCamera();
    SpriteRenderer* sr = MakeSprite({0, 0, 0}, kRed);
    int i = 0;
    for (const Case& c : cases) {
        cam->cullingMask = c.mask;
        sr->gameObject()->setLayer(c.layer);
        sr->gameObject()->SetActive(c.active);
        sr->setEnabled(c.enabled);
        std::string shot = "c";  // not "c" + to_string: GCC 12 warns falsely (-Wrestrict) on that
        // The counter goes up here, before the check, so the case number in a failure message
        // counts from one.
        shot += std::to_string(i++) + ".png";
        Rgba got = Shoot(shot).At(270, 480);
        EXPECT_TRUE(Near(got, Rgb(c.drawn ? kRed : kBackground))) << "layer " << c.layer << " case " << i;
    }
}

TEST_F(RenderTest, SortingOrderThenNearerOnTop) {
    struct Case {
        int orderA, orderB;
        float zA, zB;
        bool aOnTop;
    };
    // The camera looks from z -10 towards larger z, so z -1 is nearer than 0 and lies on top. In
    // the last case A is farther away (5 against -5) but its order 2 beats 1, so depth matters
    // only between equal orders.
    const Case cases[] = {
        {1, 0, 0, 0, true},  {0, 1, 0, 0, false}, {0, 0, -1, 0, true},
        {0, 0, 1, 0, false}, {2, 1, 5, -5, true},
    };
    MakeCamera();
    SpriteRenderer* a = MakeSprite({0, 0, 0}, kRed);
    SpriteRenderer* b = MakeSprite({0, 0, 0}, kGreen);
    for (const Case& c : cases) {
        a->sortingOrder = c.orderA;
        b->sortingOrder = c.orderB;
        a->transform().setPosition({0, 0, c.zA});
        b->transform().setPosition({0, 0, c.zB});
        EXPECT_TRUE(Near(Shoot().At(270, 480), Rgb(c.aOnTop ? kRed : kGreen)))
            << c.orderA << "/" << c.orderB << " z " << c.zA << "/" << c.zB;
    }
}

// The order renderers draw in, over many at once: sortingOrder, then farther first, then
// hierarchy order (parents before children, children in sibling order), whatever the order the
// objects were made in; -0 and +0 are the same depth.
TEST_F(RenderTest, ManyRenderersDrawByOrderThenFartherThenHierarchy) {
    MakeCamera();
    std::vector<std::string> drawn;
    // The name is captured by value because the function outlives this call, while the list is
    // shared by reference. Passing false to SetParent keeps local values, and z is set afterwards
    // as a local one, so a child's depth in the world is its parent's plus its own.
    auto hook = [&](const std::string& name, int order, float z, Transform* parent = nullptr) {
        HookRenderer* h = MakeHook([&drawn, name](const RenderView&) { drawn.push_back(name); });
        h->gameObject()->setName(name);
        h->sortingOrder = order;
        if (parent) h->transform().SetParent(parent, false);
        h->transform().setLocalPosition({0, 0, z});
        return h;
    };
    HookRenderer* a = hook("a", 1, 0);
    // Negative zero compares equal to zero, so b must tie with e and fall back to hierarchy order;
    // a sort on the raw bits of the float would separate them.
    HookRenderer* b = hook("b", 0, -0.f);
    HookRenderer* c = hook("c", 0, 2);
    HookRenderer* d = hook("d", 1, 0);
    hook("e", 0, 0);
    // Made last, drawn as a's child: before d among its equals.
    hook("a1", 1, 0, &a->transform());
    HookRenderer* a2 = hook("a2", 0, 0, &a->transform());
    hook("f", -3, -5);
    Display::RenderFrame();
    // Order -3 comes first. In order 0, c is farthest at z 2, then a2, b and e tie at 0 and follow
    // the hierarchy, where a2 belongs to the first root. In order 1 come a, its child a1, then d.
    EXPECT_EQ(drawn, (std::vector<std::string>{"f", "c", "a2", "b", "e", "a", "a1", "d"}));

    // Nothing is kept from the frame before: moved, reordered and turned off, all show at once.
    drawn.clear();
    c->transform().setLocalPosition({0, 0, -1});
    b->sortingOrder = 2;
    d->setEnabled(false);
    a2->sortingOrder = 1;
    // Moves a2 in front of a1 among a's children; having order 1 now, it is drawn straight after
    // its parent.
    a2->transform().SetAsFirstSibling();
    Display::RenderFrame();
    EXPECT_EQ(drawn, (std::vector<std::string>{"f", "e", "c", "a", "a2", "a1", "b"}));

    // Many renderers with few or many distinct places, against a stable sort of the
    // hierarchy order.
    std::mt19937 rng(7);
    // Three places give many ties, which tests the fallback to hierarchy order; forty give many
    // different keys, which tests the sorting itself. The fixed seed above makes a failure
    // repeatable.
    for (int distinct : {3, 40}) {
        World::Reset();
        MakeCamera();
        std::vector<HookRenderer*> made;
        for (int i = 0; i < 120; ++i) {
            // About a third of the objects get a random earlier one as parent, so the trees can
            // become several levels deep.
            Transform* parent = made.empty() || rng() % 3 ? nullptr : &made[rng() % made.size()]->transform();
            // One number holds both keys: place % 4 - 1 is the order, -1 to 2, and place / 4 - 2
            // the local depth. Place 13 gives order 0 and z 1. With three places the local depth
            // is -2 throughout, and depths differ just through the parents.
            const int place = int(rng() % distinct);
            made.push_back(hook(std::to_string(i), place % 4 - 1, float(place / 4) - 2.f, parent));
        }
        std::vector<const Renderer*> want;
        // Visits a parent before its children and the children in sibling order. The stable sort
        // below keeps this order for renderers with equal keys, which makes it the reference for
        // the result.
        std::function<void(Transform&)> walk = [&](Transform& t) {
            if (auto* r = t.gameObject()->GetComponent<HookRenderer>()) want.push_back(r);
            for (Transform* child : t.children()) walk(*child);
        };
        for (GameObject* root : World::Get().Roots()) walk(root->transform());
        std::stable_sort(want.begin(), want.end(), [](const Renderer* x, const Renderer* y) {
            if (x->sortingOrder != y->sortingOrder) return x->sortingOrder < y->sortingOrder;
            return x->transform().position().z > y->transform().position().z;
        });
        std::vector<std::string> wantNames;
        for (const Renderer* r : want) wantNames.push_back(r->gameObject()->name());
        drawn.clear();
        Display::RenderFrame();
        EXPECT_EQ(drawn, wantNames) << distinct << " places";
    }
}

// What the display found in a tree is kept while the tree does not change: every kind of change
// shows in the next frame, and frames without one draw the same.
TEST_F(RenderTest, DrawnRenderersFollowEveryChangeOfTheHierarchy) {
    Camera* cam = MakeCamera();
    std::vector<std::string> drawn;
    // May be called more than once for one object; its name is then drawn once per hook.
    auto hookOn = [&](GameObject* go, const std::string& name) {
        auto* h = go->AddComponent<HookRenderer>();
        h->draw = [&drawn, name](const RenderView&) { drawn.push_back(name); };
        return h;
    };
    auto object = [](const std::string& name, GameObject* parent) {
        GameObject* go = GameObject::Create(name).get();
        if (parent) go->transform().SetParent(&parent->transform(), false);
        return go;
    };
    GameObject* a = object("a", nullptr);
    GameObject* b = object("b", a);
    GameObject* c = object("c", b);
    GameObject* d = object("d", a);
    GameObject* k = object("k", a);
    GameObject* e = object("e", nullptr);
    GameObject* f = object("f", e);
    GameObject* g = object("g", nullptr);
    GameObject* h = object("h", g);
    HookRenderer* hb = nullptr;
    // g is left out, so that its tree has a renderer just on the child h. Once that one is
    // destroyed, the tree has none until g itself gains one.
    for (GameObject* go : {a, b, c, d, k, e, f, h}) {
        HookRenderer* r = hookOn(go, go->name());
        if (go == b) hb = r;
    }
    HookRenderer* hh = h->GetComponent<HookRenderer>();
    // The names of the enabled hooks of active objects, in hierarchy order.
    auto expected = [&] {
        std::vector<std::string> out;
        if (!cam->isActiveAndEnabled()) return out;
        std::function<void(GameObject*)> walk = [&](GameObject* go) {
            if (!go->activeInHierarchy()) return;
            // Looks at all hooks of an object, since c already has one when the first real change
            // adds a second, and both must be drawn.
            for (HookRenderer* r : go->GetComponents<HookRenderer>())
                if (r->enabled()) out.push_back(go->name());
            for (Transform* child : go->transform().children()) walk(child->gameObject());
        };
        for (GameObject* root : World::Get().Roots()) walk(root);
        return out;
    };
    GameObject* later = nullptr;
    // The steps run in this order and build on the state left by the one before. Destroying e also
    // takes f and later with it, and destroyed objects are not used again, so a new step has to
    // keep clear of them.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"a renderer added deep in a tree", [&] { hookOn(c, "c"); }},
        {"nothing again", [] {}},
        {"a renderer disabled", [&] { hb->setEnabled(false); }},
        {"a renderer enabled", [&] { hb->setEnabled(true); }},
        {"an object made inactive", [&] { b->SetActive(false); }},
        {"an object made active", [&] { b->SetActive(true); }},
        {"a root made inactive", [&] { a->SetActive(false); }},
        {"a child made inactive under an inactive parent", [&] { d->SetActive(false); }},
        {"the root made active, the child stays inactive", [&] { a->SetActive(true); }},
        {"the child made active", [&] { d->SetActive(true); }},
        {"an object moved under another tree", [&] { c->transform().SetParent(&f->transform()); }},
        {"an object made a root", [&] { d->transform().SetParent(nullptr); }},
        {"a child moved to the front", [&] { k->transform().SetAsFirstSibling(); }},
        {"a child moved to the back", [&] { k->transform().SetSiblingIndex(5); }},
        {"a renderer destroyed", [&] { World::DestroyImmediate(hb); }},
        {"a renderer destroyed at the end of the frame",
         [&] {
             // Destroy leaves the removal for later; the flush carries it out here, before the
             // next frame is drawn.
             World::Destroy(hh);
             World::Get().FlushDestroyed();
         }},
        {"an object destroyed", [&] { World::DestroyImmediate(c); }},
        {"an object made under a tree",
         [&] {
             later = object("later", e);
             hookOn(later, "later");
         }},
        {"a tree without renderers gains one", [&] { hookOn(g, "g"); }},
        {"an object with renderers in its tree destroyed", [&] { World::DestroyImmediate(e); }},
        {"the camera disabled", [&] { cam->setEnabled(false); }},
        {"the camera enabled", [&] { cam->setEnabled(true); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        // Cleared after the change and before the frame, so the list holds the draws of this one
        // frame.
        drawn.clear();
        Display::RenderFrame();
        EXPECT_EQ(drawn, expected()) << what;
    }
}

TEST_F(RenderTest, ViewportLimitsClearAndDrawing) {
    Camera* cam = MakeCamera();
    // The world origin now appears at the middle of the left half, x 135. The sprite is 600 pixels
    // wide and would reach x 435, so the black pixel at 400 shows that neither the clear nor the
    // sprite passes x 270.
    cam->rect = {0, 0, 0.5f, 1};                                        // left half
    MakeSprite({0, 0, 0}, kRed)->transform().setLocalScale({6, 1, 1});  // wider than the viewport
    Image img = Shoot();
    EXPECT_TRUE(Near(img.At(135, 480), Rgb(kRed)));
    EXPECT_TRUE(Near(img.At(135, 100), Rgb(kBackground)));
    EXPECT_TRUE(Near(img.At(400, 480), {0, 0, 0, 255}));  // nothing drew there
}

TEST_F(RenderTest, SpriteRectPivotAndFlip) {
    // Left half red, right half green.
    std::vector<uint8_t> px(4 * 2 * 4);
    // Pixel i is in column i % 2, so odd indices form the right column of a texture 2 wide and 4
    // high.
    for (int i = 0; i < 8; ++i) {
        Rgba c = (i % 2) ? Rgb(kGreen) : Rgb(kRed);
        for (int k = 0; k < 4; ++k) px[i * 4 + k] = uint8_t(c[k]);
    }
    auto tex = Texture::FromPixels(2, 4, std::move(px));
    ASSERT_TRUE(tex);
    // The texture is enlarged many times, and smooth filtering would blend red into green around
    // the middle.
    tex->setFilterMode(FilterMode::Point);
    MakeCamera();
    auto* sr = MakeSprite({0, 0, 0}, {});
    // 2 pixels at 2 / 1.5 pixels per unit make 1.5 units, 150 screen pixels, so the sprite covers
    // x 195..345 with the colours meeting at 270. The probes stand 40 pixels to either side of
    // that.
    sr->sprite = Sprite::Create(tex, {}, {0.5f, 0.5f}, 2.f / 1.5f);  // 1.5 x 3 world units
    Image plain = Shoot("p.png");
    EXPECT_TRUE(Near(plain.At(230, 480), Rgb(kRed)));
    EXPECT_TRUE(Near(plain.At(310, 480), Rgb(kGreen)));
    // The pivot is in the middle, so flipping swaps the halves without moving the sprite.
    sr->flipX = true;
    Image flipped = Shoot("f.png");
    EXPECT_TRUE(Near(flipped.At(230, 480), Rgb(kGreen)));
    EXPECT_TRUE(Near(flipped.At(310, 480), Rgb(kRed)));

    // The right column only, pivot at its bottom-left: it fills up and right of the origin.
    sr->flipX = false;
    // One by four texels at 2 pixels per unit make 0.5 x 2 units. From a bottom-left pivot at the
    // origin that covers x 270..320 and y 280..480, so x 250 and y 500 are just outside.
    sr->sprite = Sprite::Create(tex, {1, 0, 1, 4}, {0, 0}, 1.f / 0.5f);
    Image column = Shoot("r.png");
    EXPECT_TRUE(Near(column.At(290, 400), Rgb(kGreen)));
    EXPECT_TRUE(Near(column.At(250, 400), Rgb(kBackground)));
    EXPECT_TRUE(Near(column.At(290, 500), Rgb(kBackground)));
}

TEST_F(RenderTest, TiledSpritesRepeatAlongTheirHeightAndCutTheLastCopy) {
    // Upper half red, lower half green; one world unit tall.
    std::vector<uint8_t> px(1 * 4 * 4);
    for (int row = 0; row < 4; ++row) {
        Rgba c = row < 2 ? Rgb(kRed) : Rgb(kGreen);
        for (int k = 0; k < 4; ++k) px[row * 4 + k] = uint8_t(c[k]);
    }
    auto tex = Texture::FromPixels(1, 4, std::move(px));
    ASSERT_TRUE(tex);
    tex->setFilterMode(FilterMode::Point);
    MakeCamera();
    auto* sr = MakeSprite({0, 0, 0}, {});
    // At 4 pixels per unit the texture is 0.25 units wide and 1 unit tall, standing on the origin.
    sr->sprite = Sprite::Create(tex, {}, {0.5f, 0}, 4.f);
    sr->drawMode = SpriteDrawMode::Tiled;
    // A height of 2.5 holds two whole copies and the lower half of a third. At 2.25 the green half
    // still shows, while at 2.75, where the third copy's red would be, there is background.
    sr->size = {0.5f, 2.5f};
    Image img = Shoot("tiled.png");
    // Screen y of world y: 480 - 100 y.
    struct Probe {
        float worldY;
        Color want;
    };
    for (Probe p : {Probe{0.25f, kGreen}, Probe{0.75f, kRed}, Probe{1.25f, kGreen}, Probe{1.75f, kRed},
                    Probe{2.25f, kGreen}, Probe{2.75f, kBackground}, Probe{-0.25f, kBackground}}) {
        EXPECT_TRUE(Near(img.At(270, int(480 - 100 * p.worldY)), Rgb(p.want))) << p.worldY;
    }
    // Stretched across the given width only.
    EXPECT_TRUE(Near(img.At(290, 455), Rgb(kGreen)));
    // The width of 0.5 covers x 245..295. Unstretched it would end at 282.5, so green at 290
    // proves the stretch, and 310 lies beyond it.
    EXPECT_TRUE(Near(img.At(310, 455), Rgb(kBackground)));
}

TEST_F(RenderTest, ImmediateDrawingInScreenPixels) {
    MakeCamera();
    // 3x3 texture: red corners, green edges, yellow centre.
    std::vector<uint8_t> px(9 * 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Counts the directions in which the texel is off centre: 2 for a corner, 1 for an
            // edge, 0 for the middle.
            int edges = (x != 1) + (y != 1);
            Rgba c = edges == 2 ? Rgb(kRed) : edges == 1 ? Rgb(kGreen) : Rgb(kYellow);
            for (int k = 0; k < 4; ++k) px[(y * 3 + x) * 4 + k] = uint8_t(c[k]);
        }
    auto nine = Texture::FromPixels(3, 3, std::move(px));
    ASSERT_TRUE(nine);
    nine->setFilterMode(FilterMode::Point);
    auto white = Solid(4, 4, {255, 255, 255, 255});
    auto dot = Sprite::Create(white, {}, {0.5f, 0.5f}, 4);  // one world unit

    // The textures and the sprite are captured by reference and live until the test ends; the one
    // frame is drawn before that. Positions are screen pixels with y growing downwards, except in
    // the world sprite call.
    MakeHook([&](const RenderView& view) {
        DrawFilledRect({10, 10, 50, 50}, kRed);
        // Half white over red (220, 20, 20) gives (220 + 255) / 2 = 237.5 and (20 + 255) / 2 =
        // 137.5, hence the expected 238 and 138.
        DrawFilledRect({10, 10, 50, 50}, Color{1, 1, 1, 0.5f});   // blends over
        DrawTexture(*nine, {1, 1, 1, 1}, {100, 10, 40, 40}, {});  // the centre texel only
        // One texel on each side is the border and is drawn 10 pixels wide, whatever the target
        // size. The target covers x 200..400 and y 10..110, so (205, 15) is in a corner and (300,
        // 15) on the stretched top edge.
        DrawSliced(*nine, {}, {1, 1, 1, 1}, {200, 10, 200, 100}, {}, 10.f);
        PushClipRect({0, 200, 100, 100});
        PushClipRect({50, 250, 200, 200});  // narrows to 50..100 x 250..300
        DrawFilledRect({0, 150, 540, 300}, kGreen);
        // Each push needs its pop: with a clip left in place, the sprite and the triangle drawn
        // next, both outside it, would not appear.
        PopClipRect();
        PopClipRect();
        DrawSpriteWorld(view, *dot, {0, -2, 0}, 0, {2, 1}, kYellow);
        // The long side of this triangle runs along x + y = 900. The probe (320, 520) sums to 840
        // and is inside, (390, 590) sums to 980 and is outside.
        const Vertex tri[3] = {{{300, 500}, kRed, {}}, {{400, 500}, kRed, {}}, {{300, 600}, kRed, {}}};
        DrawGeometry(nullptr, tri);
    });

    Image img = Shoot();
    EXPECT_TRUE(Near(img.At(30, 30), {238, 138, 138, 255}, 4));
    EXPECT_TRUE(Near(img.At(120, 30), Rgb(kYellow)));
    EXPECT_TRUE(Near(img.At(205, 15), Rgb(kRed)));     // corner keeps 10 px
    EXPECT_TRUE(Near(img.At(300, 15), Rgb(kGreen)));   // top edge stretches
    EXPECT_TRUE(Near(img.At(300, 60), Rgb(kYellow)));  // centre
    EXPECT_TRUE(Near(img.At(395, 105), Rgb(kRed)));    // far corner
    EXPECT_TRUE(Near(img.At(75, 275), Rgb(kGreen)));
    EXPECT_TRUE(Near(img.At(25, 275), Rgb(kBackground)));
    EXPECT_TRUE(Near(img.At(75, 225), Rgb(kBackground)));
    EXPECT_TRUE(Near(img.At(150, 275), Rgb(kBackground)));
    EXPECT_TRUE(Near(img.At(180, 680), Rgb(kYellow)));  // 2x1 world units around (270, 680)
    EXPECT_TRUE(Near(img.At(270, 740), Rgb(kBackground)));
    EXPECT_TRUE(Near(img.At(320, 520), Rgb(kRed)));
    EXPECT_TRUE(Near(img.At(390, 590), Rgb(kBackground)));
}

TEST_F(RenderTest, TexturesSurviveReopeningTheDisplay) {
    MakeCamera();
    MakeSprite({0, 0, 0}, kRed);
    EXPECT_TRUE(Near(Shoot("1.png").At(270, 480), Rgb(kRed)));
    // The scene is kept while the display goes away, so the second picture can match only if the
    // texture made under the first display is drawn by the new one.
    Display::Close();
    DisplayConfig cfg;
    cfg.headless = true;
    ASSERT_TRUE(Display::Open(cfg));
    EXPECT_TRUE(Near(Shoot("2.png").At(270, 480), Rgb(kRed)));
}

TEST_F(RenderTest, FailuresAreReportedNotHidden) {
    LogCapture log;
    EXPECT_FALSE(Display::SaveScreenshot((dir_ / "early.png").string()));  // nothing rendered yet
    Display::RenderFrame();
    EXPECT_FALSE(Display::SaveScreenshot((dir_ / "no/such/dir/x.png").string()));
    // A 2x2 image needs 2 * 2 * 4 = 16 bytes, so 3 must be refused.
    EXPECT_FALSE(Texture::FromPixels(2, 2, std::vector<uint8_t>(3)));
    EXPECT_FALSE(Texture::FromFile((dir_ / "missing.png").string()));
    EXPECT_FALSE(Font::Get((dir_ / "missing.ttf").string(), 20));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    EXPECT_FALSE(LoadPngPixels((dir_ / "missing.png").string(), w, h, px));
    // Six calls above fail and each has to log exactly one error; the frame drawn without a camera
    // in between adds none.
    EXPECT_EQ(log.Count(LogLevel::Error), 6);
}

TEST(RenderDisplay, ClosedDisplayDrawsNothingAndRejectsBadSizes) {
    // Relies on earlier tests in the same process having closed the display.
    ASSERT_FALSE(Display::isOpen());
    Display::RenderFrame();
    DrawFilledRect({0, 0, 10, 10}, {});
    EXPECT_FALSE(Display::SaveScreenshot("/tmp/never.png"));
    DisplayConfig bad;
    bad.headless = true;
    bad.width = 0;
    // Capturing starts after the calls on the closed display, so the one error counted below
    // belongs to the refused Open.
    LogCapture log;
    EXPECT_FALSE(Display::Open(bad));
    EXPECT_FALSE(Display::isOpen());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(RenderTest, TextAlignsOnItsTransform) {
    struct Case {
        TextAlign align;
        int minX, maxX;  // where glyph pixels may lie, around the transform at x 270
    };
    // The transform is at x 270. The 2 pixels of slack for left and right allow for a glyph that
    // reaches slightly past its box.
    const Case cases[] = {
        {TextAlign::Left, 268, 540}, {TextAlign::Right, 0, 272}, {TextAlign::Center, 200, 340}};
    MakeCamera();
    auto* text = GameObject::Create("Text")->AddComponent<TextRenderer>();
    text->text = "Hello 你好";
    text->fontSize = 30;
    for (const Case& c : cases) {
        text->alignment = c.align;
        Image img = Shoot();
        // The bounds start reversed, so the first bright pixel sets both, and hi stays -1 when no
        // text was drawn.
        int lo = img.w, hi = -1;
        for (int y = 460; y < 500; ++y)
            for (int x = 0; x < img.w; ++x)
                if (img.At(x, y)[0] > 128) lo = std::min(lo, x), hi = std::max(hi, x);
        ASSERT_GE(hi, 0) << "no text drawn";
        EXPECT_GE(lo, c.minX);
        EXPECT_LE(hi, c.maxX);
        EXPECT_GT(hi - lo, 80);  // the whole line, not a glyph
        if (c.align == TextAlign::Center) {
            // The ink need not fill the text's box evenly, so its middle may be a few pixels off
            // the transform.
            EXPECT_NEAR((lo + hi) / 2.0, 270, 6);
        }
    }
}

// A text shown at half its font size is made at the size it shows: the same picture as the
// text at that font size, not its large image sampled down.
TEST_F(RenderTest, TextShownSmallIsMadeAtTheSizeItShows) {
    MakeCamera();
    auto* text = GameObject::Create("Text")->AddComponent<TextRenderer>();
    text->text = "7471 Hello";
    text->transform().setPosition({0.13f, 0.2f, 0});
    text->fontSize = 20;
    const Image made = Shoot("made.png");
    text->fontSize = 40;
    text->transform().setLocalScale({0.5f, 0.5f, 1});
    const Image shrunk = Shoot("shrunk.png");
    int lit = 0, differing = 0;
    for (int y = 0; y < made.h; ++y)
        for (int x = 0; x < made.w; ++x) {
            lit += made.At(x, y)[0] > 128;
            // Compared without tolerance, because a large image sampled down would differ slightly
            // along the glyph edges, and that is what must not happen.
            differing += made.At(x, y) != shrunk.At(x, y);
        }
    // Two blank pictures would also be equal, so this makes sure there was text to compare.
    EXPECT_GT(lit, 50);
    EXPECT_EQ(differing, 0);
}

TEST_F(RenderTest, LinesJoinAtBends) {
    struct Case {
        std::vector<Vec3> points;
        int x, y;
        bool covered;
    };
    // Width 0.2: 20 px. A right turn at the origin (screen 270, 480).
    const Case cases[] = {
        {{{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 278, 488, true},  // the outer corner is filled
        {{{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 240, 480, true},
        {{{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 270, 450, true},
        {{{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 290, 470, false},
        {{{-1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 300, 480, true},  // a repeated point is skipped
        {{{-1, 0, 0}, {1, 0, 0}}, 270, 495, false},
        {{{0, 0, 0}}, 270, 480, false},  // one point draws nothing
    };
    MakeCamera();
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->width = 0.2f;
    line->color = kYellow;
    for (const Case& c : cases) {
        line->points = c.points;
        EXPECT_TRUE(Near(Shoot().At(c.x, c.y), Rgb(c.covered ? kYellow : kBackground)))
            << c.points.size() << " points at " << c.x << "," << c.y;
    }
}

TEST_F(RenderTest, MissingFontIsReportedOnce) {
    MakeCamera();
    auto* text = GameObject::Create("Text")->AddComponent<TextRenderer>();
    text->text = "Hello";
    text->fontPath = (dir_ / "missing.ttf").string();
    LogCapture log;
    // The renderer asks for its font in each frame, so a failed load has to be remembered or there
    // would be three errors.
    for (int i = 0; i < 3; ++i) Display::RenderFrame();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    text->fontPath.clear();  // back to the default font
    Image img = Shoot();
    int lit = 0;
    // Reads the row through the text's middle; the background's red is 20, so values above 128
    // come from glyphs.
    for (int x = 200; x < 340; ++x) lit += img.At(x, 480)[0] > 128;
    EXPECT_GT(lit, 0);
}

// A window on the dummy video driver: frames go through the design-sized target, and the
// screenshot is that frame.
TEST(RenderDisplay, WindowFramesAreScreenshotAtTheDesignSize) {
    DisplayConfig cfg;
    cfg.width = 300;
    cfg.height = 400;
    ASSERT_TRUE(Display::Open(cfg));
    EXPECT_EQ(Display::width(), 300);
    auto cam = GameObject::Create("Camera")->AddComponent<Camera>();
    // Half the height of 400 is 200 pixels, over 2 units.
    cam->orthographicSize = 2;  // 100 px per unit
    cam->backgroundColor = kBackground;
    auto* sr = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
    // Ten pixels at 10 per unit make a sprite one unit wide. Placed at x 1 it covers screen x
    // 200..300 around (250, 200), which leaves the screen's centre at x 150 as background.
    sr->sprite = Sprite::Create(Solid(10, 10, {255, 255, 255, 255}), {}, {0.5f, 0.5f}, 10);
    sr->color = kGreen;
    sr->transform().setPosition({1, 0, 0});
    Display::PumpEvents();
    Display::RenderFrame();
    fs::path path = fs::temp_directory_path() / ("render-window-" + std::to_string(::getpid()) + ".png");
    EXPECT_TRUE(Display::SaveScreenshot(path.string()));
    Image img;
    ASSERT_TRUE(LoadPngPixels(path.string(), img.w, img.h, img.px));
    fs::remove(path);
    // The screenshot must have the configured 300x400, whatever size the window itself was given.
    EXPECT_EQ(img.w, 300);
    EXPECT_EQ(img.h, 400);
    EXPECT_TRUE(Near(img.At(250, 200), Rgb(kGreen)));
    EXPECT_TRUE(Near(img.At(150, 200), Rgb(kBackground)));
    World::Reset();
    Display::Close();
}
