// Every game panel, the in-game bar among them, on the screen shapes players have and in both
// languages: each button, text and close cross lies on the screen, no button overlaps another, and none
// covers a text it does not own. Panels that no flow reaches are opened in process as the contact sheet opens
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Display.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VConfig.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MPanel.h"
#include "game/screens/MUIModule.h"
#include "tests/game/LaunchedGameFixture.h"
#include "tools/contact_sheet/PanelCatalogue.h"

namespace {

using namespace gametest;
using engine::Rect;
using engine::Vec2;

struct Shape {
    int w, h;
};

std::string ShapeName(const Shape& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }
void PrintTo(const Shape& s, std::ostream* out) { *out << ShapeName(s); }

// A drawn piece of a panel in screen pixels (origin top-left), in drawing order.
struct Piece {
    enum Kind { Button, Text } kind;
    std::string path;
    engine::GameObject* object;
    Rect box;
    int order;
};

bool Below(const engine::GameObject* child, const engine::GameObject* parent) {
    for (const engine::Transform* t = &child->transform(); t; t = t->parent())
        if (t->gameObject() == parent) return true;
    return false;
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The screen box of a part of an element's own rect.
Rect ScreenBox(const engine::RectTransform& rt, const Rect& local) {
    engine::Canvas* canvas = rt.rootCanvas();
    const engine::Affine2 toCanvas = rt.LocalToCanvas();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 k :
         {Vec2{local.x, local.y}, Vec2{local.x + local.width, local.y}, Vec2{local.x, local.y + local.height},
          Vec2{local.x + local.width, local.y + local.height}}) {
        const Vec2 s = canvas->CanvasToScreen(toCanvas.Apply(k));
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Where a text's lines are drawn inside its rect, by its alignment.
Rect TextBox(engine::Text& text, const Rect& r) {
    const float w = text.horizontalOverflow == engine::HorizontalWrapMode::Wrap
                        ? std::min(text.preferredWidth(), r.width)
                        : text.preferredWidth();
    const float h = text.preferredHeight();
    const int a = static_cast<int>(text.alignment);
    const float x = a % 3 == 0 ? r.x : a % 3 == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
    const float y = a / 3 == 0 ? r.y + r.height - h : a / 3 == 1 ? r.y + (r.height - h) * 0.5f : r.y;
    return {x, y, w, h};
}

bool Shows(const engine::Graphic* g) {
    return g && g->enabled() && g->color.a > 0.01f && engine::CanvasGroup::AlphaAt(*g->gameObject()) > 0.01f;
}

// The buttons and texts a player sees on the panel, clipped by the masks above them; those a mask
// hides entirely (list items scrolled away) are left out.
void Collect(engine::GameObject* go, const std::string& path, std::vector<Rect> masks,
             std::vector<Piece>& out, int& order) {
    if (!go->activeInHierarchy()) return;
    auto* rt = go->GetComponent<engine::RectTransform>();
    if (rt && go->GetComponent<engine::RectMask2D>() && go->GetComponent<engine::RectMask2D>()->enabled())
        masks.push_back(rt->ScreenBounds());
    const auto clipped = [&](Rect box) {
        for (const Rect& m : masks) box = Intersect(box, m);
        return box;
    };
    if (rt) {
        auto* button = go->GetComponent<engine::Selectable>();
        auto* image = go->GetComponent<engine::Image>();
        if (button && button->enabled() && !go->GetComponent<engine::Slider>() && Shows(image)) {
            const Rect box = clipped(rt->ScreenBounds());
            if (box.width > 0 && box.height > 0) out.push_back({Piece::Button, path, go, box, order});
        }
        auto* text = go->GetComponent<engine::Text>();
        if (text && Shows(text) && text->text.find_first_not_of(" \n") != std::string::npos) {
            const Rect box = clipped(ScreenBox(*rt, TextBox(*text, rt->rect())));
            if (box.width > 0 && box.height > 0) out.push_back({Piece::Text, path, go, box, order});
        }
    }
    ++order;
    for (engine::Transform* c : go->transform().children())
        Collect(c->gameObject(), path + "/" + c->gameObject()->name(), masks, out, order);
}

std::string Describe(const Piece& p) {
    std::ostringstream s;
    const bool cross = p.kind == Piece::Button && p.object->name().find("Close") != std::string::npos;
    s << (cross                     ? "close cross "
          : p.kind == Piece::Button ? "button "
                                    : "text ")
      << p.path << " [" << int(p.box.x) << "," << int(p.box.y) << " " << int(p.box.x + p.box.width) << ","
      << int(p.box.y + p.box.height) << "]";
    if (p.kind == Piece::Text)
        s << " \"" << p.object->GetComponent<engine::Text>()->text.substr(0, 30) << "\"";
    return s.str();
}

// What is wrong with the panel's layout on a w x h screen, one line a fault.
std::vector<std::string> LayoutFaults(engine::GameObject* root, int w, int h) {
    std::vector<Piece> pieces;
    int order = 0;
    Collect(root, root->name(), {}, pieces, order);
    std::vector<std::string> faults;
    constexpr float kSlack = 1;  // a pixel of rounding
    for (const Piece& p : pieces) {
        std::vector<std::string> edges;
        if (p.box.x < -kSlack) edges.push_back("left");
        if (p.box.x + p.box.width > w + kSlack) edges.push_back("right");
        if (p.box.y < -kSlack) edges.push_back("top");
        if (p.box.y + p.box.height > h + kSlack) edges.push_back("bottom");
        for (const std::string& e : edges) faults.push_back(Describe(p) + " runs past the " + e + " edge");
    }
    constexpr float kTouch = 2;  // pieces that only touch do not overlap
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = 0; j < pieces.size(); ++j) {
            const Piece &a = pieces[i], &b = pieces[j];
            if (i == j || a.kind != Piece::Button) continue;
            const Rect both = Intersect(a.box, b.box);
            if (both.width <= kTouch || both.height <= kTouch) continue;
            // A button laid wholly on a larger one drawn before it (a tap-anywhere backdrop, a
            // card) sits on it rather than colliding with it.
            const bool laidOn = a.order < b.order && both.width == b.box.width && both.height == b.box.height;
            if (b.kind == Piece::Button && i < j && !laidOn && !Below(a.object, b.object) &&
                !Below(b.object, a.object))
                faults.push_back(Describe(a) + " overlaps " + Describe(b));
            if (b.kind == Piece::Text && a.order > b.order && !Below(b.object, a.object))
                faults.push_back(Describe(a) + " covers " + Describe(b));
        }
    return faults;
}

// Shapes: 16:9, 19.5:9, 20:9 and 4:3, each at two densities but the 20:9, and one just past
// the line where canvases turn from following the height to following the width.
const Shape kShapes[] = {{540, 960},   {720, 1280}, {1080, 1920}, {540, 1170}, {1080, 2340},
                         {1440, 3200}, {768, 1024}, {1536, 2048}, {600, 1024}};

class PanelLayoutTest : public LaunchedGameTest, public ::testing::WithParamInterface<Shape> {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        const Shape s = GetParam();
        engine::DisplayConfig cfg;
        cfg.headless = true;
        cfg.width = s.w;
        cfg.height = s.h;
        ASSERT_TRUE(engine::Display::Open(cfg));
        engine::Screen::SetSize(s.w, s.h);
    }
    void TearDown() override {
        LaunchedGameTest::TearDown();
        engine::Screen::SetSize(0, 0);
        engine::Display::Close();
    }
};

TEST_P(PanelLayoutTest, EveryPanelFitsTheScreenWithNothingCoveringAnything) {
    const Shape s = GetParam();
    panelsheet::PrepareSave();
    ASSERT_NO_FATAL_FAILURE(Launch());
    Frames(400);  // the first loading screen's splashes
    auto ui = framework::V::UIModule();
    std::vector<std::string> faults;
    for (const auto& show : panelsheet::Catalogue()) {
        SCOPED_TRACE(show.name);
        ASSERT_TRUE(panelsheet::Show(show, [&] { Frame(); })) << show.name << " never opened";
        auto panel = ui->GetPanel(show.type);
        ASSERT_TRUE(panel && panel->gameobject());
        auto texts = framework::LogicCast<MPanel>(panel);  // the loading panel has no language refresh
        // Some panels open once a run (the star board): the languages change under one opening.
        for (auto [language, tag] : {std::pair{engine::SystemLanguage::ChineseSimplified, "zh"},
                                     std::pair{engine::SystemLanguage::English, "en"}}) {
            entry()->config().ChangeLanguage(language);
            if (texts) texts->UpdateLanguage();
            Frames(2);
            // Drawn once, as the player sees it, before it is measured.
            engine::Display::RenderFrame();
            for (const std::string& f : LayoutFaults(panel->gameobject(), s.w, s.h))
                faults.push_back(ShapeName(s) + " " + tag + " " + show.name + ": " + f);
        }
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PanelLayoutTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return ShapeName(info.param); });

// The catalogue the check walks holds every panel the game registers.
TEST(PanelCatalogue, HoldsEveryRegisteredPanel) {
    std::set<const engine::TypeInfo*> registered, shown;
    for (const auto& make : MUIModule::PanelRegistry()) registered.insert(make()->GetType());
    for (const auto& show : panelsheet::Catalogue()) shown.insert(show.type);
    EXPECT_EQ(registered.size(), 44u);
    EXPECT_EQ(shown, registered);
}

}  // namespace
