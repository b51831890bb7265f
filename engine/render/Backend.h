#pragma once
// Internal to engine/render: the SDL objects behind the display. Not for other layers.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/render/Texture.h"

namespace engine::render_detail {

struct Backend {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // headless target
    SDL_Texture* frame = nullptr;    // design-sized target in a window, copied letter-boxed
    int width = 540, height = 960;   // design resolution
    // Bumped on every open, so textures made for a closed renderer are made again.
    int generation = 0;
    int64_t renderedFrames = 0;
    // Bumped whenever the queued drawing has been run or dropped.
    uint64_t queueRuns = 0;
    std::vector<Rect> clips;  // effective (intersected) clip rects, innermost last
    std::vector<SDL_Vertex> scratch;
};

// Never destroyed, so textures released during exit still find it.
Backend& GetBackend();
inline SDL_Renderer* ActiveRenderer() { return GetBackend().renderer; }

SDL_Color ToSdl(const Color& c);
// Any surface to RGBA rows from the top, without row padding.
bool SurfaceToRgba(SDL_Surface* src, int& w, int& h, std::vector<uint8_t>& out);
// Drops text images not drawn for a while; called once per rendered frame.
void TrimTextCache();

struct TextureAccess {
    // The renderer's texture for `t`, made on first use; null without a renderer.
    static SDL_Texture* Native(Texture& t);
    static void ApplyFilter(Texture& t);
    static uint64_t Serial(const Texture& t);
    // Queued drawing names `t`: it runs before `t` goes.
    static void MarkQueued(Texture& t);
    // Whether queued drawing that has not run yet names `t`.
    static bool Queued(const Texture& t);
    // Its pixels, drawn on in place; Redrawn follows, before it is drawn again.
    static std::vector<uint8_t>& Pixels(Texture& t);
    // After its pixels changed: a new serial, its regions looked at again, the renderer's copy
    // made again.
    static void Redrawn(Texture& t);
    using Region = Texture::Region;
    // What the region (texture pixels) holds: whether it is opaque, whether of one colour.
    static const Region& Look(Texture& t, int x, int y, int w, int h);
};

// Drawing is queued for the frame and run when it ends, so that what later drawing covers
// fully is skipped, and a frame like the last one is not drawn again.
void QueueFill(const Rect& rect, const Color& color);
// Runs the queued drawing; the next frame ends it again.
void FlushDrawing();
// Ends a frame's drawing: runs it, unless it is the last frame's drawing again and the target
// still holds that frame.
void EndFrameDrawing();
// The next frame is drawn in full.
void ForgetLastFrame();
// Forgets the queue, the last frame and the renderer's cached textures (display closing).
void ResetDrawing();

}  // namespace engine::render_detail
