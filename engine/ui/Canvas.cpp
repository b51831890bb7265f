/*
 * Decides which canvases are drawn, in what order and with which camera, and how canvas units
 * relate to screen pixels. Canvases join a shared list when constructed and leave it when
 * destroyed; DrawList filters that list, sorts it and pairs it with the active cameras. The scale
 * runs from CanvasScaler through Canvas::scaleFactor into size, a nested canvas taking its root's
 * factor. The CanvasGroup answers are computed afresh at each call, walking from an object towards
 * the scene root.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/ui/UiDraw.h"

namespace engine {

namespace {

// Sibling indices from the scene root down, the root numbered by its object's id (objects are
// kept in the order they were made, ids rise in it): lexicographic order is hierarchy order.
std::vector<int> HierarchyPath(const GameObject* go) {
    std::vector<int> path;
    const Transform* t = &go->transform();
    for (; t->parent(); t = t->parent()) path.push_back(t->GetSiblingIndex());
    path.push_back(t->gameObject()->instanceId());
    // Collected leaf first, hence the reversal: child 2 of child 0 of root 42 gives {42, 0, 2}. A
    // parent's path is a prefix of its children's, so it sorts before them.
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

void Canvas::OnAttached() {
    RequireRectTransform(*gameObject());
    ui_detail::EnsureCanvasDrawer();
}

// Below another canvas the root's factor is the answer, and this canvas's own scaler and
// scaleFactor_ are ignored. A world-space root ignores its scaler too.
float Canvas::scaleFactor() const {
    if (!isRootCanvas()) {
        Transform* t = transform().parent();
        for (; t; t = t->parent())
            if (Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->scaleFactor();
    }
    if (renderMode == RenderMode::WorldSpace) return scaleFactor_;
    if (CanvasScaler* s = gameObject()->GetComponent<CanvasScaler>(); s && s->enabled()) {
        Rect r = pixelRect();
        return s->ComputeScaleFactor({r.width, r.height});
    }
    return scaleFactor_;
}

// Looks at the scaler on this object alone; unlike scaleFactor, it does not climb to the root
// canvas.
float Canvas::referencePixelsPerUnit() const {
    CanvasScaler* s = gameObject()->GetComponent<CanvasScaler>();
    return s && s->enabled() ? s->referencePixelsPerUnit : 100.f;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    // The walk does not stop at the first canvas it meets: the last match is the topmost.
    Canvas* found = this;
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

Rect Canvas::pixelRect() const {
    if (Camera* cam = worldCamera()) return cam->PixelRect(Display::width(), Display::height());
    return {0, 0, float(Display::width()), float(Display::height())};
}

Vec2 Canvas::size() const {
    if (renderMode == RenderMode::WorldSpace) {
        // Dereferenced unchecked, relying on the RequireRectTransform call in OnAttached.
        Rect r = transform().gameObject()->GetComponent<RectTransform>()->rect();
        return {r.width, r.height};
    }
    Rect r = pixelRect();
    float sf = scaleFactor();
    // A 1920x1080 viewport at factor 2 is 960x540 units. The divisor is above zero, since
    // setScaleFactor and ComputeScaleFactor both refuse zero and negative factors.
    return {r.width / sf, r.height / sf};
}

namespace {
std::vector<Canvas*>& Canvases() {
    // Allocated once and never freed, so a canvas destroyed during program exit can still erase
    // itself from the list.
    static auto* all = new std::vector<Canvas*>();
    return *all;
}

// What World::FindObjectsOfType finds, in its order (objects by creation), from a list of all:
// the UI looks for canvases and cameras every frame, and a walk of the whole world is slow on a
// board full of balls.
template <class T>
std::vector<T*> Live(const std::vector<T*>& all) {
    std::vector<T*> out;
    for (T* t : all) {
        const GameObject* go = t->gameObject();
        // The object must be checked here because the sort below dereferences it. Whether the
        // component itself is enabled is left to the callers.
        if (!t->isDestroyed() && go && !go->isDestroyed() && go->activeInHierarchy()) out.push_back(t);
    }
    std::sort(out.begin(), out.end(), [](const T* a, const T* b) {
        const int ga = a->gameObject()->instanceId(), gb = b->gameObject()->instanceId();
        return ga != gb ? ga < gb : a->instanceId() < b->instanceId();
    });
    return out;
}
}  // namespace

Canvas::Canvas() { Canvases().push_back(this); }
Canvas::~Canvas() { std::erase(Canvases(), this); }

Camera* Canvas::eventCamera() const {
    // A screen-space canvas answers its own camera even when that is null; the search below is for
    // world-space canvases with no camera set.
    if (renderMode == RenderMode::ScreenSpaceCamera || worldCamera()) return worldCamera();
    Camera* best = nullptr;
    // With >=, the later of two cameras of equal depth wins, which is also the one DrawList places
    // last.
    for (Camera* c : Live(Camera::All()))
        if (c->isActiveAndEnabled() && c->DrawsLayer(gameObject()->layer()) && (!best || c->depth >= best->depth))
            best = c;
    return best;
}

Vec2 Canvas::CanvasToScreen(Vec2 p) const { return ui_detail::CanvasToScreen(*this, eventCamera(), p); }

bool Canvas::ScreenToCanvas(Vec2 screen, Vec2& out) const {
    return ui_detail::ScreenToCanvas(*this, eventCamera(), screen, out);
}

std::vector<Canvas::DrawEntry> Canvas::DrawList() {
    struct Item {
        Canvas* canvas;
        std::vector<int> path;
    };
    std::vector<Item> canvases;
    for (Canvas* c : Live(Canvases()))
        if (c->isActiveAndEnabled() && c->isRootCanvas()) canvases.push_back({c, HierarchyPath(c->gameObject())});
    std::sort(canvases.begin(), canvases.end(), [](const Item& a, const Item& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.path < b.path;
    });

    std::vector<Camera*> cameras;
    for (Camera* c : Live(Camera::All()))
        if (c->isActiveAndEnabled()) cameras.push_back(c);
    // Stable, so cameras of equal depth keep their creation order from Live.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    std::vector<DrawEntry> out;
    for (Camera* cam : cameras)
        for (const Item& it : canvases) {
            Canvas* c = it.canvas;
            if (!cam->DrawsLayer(c->gameObject()->layer())) continue;
            // A world-space canvas gets an entry for each active camera that draws its layer, so
            // it can be listed several times. A screen-space canvas whose camera is inactive gets
            // none.
            bool mine = c->renderMode == RenderMode::WorldSpace || c->worldCamera() == cam;
            if (mine) out.push_back({c, cam});
        }
    for (const Item& it : canvases)
        if (it.canvas->renderMode == RenderMode::ScreenSpaceCamera && !it.canvas->worldCamera())
            out.push_back({it.canvas, nullptr});
    return out;
}

const char* ScaleModeName(ScaleMode mode) {
    switch (mode) {
        case ScaleMode::ConstantPixelSize:
            return "ConstantPixelSize";
        case ScaleMode::ScaleWithScreenSize:
            return "ScaleWithScreenSize";
        case ScaleMode::ConstantPhysicalSize:
            return "ConstantPhysicalSize";
    }
    return "Unknown";
}

float CanvasScaler::ComputeScaleFactor(Vec2 screen) const {
    float f = scaleFactor;
    switch (uiScaleMode) {
        case ScaleMode::ConstantPixelSize:
            break;
        case ScaleMode::ScaleWithScreenSize: {
            // A reference size of zero would divide by zero; the plain scaleFactor is used
            // instead.
            if (referenceResolution.x <= 0 || referenceResolution.y <= 0) break;
            float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
            float w = screen.x / referenceResolution.x, h = screen.y / referenceResolution.y;
            // With reference 800x600, screen 1600x900 and match 0.5, w is 2 and h is 1.5, giving
            // 1.75.
            f = w + (h - w) * m;
            break;
        }
        case ScaleMode::ConstantPhysicalSize:
            f = defaultSpriteDPI > 0 ? fallbackScreenDPI / defaultSpriteDPI : 1.f;
            break;
    }
    // Keeps the result positive for the division in Canvas::size; a NaN fails the comparison and
    // becomes 1e-6 as well.
    return f > 1e-6f ? f : 1e-6f;
}

namespace {
// Asked by every selectable every frame: reads the components in place, no list is made.
template <class Fn>
void ForGroupsUp(const GameObject& go, Fn&& fn) {
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& c : t->gameObject()->components()) {
            auto* g = TypeCast<CanvasGroup>(c.get());
            if (!g || !g->isActiveAndEnabled()) continue;
            fn(*g);
            // The flag takes effect after the whole object is read, so a second group beside this
            // one still counts. A disabled group was skipped above and cannot stop the walk.
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::AlphaAt(const GameObject& go) {
    float a = 1;
    // A group at 0.5 under a parent group at 0.5 gives 0.25; with no group the answer is 1.
    ForGroupsUp(go, [&](CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableAt(const GameObject& go) {
    bool on = true;
    // One false group within reach decides the answer; an enabled group further down cannot turn
    // it back on.
    ForGroupsUp(go, [&](CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& go) {
    bool on = true;
    ForGroupsUp(go, [&](CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

void RectMask2D::OnAttached() { RequireRectTransform(*gameObject()); }

}  // namespace engine
