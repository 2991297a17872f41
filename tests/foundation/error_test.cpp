/*
 * Checks how error codes become text, how the project's category compares with others, and how
 * formatting, expected values and caught exceptions lead to an Error. An Error counts as true when
 * it stands for a failure, so tests elsewhere can assert on the object itself. Callers depend on
 * the numeric codes and on the wording, so both are compared literally.
 */
#include "foundation/error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tamsolen {
namespace {

struct ErrorTextCase {
    int code;
    std::string message;
    std::string expected;
    bool failure;
};

// A message that is given wins over the text of the code. Without one, 300 has its own text, while
// 502 and 505 share "Unknown error". Only code 0 converts to false.
TEST(Error, TextFollowsCodeWhenMessageIsEmpty) {
    const ErrorTextCase cases[] = {
        {0, "", "OK", false},
        {300, "", "Not supported format", true},
        {505, "", "Unknown error", true},
        {502, "", "Unknown error", true},
        {400, "boom", "boom", true},
    };
    for (const auto& c : cases) {
        Error e(std::error_condition(c.code, error_category()), c.message);
        EXPECT_EQ(e.value(), c.code);
        EXPECT_EQ(e.message(), c.expected) << c.code;
        EXPECT_EQ(static_cast<bool>(e), c.failure) << c.code;
    }
}

TEST(Error, BuildsFromCommonErrorEnum) {
    std::error_condition cond = CommonError::size_mismatch;
    EXPECT_EQ(cond.value(), 503);
    // Standard error categories are compared by address, so error_category() must return the same
    // object on each call.
    EXPECT_EQ(&cond.category(), &error_category());
    EXPECT_STREQ(error_category().name(), "Tamsolen");
}

// A code from the generic category matches as soon as its number does, so 503 is equivalent to 503
// whatever its origin.
TEST(Error, EquivalenceIgnoresCategory) {
    std::error_code foreign(503, std::generic_category());
    EXPECT_TRUE(error_category().equivalent(foreign, 503));
    EXPECT_FALSE(error_category().equivalent(foreign, 504));
}

TEST(Error, ErrorStringPrefixesAndFormats) {
    EXPECT_EQ(error_string("File %s could not be found or has no certain permissions", "/x"),
              "Tamsolen error: File /x could not be found or has no certain permissions");
    EXPECT_EQ(message_string("%d-%s", 7, "a"), "7-a");
}

// The limit of 1023 characters applies to the formatted text alone. The prefix is added
// afterwards, so the result of error_string is longer than that.
TEST(Error, LongTextIsCutBeforeThePrefix) {
    std::string text(2000, 'x');
    EXPECT_EQ(message_string("%s", text.c_str()), std::string(1023, 'x'));
    EXPECT_EQ(error_string("%s", text.c_str()), "Tamsolen error: " + std::string(1023, 'x'));
}

// Outside text must be passed as an argument, never as the format, or its "%s" and "%n" would be
// interpreted.
TEST(Error, PercentInOutsideTextPassesThroughUnchanged) {
    EXPECT_EQ(message_string("%s", "100% %s %n"), "100% %s %n");
}

TEST(Expected, CarriesValueOrError) {
    auto f = [](bool ok) -> nonstd::expected<int> {
        if (!ok) return nonstd::make_unexpected(Error(CommonError::not_found, "missing"));
        return 42;
    };
    EXPECT_EQ(f(true).value(), 42);
    ASSERT_FALSE(f(false).has_value());
    EXPECT_EQ(f(false).error().value(), 502);
    EXPECT_EQ(f(false).error().message(), "missing");
}

// The generic lambda throws whatever it is given and converts it inside the handler, where the
// current exception exists. A standard exception keeps its what() text; an int has none and
// becomes "unknown".
TEST(Error, CaughtExceptionBecomesExceptionError) {
    auto caught = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return current_exception_error();
        }
    };
    const Error standard = caught(std::runtime_error("disk gone"));
    EXPECT_EQ(standard.value(), 400);
    EXPECT_EQ(standard.message(), "disk gone");
    const Error other = caught(7);
    EXPECT_EQ(other.value(), 400);
    EXPECT_EQ(other.message(), "unknown");
}

}  // namespace
}  // namespace tamsolen
