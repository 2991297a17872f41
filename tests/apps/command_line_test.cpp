// The stand-in helpers' command lines: what they accept and the reason for what they do not.

#include "apps/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamsolen::apps {
namespace {

// The two false values make the last option a flag that takes no value and may be left out. The
// other two must both be given, each with a value.
const std::vector<Option> kOptions = {{"--container"}, {"--title"}, {"--disable-print-media", false, false}};

// The reason is compared as the whole error text, so a change of wording in the parser fails the
// test.
struct Refused {
    const char* name;
    std::vector<std::string> arguments;
    const char* reason;
};

// With no arguments both required options are absent, and the one listed first in kOptions is
// named. A stray value such as "a" is refused even though every required option follows it.
TEST(HelperCommandLine, RefusesWhatTheHelperDoesNotAccept) {
    const Refused cases[] = {
        {"nothing", {}, "\"--container\" is missing"},
        {"unknown option",
         {"--container", "a", "--title", "t", "--verbose"},
         "unknown argument \"--verbose\""},
        {"value without option", {"a", "--container", "a", "--title", "t"}, "unknown argument \"a\""},
        {"option without value", {"--title", "t", "--container"}, "\"--container\" needs a value"},
        {"option twice",
         {"--container", "a", "--container", "b", "--title", "t"},
         "\"--container\" is given more than once"},
        {"flag twice",
         {"--container", "a", "--title", "t", "--disable-print-media", "--disable-print-media"},
         "\"--disable-print-media\" is given more than once"},
        {"required missing", {"--container", "a"}, "\"--title\" is missing"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = parse(c.arguments, kOptions);
        // error() may only be read when there is no value, so the case must stop here otherwise.
        ASSERT_FALSE(line.has_value());
        EXPECT_EQ(line.error(), c.reason);
    }
}

TEST(HelperCommandLine, TakesValuesAndFlagsInAnyOrder) {
    const auto line =
        parse({"--title", "Tamsolen Breath", "--disable-print-media", "--container", "id"}, kOptions);
    ASSERT_TRUE(line.has_value()) << line.error();
    EXPECT_EQ(line->values.at("--container"), "id");
    EXPECT_EQ(line->values.at("--title"), "Tamsolen Breath");
    EXPECT_TRUE(line->flags.count("--disable-print-media"));
    // A value may look like an option: it is taken as the value.
    const auto odd = parse({"--container", "--title", "--title", "x"}, kOptions);
    // The first "--title" is consumed as the container's value, so the second one is not a repeat
    // and still supplies the title.
    ASSERT_TRUE(odd.has_value()) << odd.error();
    EXPECT_EQ(odd->values.at("--container"), "--title");
}

}  // namespace
}  // namespace tamsolen::apps
