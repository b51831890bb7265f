/*
 * Opens the SDL output, feeds its events to the input code and draws the world's frames. A frame
 * goes from the finder, which lists the shown renderers and cameras, through one filter, sort and
 * render pass per camera into the drawing queue, which is then run on the design-sized target and,
 * with a window, copied letter-boxed to the screen. The SDL objects live in the Backend, the lists
 * and counters in DisplayState; both outlast a close. Open comes before events and frames, and a
 * screenshot needs a frame rendered since then.
 */
#include "engine/render/Display.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/assets/Png.h"
#include "engine/core/World.h"
#include "engine/render/Backend.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Log.h"
#include "engine/ui/InputField.h"

namespace engine {

using render_detail::Backend;
using render_detail::GetBackend;

namespace render_detail {
Backend& GetBackend() {
    static Backend* b = new Backend();
    return *b;
}
}  // namespace render_detail

namespace {

// What sorting needs of one renderer, read once per frame; index is its place in hierarchy order
// and breaks ties.
struct DrawItem {
    Renderer* renderer;
    int order;
    float z;
    int index;
};

// The enabled renderers and cameras of the active hierarchy, in hierarchy order. A tree whose
// stamp has not risen since the last walk holds what it held then, so that part of the last walk
// is copied instead of walked again: the objects lie apart in memory, and reading each of them
// every frame cost more than the rest of the collection.
class DrawnFinder {
  public:
    template <class Roots>
    void Find(const Roots& roots) {
        // The last walk's lists become the source for copying, and the older ones are emptied for
        // refilling, which keeps their storage.
        prev_.swap(nodes_);
        prevRenderers_.swap(renderers_);
        prevCameras_.swap(cameras_);
        nodes_.clear();
        renderers_.clear();
        cameras_.clear();
        since_ = walkedAt_;
        // Read before the walk begins, because the next walk uses it as since_: a tree stamped at
        // or below it is copied, one stamped above it is walked.
        walkedAt_ = GameObject::drawnStampNow();
        int cursor = 0;
        for (const auto& go : roots)
            if (!go->isDestroyed() && go->transform().parent() == nullptr && Shown(*go))
                Walk(go.get(), Match(go.get(), cursor, int(prev_.size())));
    }
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }

  private:
    // One object the walk entered: its tree's span of nodes and of what it found.
    struct Node {
        // Nodes lie in the order the walk entered them, parents first, and end is one past the
        // last node below this one. A root with two leaf children takes nodes 0 to 2: the root's
        // end is 3, the first child's is 2. The renderer and camera spans are half-open in the
        // same way and cover the whole tree.
        GameObject* go;
        int end;
        int renderers, renderersEnd;
        int cameras, camerasEnd;
    };

    // Trees without drawn components (most of the interface) are passed over whole.
    static bool Shown(const GameObject& go) { return go.activeInHierarchy() && go.displayedInTree() != 0; }

    // The last walk's node of `go` among the siblings from `cursor` to `end`, else -1.
    int Match(const GameObject* go, int& cursor, int end) const {
        // Jumping to end skips a node's descendants, so the loop meets siblings alone. The cursor
        // moves on a match and stays put on a miss, so a newly added object does not lose the
        // place of those after it. A sibling moved ahead of the cursor's place is not found and is
        // walked afresh.
        for (int j = cursor; j < end; j = prev_[j].end)
            if (prev_[j].go == go) {
                cursor = prev_[j].end;
                return j;
            }
        return -1;
    }

    // Adds `go` and its shown descendants to the lists. `was` is its node in the last walk, or -1
    // when there is none, in which case nothing below it can be copied either.
    void Walk(GameObject* go, int was) {
        if (was >= 0 && go->drawnTreeStamp() <= since_) {
            Keep(was);
            return;
        }
        // An index and not a reference, as the walks of the children push to nodes_ and may move
        // it. The ends pushed as 0 here are filled in after the children.
        const int me = int(nodes_.size());
        nodes_.push_back({go, 0, int(renderers_.size()), 0, int(cameras_.size()), 0});
        for (Component* c : go->displayedComponents()) {
            if (c->isDestroyed()) continue;
            if (Renderer* r = TypeCast<Renderer>(c); r && r->enabled())
                renderers_.push_back(r);
            else if (Camera* cam = TypeCast<Camera>(c); cam && cam->enabled())
                cameras_.push_back(cam);
        }
        // The first child's node, if there was one, directly follows its parent's. Without an
        // earlier node Match is not called and these bounds go unused.
        int cursor = was + 1;
        const int end = was >= 0 ? prev_[was].end : 0;
        for (Transform* child : go->transform().children()) {
            GameObject* g = child->gameObject();
            if (Shown(*g)) Walk(g, was >= 0 ? Match(g, cursor, end) : -1);
        }
        Node& n = nodes_[me];
        n.end = int(nodes_.size());
        n.renderersEnd = int(renderers_.size());
        n.camerasEnd = int(cameras_.size());
    }

    // Copies the tree at prev_[was] with its finds. Its inner spans stay valid once shifted by how
    // far each list's start has moved: a tree at node 5 with end 8, copied when nodes_ holds 7,
    // shifts by 2 and ends at 10. A shift is negative when earlier trees have shrunk.
    void Keep(int was) {
        const Node& at = prev_[was];
        const int nodes = int(nodes_.size()) - was, renderers = int(renderers_.size()) - at.renderers,
                  cameras = int(cameras_.size()) - at.cameras;
        for (int i = was; i < at.end; ++i) {
            Node n = prev_[i];
            n.end += nodes;
            n.renderers += renderers;
            n.renderersEnd += renderers;
            n.cameras += cameras;
            n.camerasEnd += cameras;
            nodes_.push_back(n);
        }
        renderers_.insert(renderers_.end(), prevRenderers_.begin() + at.renderers,
                          prevRenderers_.begin() + at.renderersEnd);
        cameras_.insert(cameras_.end(), prevCameras_.begin() + at.cameras,
                        prevCameras_.begin() + at.camerasEnd);
    }

    std::vector<Node> nodes_, prev_;
    std::vector<Renderer*> renderers_, prevRenderers_;
    std::vector<Camera*> cameras_, prevCameras_;
    uint64_t since_ = 0, walkedAt_ = 0;
};

// State kept between frames and across closing and opening. The item lists stay here so that their
// storage is reused from frame to frame.
struct DisplayState {
    bool videoStarted = false;
    int64_t framesSinceOpen = 0;
    SDL_Rect letterbox{};  // the frame's place in the window's output pixels
    // True for focus gained, false for lost, in the order they came, until TakeFocusChanges.
    std::vector<bool> focusChanges;
    DrawnFinder finder;
    std::vector<Camera*> cameras;
    std::vector<DrawItem> all;
    std::vector<DrawItem> visible;
    std::vector<DrawItem> sorted;
    std::vector<std::pair<int, std::function<void(Camera*)>>> overlays;
    int nextOverlayId = 1;
    // Milliseconds the last window present took; off-screen frames leave it as it was.
    float presentMs = 0;
};

DisplayState& St() {
    static DisplayState s;
    return s;
}

// Draw order: ascending sortingOrder, then farther (greater z) first, then hierarchy order.
bool DrawsBefore(const DrawItem& a, const DrawItem& c) {
    if (a.order != c.order) return a.order < c.order;
    if (a.z != c.z) return a.z > c.z;
    return a.index < c.index;
}

// Puts `items`, given in hierarchy order, in draw order. A frame's renderers share a handful of
// (order, z) pairs, so they are dealt into one run per pair in the order they come: the order the
// comparison sort gives, for a fraction of its work. Many pairs, or a z that is not a number,
// take the sort.
void SortForDrawing(std::vector<DrawItem>& items, std::vector<DrawItem>& scratch) {
    // One distinct (order, z) pair; next is the slot in the output for its next item.
    struct Run {
        int order;
        float z;
        int next = 0;
    };
    // Bounds the linear search made for an item; a 17th distinct pair sends the list to the
    // comparison sort.
    constexpr int kMaxRuns = 16;
    Run runs[kMaxRuns];
    int count[kMaxRuns] = {};
    int n = 0, last = 0;
    // Tries the run of the previous item first, since neighbours in the hierarchy often share a
    // pair. Returns -1 for a pair not seen yet.
    auto runOf = [&](const DrawItem& it) {
        if (n > 0 && runs[last].order == it.order && runs[last].z == it.z) return last;
        for (int r = 0; r < n; ++r)
            if (runs[r].order == it.order && runs[r].z == it.z) return last = r;
        return -1;
    };
    for (const DrawItem& it : items) {
        int r = runOf(it);
        if (r < 0) {
            // A NaN equals nothing, itself included, so its run could not be found again in the
            // second pass. Up to here only the counts have been written, so the sort gets the
            // items as they came.
            if (n == kMaxRuns || std::isnan(it.z)) {
                std::sort(items.begin(), items.end(), DrawsBefore);
                return;
            }
            runs[n] = {it.order, it.z};
            r = last = n++;
        }
        ++count[r];
    }
    int byOrder[kMaxRuns];
    std::iota(byOrder, byOrder + n, 0);
    // The pairs are distinct, so no tie is left to settle here.
    std::sort(byOrder, byOrder + n, [&](int a, int c) {
        return runs[a].order != runs[c].order ? runs[a].order < runs[c].order : runs[a].z > runs[c].z;
    });
    // Gives each run its first slot by adding up the counts in draw order: runs of 3, 2 and 4
    // items start at 0, 3 and 5.
    for (int k = 0, at = 0; k < n; ++k) {
        runs[byOrder[k]].next = at;
        at += count[byOrder[k]];
    }
    scratch.resize(items.size());
    // Dealing in input order keeps hierarchy order within a run, which is the tie-break of
    // DrawsBefore.
    for (const DrawItem& it : items) scratch[runs[runOf(it)].next++] = it;
    items.swap(scratch);
}

void UpdateLetterbox() {
    auto& b = GetBackend();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(b.renderer, &ow, &oh);
    // The smaller scale lets the whole frame fit. A 540x960 design in 1080x1080 output has scales
    // 2 and 1.125, so it takes 607x1080 pixels, placed at x 236 with bars on both sides.
    float scale = std::min(float(ow) / b.width, float(oh) / b.height);
    int w = std::max(1, int(b.width * scale)), h = std::max(1, int(b.height * scale));
    St().letterbox = {(ow - w) / 2, (oh - h) / 2, w, h};
}

// Window coordinates to design pixels, through the letter-box.
Vec2 WindowToDesign(int x, int y) {
    auto& b = GetBackend();
    // Off-screen there is no scaling, so the coordinates are design pixels already.
    if (!b.window) return {float(x), float(y)};
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(b.window, &ww, &wh);
    SDL_GetRendererOutputSize(b.renderer, &ow, &oh);
    const SDL_Rect& lb = St().letterbox;
    // A window or letter-box without size would mean dividing by zero.
    if (ww <= 0 || wh <= 0 || lb.w <= 0 || lb.h <= 0) return {float(x), float(y)};
    // Window coordinates and output pixels differ on high-density screens, so the point is scaled
    // to output pixels before the letter-box offset is taken off. Points on the bars are not
    // clamped: with a 607 wide box at x 236, output x 0 becomes about -210.
    float px = float(x) * ow / ww, py = float(y) * oh / wh;
    return {(px - lb.x) * b.width / lb.w, (py - lb.y) * b.height / lb.h};
}

// Takes down whatever exists, so it serves a failed Open as well as Close. Users go before what
// they use: the frame texture before its renderer, the renderer before the window or surface it
// draws to.
void ReleaseSdl() {
    auto& b = GetBackend();
    if (b.frame) SDL_DestroyTexture(b.frame);
    if (b.renderer) SDL_DestroyRenderer(b.renderer);
    if (b.window) SDL_DestroyWindow(b.window);
    if (b.surface) SDL_FreeSurface(b.surface);
    b.frame = nullptr;
    b.renderer = nullptr;
    b.window = nullptr;
    b.surface = nullptr;
    b.clips.clear();
    render_detail::ResetDrawing();
    // Balances the one successful start of the video subsystem; a start that failed leaves the
    // flag false.
    if (St().videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    St().videoStarted = false;
}

// The OpenGL driver's name when it rasterises on the CPU (Mesa's llvmpipe, softpipe), else
// empty; a renderer the user named (SDL_RENDER_DRIVER) is kept as it is.
std::string SoftwareGlName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // Renderers not driven by OpenGL are left alone too; the prefix test also takes in names such
    // as opengles2.
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::string_view(info.name).rfind("opengl", 0) != 0)
        return {};
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time through SDL. If the function or its answer is missing the result is
    // empty, which Open takes as a reason to keep the renderer.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return {};
    const std::string text(reinterpret_cast<const char*>(name));
    for (std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (text.find(cpu) != std::string::npos) return text;
    return {};
}

// Logs before releasing, because SDL calls made during the release could replace the error text.
// Returns false so that Open can return the call itself.
bool Fail(const std::string& what) {
    Log::Error(what + ": " + SDL_GetError());
    ReleaseSdl();
    return false;
}

void RunOverlays(Camera* cam) {
    // Iterating over the copy also keeps the running drawer's function object alive when it erases
    // its own entry. Additions and removals take effect from the next call.
    auto drawers = St().overlays;  // a drawer may remove itself
    for (auto& d : drawers) d.second(cam);
}

}  // namespace

int Display::AddOverlayDrawer(std::function<void(Camera*)> drawer) {
    // Ids count up and are not reused, so an old id cannot remove a later drawer.
    int id = St().nextOverlayId++;
    St().overlays.emplace_back(id, std::move(drawer));
    return id;
}

void Display::RemoveOverlayDrawer(int id) {
    auto& o = St().overlays;
    // An id that is not in the list removes nothing.
    o.erase(std::remove_if(o.begin(), o.end(), [id](auto& d) { return d.first == id; }), o.end());
}

bool Display::Open(const DisplayConfig& config) {
    // An open display is closed first, even when the new size is then refused.
    if (isOpen()) Close();
    if (config.width <= 0 || config.height <= 0) {
        Log::Error("Display size must be positive");
        return false;
    }
#if defined(__GLIBC__)
    // Texts and scratch images are freed and made anew frame after frame (a board's changing
    // numbers): memory handed back to the system would be faulted in and zeroed again each time.
    static const bool keepFreed = [] {
        // The threshold is 64 MiB of free memory at the top of the heap. The static's initialiser
        // makes the call once per process, however often a display is opened.
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)keepFreed;
#endif
    auto& b = GetBackend();
    auto& st = St();
    b.width = config.width;
    b.height = config.height;
    // Headless needs no display server, whatever the environment names.
    if (config.headless)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // SDL picks its video driver here, so the hint above has to be in place by now.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("Cannot start video");
    st.videoStarted = true;
    // Missing PNG support is a warning and the display still opens.
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        Log::Warning(std::string("PNG support: ") + IMG_GetError());

    if (config.headless) {
        // RGBA32 means the bytes R, G, B, A in memory on either byte order, the layout
        // SaveScreenshot hands to the PNG writer directly.
        b.surface = SDL_CreateRGBSurfaceWithFormat(0, b.width, b.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!b.surface) return Fail("Cannot make the off-screen surface");
        // Vertical sync is never asked for here: the software renderer refuses it.
        b.renderer = SDL_CreateSoftwareRenderer(b.surface);
        if (!b.renderer) return Fail("Cannot make the off-screen renderer");
    } else {
        b.window =
            SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, b.width,
                             b.height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!b.window) return Fail("Cannot open the window");
        Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        if (config.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
        b.renderer = SDL_CreateRenderer(b.window, -1, flags);
        if (!b.renderer) {
            Log::Warning(std::string("No accelerated renderer, using software: ") + SDL_GetError());
            // The software renderer is asked for without vertical sync, whatever the config says;
            // hasVSync reports what was really obtained.
            b.renderer = SDL_CreateRenderer(b.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        }
        if (!b.renderer) return Fail("Cannot make the renderer");
        if (std::string gl = SoftwareGlName(b.renderer); !gl.empty()) {
            // A rasteriser on the CPU behind OpenGL costs several times the software renderer's
            // time for the same frames; the software renderer presents through the window's
            // own surface and the loop paces itself. A window holds one renderer at a time.
            SDL_DestroyRenderer(b.renderer);
            // Set before the software renderer is made, so that SDL does not put the window's
            // surface on screen through a 3D renderer and bring the CPU-drawn OpenGL back in.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            b.renderer = SDL_CreateRenderer(b.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
            if (b.renderer) {
                Log::Info("OpenGL here is drawn by the CPU (" + gl + "): the software renderer draws instead");
            } else {
                // The OpenGL renderer is gone by now, so keeping it means making it again with the
                // first flags, after the hint is withdrawn.
                Log::Warning(std::string("No software renderer, keeping OpenGL: ") + SDL_GetError());
                SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
                b.renderer = SDL_CreateRenderer(b.window, -1, flags);
            }
            if (!b.renderer) return Fail("Cannot make the renderer");
        }
        // Frames are drawn at the design size, then scaled into the window, so the game never
        // sees the window's size and a screenshot is the frame itself.
        b.frame = SDL_CreateTexture(b.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, b.width,
                                    b.height);
        if (!b.frame) return Fail("Cannot make the frame target");
        // Smooths the frame when the window is not at the design size.
        SDL_SetTextureScaleMode(b.frame, SDL_ScaleModeLinear);
        UpdateLetterbox();
    }
    ++b.generation;
    // At zero SaveScreenshot refuses, as nothing has been drawn on the new target yet.
    st.framesSinceOpen = 0;
    st.focusChanges.clear();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(b.renderer, &info);
    Log::Info("Display " + std::to_string(b.width) + "x" + std::to_string(b.height) +
              (config.headless ? " off-screen" : " window") + ", renderer " + (info.name ? info.name : "?") +
              (hasVSync() ? ", vsync" : ""));
    return true;
}

void Display::Close() {
    if (!isOpen()) return;
    ReleaseSdl();
}

float Display::lastPresentMs() { return St().presentMs; }

void Display::RedrawNextFrame() { render_detail::ForgetLastFrame(); }

// The renderer pointer is the mark of an open display; ReleaseSdl clears it.
bool Display::isOpen() { return GetBackend().renderer != nullptr; }

bool Display::hasVSync() {
    auto& b = GetBackend();
    if (!b.renderer || !b.window) return false;
    SDL_RendererInfo info{};
    // Asks the renderer rather than the config, since a fallback renderer may run without vertical
    // sync.
    return SDL_GetRendererInfo(b.renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

// Hertz of the monitor the window is on now; 0 off-screen or when SDL cannot tell.
int Display::refreshRate() {
    auto& b = GetBackend();
    if (!b.window) return 0;
    const int index = SDL_GetWindowDisplayIndex(b.window);
    SDL_DisplayMode mode{};
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
    return std::max(0, mode.refresh_rate);
}

// Empties SDL's event queue into the input code, with pointer positions turned into design pixels.
// Without an open display it does nothing.
void Display::PumpEvents() {
    if (!isOpen()) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                Application::Quit();
                break;
            case SDL_WINDOWEVENT:
                // Focus changes are collected here and handled by whoever calls TakeFocusChanges,
                // not in the middle of the event loop.
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) St().focusChanges.push_back(true);
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) St().focusChanges.push_back(false);
                break;
            case SDL_MOUSEMOTION:
                Input::FeedPointerMove(WindowToDesign(ev.motion.x, ev.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button == SDL_BUTTON_LEFT)
                    Input::FeedPointerDown(WindowToDesign(ev.button.x, ev.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button == SDL_BUTTON_LEFT)
                    Input::FeedPointerUp(WindowToDesign(ev.button.x, ev.button.y));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Key repeats are dropped for Escape and Enter, so holding one counts as a single
                // press. Backspace lets them through, so holding it keeps deleting.
                if (ev.key.repeat == 0 &&
                    (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK))
                    Input::FeedKey(KeyCode::Escape, ev.type == SDL_KEYDOWN);
                // Editing keys go to the focused text field.
                if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_BACKSPACE)
                    InputField::FeedKey(InputField::EditKey::Backspace);
                if (ev.type == SDL_KEYDOWN && ev.key.repeat == 0 &&
                    (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER))
                    InputField::FeedKey(InputField::EditKey::Submit);
                break;
            case SDL_TEXTINPUT:
                InputField::FeedText(ev.text.text);
                break;
            default:
                break;
        }
    }
}

std::vector<bool> Display::TakeFocusChanges() {
    std::vector<bool> out;
    // The swap leaves the stored list empty, so each change is handed out once.
    out.swap(St().focusChanges);
    return out;
}

// Draws one frame: collects what is shown, lets each camera queue its view, runs the queue, then
// presents it. The finder, the cameras' order and the item list are settled before the first
// renderer draws.
void Display::RenderFrame() {
    auto& b = GetBackend();
    auto& st = St();
    if (!b.renderer) return;
    SDL_Renderer* r = b.renderer;
    // The last frame left the window as the target, so the frame texture is set again before
    // anything is drawn.
    if (b.frame) SDL_SetRenderTarget(r, b.frame);
    b.clips.clear();
    SDL_RenderSetClipRect(r, nullptr);
    // Covers the parts no camera fills, and gives a first camera that does not clear a black
    // ground instead of the last frame's picture.
    render_detail::QueueFill({0, 0, float(b.width), float(b.height)}, {0, 0, 0, 1});

    st.finder.Find(World::Get().objects());
    // A copy, because the depth sort below would otherwise reorder the finder's own list, whose
    // spans the next walk copies from.
    st.cameras = st.finder.cameras();
    st.all.clear();
    for (Renderer* r : st.finder.renderers())
        st.all.push_back({r, r->sortingOrder, r->transform().position().z, int(st.all.size())});
    // Stable, so cameras of equal depth keep hierarchy order.
    std::stable_sort(st.cameras.begin(), st.cameras.end(),
                     [](const Camera* a, const Camera* c) { return a->depth < c->depth; });

    for (Camera* cam : st.cameras) {
        RenderView view;
        view.camera = cam;
        view.viewport = cam->PixelRect(b.width, b.height);
        view.pixelsPerUnit = cam->PixelsPerUnit(b.width, b.height);
        view.center = cam->transform().position().xy();
        if (view.viewport.width <= 0 || view.viewport.height <= 0) continue;
        if (cam->clearFlags == CameraClearFlags::SolidColor)
            render_detail::QueueFill(view.viewport, cam->backgroundColor);
        // Filtering keeps hierarchy order, which SortForDrawing relies on for items that share
        // order and z.
        st.visible.clear();
        for (const DrawItem& item : st.all)
            if (cam->DrawsLayer(item.renderer->gameObject()->layer())) st.visible.push_back(item);
        SortForDrawing(st.visible, st.sorted);
        // Holds the camera's renderers and overlays to its viewport; the matching pop comes after
        // both.
        PushClipRect(view.viewport);
        for (const DrawItem& item : st.visible) item.renderer->Render(view);
        RunOverlays(cam);
        PopClipRect();
    }
    // A last pass without a camera or its clip rect, over everything the cameras drew.
    RunOverlays(nullptr);

    // Has to come while the frame texture is still the target, as the queued drawing goes to
    // whatever target is set when it runs.
    render_detail::EndFrameDrawing();
    ++b.renderedFrames;
    ++st.framesSinceOpen;
    render_detail::TrimTextCache();

    if (b.frame) {
        SDL_SetRenderTarget(r, nullptr);
        // Blackens the whole window, which is what shows as the bars around the frame.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        // Worked out again each frame, since the window can be resized at any time; pointer events
        // use this result until the next one.
        UpdateLetterbox();
        SDL_RenderCopy(r, b.frame, nullptr, &st.letterbox);
        // With vertical sync the time includes the wait for the screen.
        auto presentStart = std::chrono::steady_clock::now();
        SDL_RenderPresent(r);
        st.presentMs =
            std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - presentStart).count();
    } else {
        // SDL batches its commands; the flush makes the surface hold the finished pixels.
        SDL_RenderFlush(r);
    }
}

bool Display::SaveScreenshot(const std::string& pngPath) {
    auto& b = GetBackend();
    if (!b.renderer || St().framesSinceOpen == 0) {
        Log::Error("No rendered frame for the screenshot " + pngPath);
        return false;
    }
    // Drawing still queued has to reach the target before its pixels are read.
    render_detail::FlushDrawing();
    // `shot` is what gets written, `owned` the copy to free afterwards. Off-screen the backend's
    // surface is written directly and stays the backend's.
    SDL_Surface* shot = b.surface;
    SDL_Surface* owned = nullptr;
    if (b.frame) {
        owned = SDL_CreateRGBSurfaceWithFormat(0, b.width, b.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!owned) {
            Log::Error(std::string("Cannot make the screenshot surface: ") + SDL_GetError());
            return false;
        }
        // SDL reads from the current target, so the frame texture is set for the read and the
        // window put back, also when the read fails.
        SDL_SetRenderTarget(b.renderer, b.frame);
        int rc =
            SDL_RenderReadPixels(b.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, owned->pixels, owned->pitch);
        SDL_SetRenderTarget(b.renderer, nullptr);
        if (rc != 0) {
            Log::Error(std::string("Cannot read the frame: ") + SDL_GetError());
            SDL_FreeSurface(owned);
            return false;
        }
        shot = owned;
    } else {
        SDL_RenderFlush(b.renderer);
    }
    bool ok = false;
    // The fast writer takes RGBA bytes, and the pitch lets it step over row padding. Another
    // format, or a surface that cannot be locked, goes through SDL_image.
    if (shot->format->format == SDL_PIXELFORMAT_RGBA32 && SDL_LockSurface(shot) == 0) {
        ok = WritePngFast(pngPath, shot->w, shot->h, static_cast<const uint8_t*>(shot->pixels), shot->pitch);
        SDL_UnlockSurface(shot);
        if (!ok) Log::Error("Cannot write the screenshot " + pngPath);
    } else {
        ok = IMG_SavePNG(shot, pngPath.c_str()) == 0;
        if (!ok) Log::Error("Cannot write the screenshot " + pngPath + ": " + IMG_GetError());
    }
    if (owned) SDL_FreeSurface(owned);
    return ok;
}

// Both conversions use the design size, so the pixels match those the pointer events deliver,
// whatever the window's size.
Vec2 Display::ScreenToWorld(const Camera& camera, Vec2 pixel) {
    return camera.ScreenToWorld(pixel, width(), height());
}
Vec2 Display::WorldToScreen(const Camera& camera, Vec3 world) {
    return camera.WorldToScreen(world, width(), height());
}

// The design size, not the window's; it stays readable after Close, and before the first Open it
// is the Backend's default, 540x960.
int Display::width() { return GetBackend().width; }
int Display::height() { return GetBackend().height; }

}  // namespace engine
