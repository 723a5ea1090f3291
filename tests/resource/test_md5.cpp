/*
 * Checks the digest class against known MD5 values, against its own one-shot result when the input
 * arrives in pieces, and for reuse after finish(). hexOf() gives the one-shot digest as text, and
 * pattern() makes input that is the same on every run.
 */
#include "md5.h"

#include <gtest/gtest.h>

#include <string>

using resource::Md5;

namespace {

std::string hexOf(const std::string& s) { return Md5::toHex(Md5::of(s.data(), s.size())); }

std::string pattern(size_t n) {
    std::string s(n, '\0');
    // The i / 7 term shifts the sequence every seven bytes: index 7 gives (917 + 1) % 256 = 150.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) % 256);
    return s;
}

}  // namespace

TEST(Md5, MillionAs) { EXPECT_EQ(hexOf(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21"); }

// Any split of the input into update() calls gives the one-shot digest; the
// splits straddle the 56- and 64-byte points where padding changes shape.
TEST(Md5, ChunkedUpdatesMatchOneShot) {
    const std::string data = pattern(300);
    for (size_t total : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        std::string expected = hexOf(data.substr(0, total));
        for (size_t chunk : {1u, 3u, 63u, 64u, 65u}) {
            Md5 md5;
            for (size_t at = 0; at < total; at += chunk) md5.update(data.data() + at, std::min(chunk, total - at));
            EXPECT_EQ(Md5::toHex(md5.finish()), expected) << "total " << total << " chunk " << chunk;
        }
    }
}

TEST(Md5, FinishStartsOver) {
    Md5 md5;
    md5.update("garbage", 7);
    md5.finish();
    md5.update("abc", 3);
    EXPECT_EQ(Md5::toHex(md5.finish()), "900150983cd24fb0d6963f7d28e17f72");
    // A finish() with no update() since the last one gives the digest of empty input.
    EXPECT_EQ(Md5::toHex(md5.finish()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, HexIsLowerCaseAndOrdered) {
    Md5::Digest d{};
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(Md5::toHex(d), "00112233445566778899aabbccddeeff");
}
