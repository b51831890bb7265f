/*
 * Converts hashes to and from 32 hex digits; Compute goes through the digest's text, so Parse
 * alone decides how bytes map to words.
 */
#include "engine/assets/Hash128.h"

#include <cstdio>

#include "engine/runtime/Digest.h"

namespace engine {

Hash128 Hash128::Compute(std::string_view data) {
    Hash128 h;
    Parse(Md5Hex(data), h);
    return h;
}

bool Hash128::Parse(std::string_view text, Hash128& out) {
    out = Hash128{};
    if (text.size() != 32) return false;
    Hash128 h;
    for (size_t i = 0; i < 32; ++i) {
        char c = text[i];
        uint32_t v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return false;
        // Eight digits fill one word, most significant first: text starting "0000001f" leaves
        // u32[0] at 0x1f.
        h.u32[i / 8] = (h.u32[i / 8] << 4) | v;
    }
    out = h;
    return true;
}

std::string Hash128::ToString() const {
    char buf[33];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", u32[0], u32[1], u32[2], u32[3]);
    return buf;
}

}  // namespace engine
