/*
 * Checks percent encoding against fixed pairs, then checks decoding, which accepts malformed
 * input, and finally that decoding reverses encoding.
 */
#include "foundation/url.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsolen {
namespace {

struct Coding {
    std::string plain;
    std::string encoded;
};

TEST(Url, EncodesEverythingButUnreservedCharacters) {
    const Coding cases[] = {
        {"a b/c", "a%20b%2Fc"},
        {"\xC3\xBC", "%C3%BC"},
        {"-_.~", "-_.~"},
        {"AZaz09", "AZaz09"},
        {"%+\n", "%25%2B%0A"},
        {std::string("\0\xFF", 2), "%00%FF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(url::encode(c.plain), c.encoded) << c.plain;
}

TEST(Url, DecodesLeniently) {
    // A plus sign becomes a space, and a broken escape raises no error: a lone percent sign at the
    // end vanishes, and "%4" keeps its one digit's value as text.
    const Coding cases[] = {
        {"a b/c", "a+b%2fc"}, {"a/c", "a%2Fc"}, {"100", "100%"}, {"4", "%4"},
        {"3", "%zz"},         {"\xE9", "%e9"},  {"x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(url::decode(c.encoded), c.plain) << c.encoded;
}

TEST(Url, FromHexAcceptsBothCases) {
    EXPECT_EQ(url::from_hex('7'), 7);
    EXPECT_EQ(url::from_hex('a'), 10);
    EXPECT_EQ(url::from_hex('F'), 15);
}

TEST(Url, DecodeUndoesEncode) {
    std::string all_bytes;
    // Covers each byte value once, including NUL and those above 127, where a signed char could
    // upset the hex arithmetic.
    for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
    const std::string texts[] = {"", "plain", "with space + plus % and /slash", "\xC3\xBC\xE2\x82\xAC",
                                 all_bytes};
    for (const auto& text : texts) EXPECT_EQ(url::decode(url::encode(text)), text);
}

}  // namespace
}  // namespace tamsolen
