/*
 * Reads a text script into events ordered by frame and hands them out as the frames arrive. Load
 * passes the whole file to Parse, which replaces earlier events and rewinds the cursor. Feed moves
 * that cursor forward only, so replaying needs another Parse.
 */
#include "engine/runtime/InputScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/ui/InputField.h"

namespace engine {

bool InputScript::Parse(const std::string& text, std::string& error) {
    events_.clear();
    next_ = 0;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string first;
        if (!(ls >> first) || first[0] == '#') continue;
        Event e;
        std::string action;
        try {
            size_t used = 0;
            e.frame = std::stoll(first, &used);
            // stoll stops at the first character that is no digit, so "12x" would pass as 12;
            // comparing the used length rejects it. Its own exceptions for no number or an
            // overflow end in the same handler.
            if (used != first.size() || e.frame < 0) throw std::invalid_argument("frame");
        } catch (const std::exception&) {
            error = "line " + std::to_string(lineNo) + ": bad frame number '" + first + "'";
            return false;
        }
        ls >> action;
        bool ok = true;
        if (action == "down" || action == "move" || action == "up") {
            e.kind = action == "down" ? Event::Kind::Down : action == "up" ? Event::Kind::Up : Event::Kind::Move;
            ok = static_cast<bool>(ls >> e.pos.x >> e.pos.y);
        } else if (action == "key") {
            std::string key, state;
            ok = static_cast<bool>(ls >> key >> state) && key == "escape" && (state == "down" || state == "up");
            // Only "escape" is accepted, so e.key keeps its default.
            e.kind = state == "down" ? Event::Kind::KeyDown : Event::Kind::KeyUp;
        } else if (action == "focus") {
            int f = 0;
            ok = static_cast<bool>(ls >> f) && (f == 0 || f == 1);
            e.kind = Event::Kind::Focus;
            e.flag = f == 1;
        } else if (action == "text") {
            e.kind = Event::Kind::Text;
            std::getline(ls, e.text);
            // Removes just the space that separates the action from the text; further spaces
            // belong to the text. The getline above has used up the line, so the check for extra
            // words finds nothing here.
            if (!e.text.empty() && e.text.front() == ' ') e.text.erase(0, 1);
            ok = !e.text.empty();
        } else if (action == "quit") {
            e.kind = Event::Kind::Quit;
        } else {
            ok = false;
        }
        std::string extra;
        // Words left over make the line an error, as in "quit now".
        if (!ok || (ls >> extra)) {
            error = "line " + std::to_string(lineNo) + ": cannot read '" + line + "'";
            return false;
        }
        events_.push_back(e);
    }
    // Stable, so events of one frame keep their order in the file and a down stays ahead of its
    // up.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

bool InputScript::Load(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return Parse(ss.str(), error);
}

void InputScript::Feed(int64_t frame, std::vector<bool>& focusChanges, bool& quit) {
    // Events of frames that were passed over are fed late instead of being lost.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const Event& e = events_[next_++];
        switch (e.kind) {
            case Event::Kind::Down: Input::FeedPointerDown(e.pos); break;
            case Event::Kind::Move: Input::FeedPointerMove(e.pos); break;
            case Event::Kind::Up: Input::FeedPointerUp(e.pos); break;
            case Event::Kind::KeyDown: Input::FeedKey(e.key, true); break;
            case Event::Kind::KeyUp: Input::FeedKey(e.key, false); break;
            // Appended in script order, so losing and regaining focus within one frame both reach
            // the caller.
            case Event::Kind::Focus: focusChanges.push_back(e.flag); break;
            case Event::Kind::Text: InputField::FeedText(e.text); break;
            case Event::Kind::Quit: quit = true; break;
        }
    }
}

}  // namespace engine
