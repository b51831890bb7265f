#pragma once
#include <charconv>
#include <string>
#include <vector>

// Reading the texts that come from the platform side: nothing here throws.
namespace bridge_text {

// A whole decimal number and nothing else ("7", "-7"; not "", "7x", " 7" or one out of range).
template <class T>
bool ParseWhole(const std::string& text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

inline std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

}  // namespace bridge_text
