#pragma once
// Internal to engine/ui: the canvas walk shared by drawing and hit tests.
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::ui_detail {

// Registers the canvas drawer with the display once.
void EnsureCanvasDrawer();
// Draws the canvases drawn after `camera` (null: after every camera).
void DrawCanvases(Camera* camera);

Vec2 CanvasToScreen(const Canvas& root, const Camera* camera, Vec2 p);

// While alive, CanvasToScreen for this screen-space canvas uses its screen rect and scale as
// they were at the start: a walk asks for them at every vertex and they cannot change within it.
class CanvasMappingScope {
  public:
    CanvasMappingScope(const Canvas& root, const Camera* camera);
    ~CanvasMappingScope();
    CanvasMappingScope(const CanvasMappingScope&) = delete;
    CanvasMappingScope& operator=(const CanvasMappingScope&) = delete;

  private:
    struct Mapping {
        const Canvas* root = nullptr;
        const Camera* camera = nullptr;
        float x0 = 0, y0 = 0, scale = 1;
    };
    Mapping before_;
    friend Vec2 CanvasToScreen(const Canvas&, const Camera*, Vec2);
    static Mapping& Current();
};
bool ScreenToCanvas(const Canvas& root, const Camera* camera, Vec2 screen, Vec2& out);
// Screen pixels per canvas unit at the canvas root.
float PixelsPerUnit(const Canvas& root, const Camera* camera);

// One element as the walk sees it.
struct UiNode {
    GameObject* go = nullptr;
    Affine2 toCanvas;
    Rect rect;
    float alpha = 1;
    bool blocksRaycasts = true;
    bool clipped = false;
    Rect clip;  // screen pixels, when clipped
    bool masks = false;  // this element starts a clip
    const UiNode* parent = nullptr;  // null at the root
};

// What the walk needs of an object, found in one pass over its components: the first of each
// kind (destroyed ones left out), and whether it holds any canvas group.
struct UiParts {
    Canvas* canvas = nullptr;
    RectTransform* rect = nullptr;
    RectMask2D* mask = nullptr;
    bool groups = false;
};
UiParts FindParts(const GameObject& go);
// The node's alpha and raycast blocking after the object's enabled canvas groups, in order.
void ApplyGroups(UiNode& n);

// Sets the node's clip when `mask` (the node's own) is an enabled rect mask.
void ApplyMask(const Canvas& root, const Camera* cam, UiNode& n, RectMask2D* mask);
UiNode RootNode(const Canvas& root, const Camera* cam);

// The root and every active element below it, parents first; children of a disabled nested
// canvas are skipped. `visit(node)` returns false to skip the element's children; `leave(node)`
// follows its children.
template <class Visit, class Leave>
void WalkElement(const Canvas& root, const Camera* cam, const UiNode& node, Visit& visit, Leave& leave) {
    if (!visit(node)) return;
    for (Transform* child : node.go->transform().children()) {
        GameObject* go = child->gameObject();
        // A tree without graphics draws nothing and takes no hit.
        if (!go->activeSelf() || go->isDestroyed() || go->graphicsInTree() == 0) continue;
        const UiParts parts = FindParts(*go);
        if (parts.canvas && !parts.canvas->enabled()) continue;
        UiNode n;
        n.go = go;
        n.parent = &node;
        n.alpha = node.alpha;
        n.blocksRaycasts = node.blocksRaycasts;
        n.clipped = node.clipped;
        n.clip = node.clip;
        if (RectTransform* rt = parts.rect) {
            n.toCanvas = node.toCanvas * rt->LocalToParent(node.rect);
            n.rect = RectTransform::RectFor({node.rect.width, node.rect.height}, rt->anchorMin(), rt->anchorMax(),
                                            rt->pivot(), rt->sizeDelta());
        } else {
            const Transform& t = go->transform();
            n.toCanvas = node.toCanvas * Affine2::TRS(t.localPosition().xy(), t.localRotation(), t.localScale().xy());
        }
        if (parts.groups) ApplyGroups(n);
        ApplyMask(root, cam, n, parts.mask);
        WalkElement(root, cam, n, visit, leave);
    }
    leave(node);
}

template <class Visit, class Leave>
void WalkCanvas(const Canvas& root, const Camera* cam, Visit&& visit, Leave&& leave) {
    UiNode n = RootNode(root, cam);
    WalkElement(root, cam, n, visit, leave);
}

}  // namespace engine::ui_detail
