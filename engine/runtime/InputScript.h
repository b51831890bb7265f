#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/runtime/Input.h"

namespace engine {

// A script of timed input events, one per line: "<frame> <action> ..." (frames count from 1):
//   120 down 270 800     pointer pressed at window pixel (270, 800)
//   125 move 270 700
//   130 up 270 700
//   200 key escape down  / 201 key escape up
//   300 focus 0          / 310 focus 1  (application loses / gains focus)
//   350 text ABC123      the typed text, for the focused text field (the rest of the line)
//   400 quit
// Blank lines and lines starting with '#' are ignored.
class InputScript {
public:
    struct Event {
        enum class Kind { Down, Move, Up, KeyDown, KeyUp, Focus, Text, Quit };
        int64_t frame = 0;
        Kind kind = Kind::Move;
        Vec2 pos{};
        KeyCode key = KeyCode::Escape;
        bool flag = false;
        std::string text;
    };

    // False with `error` set ("line N: ...") on the first bad line.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);

    // Feeds every event due at `frame` into Input; focus changes and quit are returned to the loop.
    void Feed(int64_t frame, std::vector<bool>& focusChanges, bool& quit);
    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
    size_t next_ = 0;
};

}  // namespace engine
