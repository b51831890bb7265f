#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime/Input.h"

namespace engine {

// Writes every input event fed to Input, with the frame it arrived in, as an input script
// (the InputScript format). Run headless with the same seed, clock, data folder and frame step,
// the script replays the session exactly. The loop hands over focus changes and quits, which do
// not pass through Input, and flushes once per frame before the game sees the input, so a crash
// later in that frame leaves its input on disk.
class InputRecorder {
  public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Truncates the file, writes the header as comment lines and starts observing Input.
    bool Start(const std::string& path, const std::string& header, std::string& error);
    void Stop();
    bool recording() const { return file_ != nullptr; }

    void RecordFocus(bool focused);
    void RecordQuit();
    // Writes this frame's events.
    void Flush();

  private:
    void OnFed(const FedInput& e);
    void Add(std::string line, bool isMove);

    std::FILE* file_ = nullptr;
    std::vector<std::string> lines_;
    // The last buffered line is a move: a later move of the same frame replaces it, since
    // only the last position before a press, a release or the frame's end counts.
    bool lastIsMove_ = false;
};

}  // namespace engine
