/*
 * Turns input events into script lines, buffers them and writes them out on Flush. Start installs
 * an observer on Input that leads each fed event to OnFed, while focus changes and quits enter
 * through their own methods; all of them meet in Add, which merges runs of moves.
 */
#include "engine/runtime/InputRecorder.h"

#include <sstream>

#include "engine/runtime/Time.h"

namespace engine {
namespace {

// Nine significant digits read back as the same float.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// The frame is read when the event arrives, not when its line is written.
std::string Prefix() { return std::to_string(Time::frameCount()) + " "; }

}  // namespace

// The observer holds a pointer to this object, so it must be gone before the object is.
InputRecorder::~InputRecorder() { Stop(); }

bool InputRecorder::Start(const std::string& path, const std::string& header, std::string& error) {
    Stop();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write " + path;
        return false;
    }
    std::istringstream in(header);
    // The leading '#' makes InputScript skip the header on replay.
    for (std::string line; std::getline(in, line);) std::fprintf(file_, "# %s\n", line.c_str());
    std::fflush(file_);
    Input::setFeedObserver([this](const FedInput& e) { OnFed(e); });
    return true;
}

void InputRecorder::Stop() {
    if (!file_) return;
    Input::setFeedObserver(nullptr);
    Flush();
    std::fclose(file_);
    file_ = nullptr;
}

void InputRecorder::OnFed(const FedInput& e) {
    switch (e.kind) {
        case FedInput::Kind::Down: Add(Prefix() + "down " + Num(e.pos.x) + " " + Num(e.pos.y), false); break;
        case FedInput::Kind::Up: Add(Prefix() + "up " + Num(e.pos.x) + " " + Num(e.pos.y), false); break;
        case FedInput::Kind::Move: Add(Prefix() + "move " + Num(e.pos.x) + " " + Num(e.pos.y), true); break;
        case FedInput::Kind::Key:
            // Escape is the only key the game reads.
            Add(Prefix() + "key escape " + (e.pressed ? "down" : "up"), false);
            break;
    }
}

void InputRecorder::RecordFocus(bool focused) { Add(Prefix() + "focus " + (focused ? "1" : "0"), false); }

void InputRecorder::RecordQuit() { Add(Prefix() + "quit", false); }

void InputRecorder::Add(std::string line, bool isMove) {
    if (!file_) return;
    // Move A, move B, down, move C is kept as B, down, C: the press ends the run, so C cannot
    // overwrite B.
    if (isMove && lastIsMove_ && !lines_.empty())
        lines_.back() = std::move(line);
    else
        lines_.push_back(std::move(line));
    lastIsMove_ = isMove;
}

void InputRecorder::Flush() {
    if (!file_) return;
    for (const auto& l : lines_) std::fprintf(file_, "%s\n", l.c_str());
    if (!lines_.empty()) std::fflush(file_);
    lines_.clear();
    // The buffer is empty now, so the next move has to start a new line.
    lastIsMove_ = false;
}

}  // namespace engine
