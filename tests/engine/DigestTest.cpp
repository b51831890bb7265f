/*
 * Checks Md5Hex against known digests, including input that is not plain text.
 */
#include <gtest/gtest.h>

#include "engine/runtime/Digest.h"

namespace {

// The digest is compared as text, so hex must be in upper case.
struct Md5Case {
    std::string input;
    const char* hex;
};

// The test suite of RFC 1321, plus a non-ASCII text hashed as its UTF-8 bytes.
TEST(DigestTest, Md5MatchesReferenceVectors) {
    // The 62-character input leaves no room for the padding in its 64-byte block, and the 80-digit
    // one is longer than a block, so both need a second.
    const Md5Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "A7BAC2239FCDCB3A067903D8077C4A07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::Md5Hex(c.input), c.hex) << "input: " << c.input;
    }
}

TEST(DigestTest, Md5HashesEmbeddedNulBytes) {
    // Without the explicit length the string would end at the NUL and hold only "a".
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(engine::Md5Hex(withNul), "70350F6027BCE3713F6B76473084309B");
}

}  // namespace
