#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// A 128-bit version code of a bundle in the download cache. The text form is 32 lower-case
// hexadecimal digits, the four 32-bit words in order, each as 8 digits.
struct Hash128 {
    uint32_t u32[4] = {0, 0, 0, 0};

    constexpr Hash128() = default;
    constexpr Hash128(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : u32{a, b, c, d} {}

    // The MD5 of `data` as a hash (digest bytes in order).
    static Hash128 Compute(std::string_view data);
    // 32 hexadecimal digits, either case; false and a zero hash otherwise.
    static bool Parse(std::string_view text, Hash128& out);

    std::string ToString() const;
    // The zero hash stands for "no version".
    bool isValid() const { return (u32[0] | u32[1] | u32[2] | u32[3]) != 0; }

    friend auto operator<=>(const Hash128&, const Hash128&) = default;
};

}  // namespace engine
