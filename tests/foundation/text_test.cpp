/*
 * Checks trimming, prefix matching and random numbers. The random tests draw from state that
 * seed_random resets, so the looping tests seed it first to get the same values on each run; both
 * bounds of a range can be drawn.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

namespace tamsolen {
namespace {

TEST(Trim, DropsTheBlankSetAtBothEnds) {
    // A form feed is not in the blank set, so "\fa" comes back whole, while vertical tabs and
    // carriage returns are dropped.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"  \tabc \n", "abc"}, {"\r\vx y\r", "x y"}, {"\fa", "\fa"}, {" \t\r\v\n", ""}, {"", ""},
        {"abc", "abc"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(trim(text), expected) << '[' << text << ']';
}

TEST(Trim, ReturnsAViewIntoTheSameCharacters) {
    const std::string text = "  abc ";
    const std::string_view trimmed = trim(text);
    // Comparing pointers instead of text proves that nothing was copied: the view starts two
    // characters in, so it is valid only while text lives.
    EXPECT_EQ(trimmed.data(), text.data() + 2);
}

TEST(HasPrefix, MatchesOnlyTheWholePrefix) {
    EXPECT_TRUE(has_prefix("abc", ""));
    EXPECT_TRUE(has_prefix("abc", "ab"));
    EXPECT_TRUE(has_prefix("abc", "abc"));
    EXPECT_FALSE(has_prefix("abc", "abcd"));
    EXPECT_FALSE(has_prefix("abc", "b"));
}

TEST(Random, StaysInsideTheRange) {
    seed_random(1);
    for (int i = 0; i < 200; ++i) {
        const int value = random(-3, 4);
        EXPECT_GE(value, -3);
        EXPECT_LE(value, 4);
    }
    EXPECT_EQ(random(5, 5), 5);
}

TEST(Random, WideRangesDoNotOverflow) {
    seed_random(2);
    // max - min + 1 does not fit an int here; for the whole int range it wraps to 0.
    const std::pair<int, int> ranges[] = {{INT_MIN, INT_MAX}, {-2, INT_MAX}, {INT_MIN, 1}};
    for (const auto& [min, max] : ranges) {
        for (int i = 0; i < 50; ++i) {
            const int value = random(min, max);
            EXPECT_GE(value, min);
            EXPECT_LE(value, max);
        }
    }
}

// With max below min there is nothing to draw from; min comes back even where max - min would
// overflow.
TEST(Random, EmptyRangeGivesMin) {
    EXPECT_EQ(random(5, 4), 5);
    EXPECT_EQ(random(INT_MAX, INT_MIN), INT_MAX);
}

TEST(Random, SeedGivesARepeatableSequence) {
    seed_random(42);
    const int a = random(0, 1000000), b = random(0, 1000000);
    seed_random(42);
    EXPECT_EQ(random(0, 1000000), a);
    EXPECT_EQ(random(0, 1000000), b);
}

}  // namespace
}  // namespace tamsolen
