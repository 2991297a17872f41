/*
 * Pins down what the log calls return: the condition passed in, the indent level and the file name
 * in force.
 */
#include "foundation/log.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tamsolen {
namespace {

TEST(Log, ConditionalCallsReturnTheirCondition) {
    EXPECT_TRUE(log::error(true, "x"));
    EXPECT_FALSE(log::warning(false, " *** %s", "y"));
    EXPECT_FALSE(log::open());
}

// The expected levels assume a count that starts at zero, so an indent left open earlier in the
// same process would break them.
TEST(Log, IndentCounts) {
    log::indent();
    EXPECT_EQ(log::indent(), 2);
    EXPECT_EQ(log::outdent(), 1);
}

TEST(Log, FileNameComesFromEnvironmentOrDefault) {
    const char* env = std::getenv("TAMSOLEN_LOGFILE");
    EXPECT_EQ(log::fileName(), env ? env : "/tmp/TamsolenPluginLog.txt");
    log::setFileName("/tmp/other.txt");
    EXPECT_EQ(log::fileName(), "/tmp/other.txt");
}

}  // namespace
}  // namespace tamsolen
