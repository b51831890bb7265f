#pragma once
#include <functional>

#include "engine/core/Math.h"

namespace engine {

enum class KeyCode { Escape = 0, Count };
constexpr int kKeyCount = static_cast<int>(KeyCode::Count);

// Pointer and key state of the current frame. The mouse is the single touch; Escape is the
// back key. Events are fed by the display's event pump or by an input script, then
// BeginFrame turns the fed events into this frame's down/up edges.
namespace detail {
struct InputState {
    Vec2 pos{};
    bool held = false, down = false, up = false;
    bool pendingHeld = false, pendingDown = false, pendingUp = false;
    bool keyHeld[kKeyCount]{}, keyDown[kKeyCount]{}, keyUp[kKeyCount]{};
    bool keyPendingHeld[kKeyCount]{}, keyPendingDown[kKeyCount]{},
        keyPendingUp[kKeyCount]{};
    bool multiTouch = false;
};
}  // namespace detail

// One pointer or key event as it was fed, for the input recorder.
struct FedInput {
    enum class Kind { Down, Move, Up, Key };
    Kind kind = Kind::Move;
    Vec2 pos{};
    KeyCode key = KeyCode::Escape;
    bool pressed = false;
};

class Input {
public:
    // Pointer position in window pixels, origin at the top left.
    static Vec2 mousePosition() { return s_.pos; }
    static bool GetMouseButton(int button) { return button == 0 && s_.held; }
    static bool GetMouseButtonDown(int button) { return button == 0 && s_.down; }
    static bool GetMouseButtonUp(int button) { return button == 0 && s_.up; }
    static int touchCount() { return s_.held || s_.up ? 1 : 0; }
    static bool GetKey(KeyCode k) { return s_.keyHeld[int(k)]; }
    static bool GetKeyDown(KeyCode k) { return s_.keyDown[int(k)]; }
    static bool GetKeyUp(KeyCode k) { return s_.keyUp[int(k)]; }
    static bool multiTouchEnabled() { return s_.multiTouch; }
    static void setMultiTouchEnabled(bool on) { s_.multiTouch = on; }

    // Feeding (event pump, input script, tests).
    static void FeedPointerMove(Vec2 p) {
        Observe({FedInput::Kind::Move, p});
        s_.pos = p;
    }
    static void FeedPointerDown(Vec2 p) {
        Observe({FedInput::Kind::Down, p});
        s_.pos = p;
        s_.pendingDown = true;
        s_.pendingHeld = true;
    }
    static void FeedPointerUp(Vec2 p) {
        Observe({FedInput::Kind::Up, p});
        s_.pos = p;
        s_.pendingUp = true;
        s_.pendingHeld = false;
    }
    static void FeedKey(KeyCode k, bool pressed) {
        Observe({FedInput::Kind::Key, {}, k, pressed});
        if (pressed && !s_.keyPendingHeld[int(k)]) s_.keyPendingDown[int(k)] = true;
        if (!pressed && s_.keyPendingHeld[int(k)]) s_.keyPendingUp[int(k)] = true;
        s_.keyPendingHeld[int(k)] = pressed;
    }
    static void BeginFrame() {
        s_.down = s_.pendingDown;
        s_.up = s_.pendingUp;
        s_.held = s_.pendingHeld;
        s_.pendingDown = s_.pendingUp = false;
        for (int i = 0; i < kKeyCount; ++i) {
            s_.keyDown[i] = s_.keyPendingDown[i];
            s_.keyUp[i] = s_.keyPendingUp[i];
            s_.keyHeld[i] = s_.keyPendingHeld[i];
            s_.keyPendingDown[i] = s_.keyPendingUp[i] = false;
        }
    }
    static void Reset() { s_ = detail::InputState{}; }

    // Sees every fed event before it takes effect (the recorder); empty to stop. Reset keeps it.
    static void setFeedObserver(std::function<void(const FedInput&)> observer) { observer_ = std::move(observer); }

private:
    static void Observe(const FedInput& e) {
        if (observer_) observer_(e);
    }
    static inline detail::InputState s_{};
    static inline std::function<void(const FedInput&)> observer_;
};

}  // namespace engine
