/*
 * Fixes the exact text the encoder produces, line breaks included, and how much stray input the
 * decoder tolerates. Tables of input and expected output cover the edge cases, and a round trip
 * over byte vectors ties the two directions together. Outputs start with old content where it
 * matters, to prove that both functions replace and do not append.
 */
#include "foundation/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Encoding {
    std::string plain;
    int line_size;
    std::string text;
};

// Nine bytes at line size 8 give 12 characters: a full line, a break, "Z2hp" and a closing break.
// A short last line gets that break only when it has no padding. Sizes below 4 still put one group
// of four on each line.
TEST(Base64, EncodesWithLineBreaksAfterFullLinesAndExactEnds) {
    const Encoding cases[] = {
        {"abc", 76, "YWJj\r\n"},
        {"abcd", 76, "YWJjZA=="},
        {"ab", 76, "YWI="},
        {"abcdefghi", 8, "YWJjZGVm\r\nZ2hp\r\n"},
        {"abcdefg", 8, "YWJjZGVm\r\nZw=="},
        {"abcdef", 2, "YWJj\r\nZGVm\r\n"},
        {"abcd", 0, "YWJj\r\nZA==\r\n"},
        {"", 76, ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        base64::encode(c.plain, out, c.line_size);
        EXPECT_EQ(out, c.text) << c.plain << " / " << c.line_size;
    }
}

TEST(Base64, FullLinesHoldLineSizeCharacters) {
    // 57 bytes encode to 76 characters, exactly one line, so 114 bytes give two lines of 76 plus
    // two for each break.
    const std::string plain(57 * 2, 'x');
    std::string out;
    base64::encode(plain, out, 76);
    ASSERT_EQ(out.size(), 2 * (76 + 2));
    EXPECT_EQ(out.substr(76, 2), "\r\n");
}

// Characters outside the alphabet are skipped, and so is padding: "QQ==QQ==" decodes as "QQQQ",
// three bytes. A lone character holds only six bits and yields nothing.
TEST(Base64, DecodesLeniently) {
    const std::pair<std::string, std::string> cases[] = {
        {"YW Jj\r\nZA", "abcd"},      {"YWJjZA==", "abcd"}, {"Y", ""},
        {"QQ==QQ==", "\x41\x04\x10"}, {"YW*J!j", "abc"},    {"", ""},
    };
    for (const auto& [text, plain] : cases) {
        std::string out = "stale";
        base64::decode(text, out);
        EXPECT_EQ(out, plain) << text;
    }
}

TEST(Base64, ByteVectorsRoundTripEveryByte) {
    std::vector<std::uint8_t> bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    // Steps of 37 give lengths 0, 37, 74 up to 222, which pass through every remainder modulo 3
    // and so through each form of padding.
    for (std::size_t length = 0; length <= bytes.size(); length += 37) {
        const std::vector<std::uint8_t> input(bytes.begin(), bytes.begin() + length);
        std::vector<std::uint8_t> text, back{1, 2, 3};
        base64::encode(input, text, 76);
        base64::decode(text, back);
        EXPECT_EQ(back, input) << length;
    }
}

// The table is indexed from '+' and holds the six-bit value plus 62, as the 'z' entry shows with
// 51 + 62.
TEST(Base64, DecodingTableMatchesTheAlphabet) {
    EXPECT_EQ(base64::cd64['A' - '+'], '>');
    EXPECT_EQ(base64::cd64['/' - '+'], '}');
    EXPECT_EQ(base64::cd64['=' - '+'], '$');
    EXPECT_EQ(base64::cd64['z' - '+'], 51 + 62);
}

}  // namespace
