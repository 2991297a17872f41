#pragma once

// The command lines of the stand-in helper applications: options with a value and flags, each at
// most once, checked against what the helper accepts.

#include <expected>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tamsolen::apps {

// What a helper answers: 0 done, 1 its work failed, 2 a command line it does not accept.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadCommandLine = 2;

struct Option {
    std::string name;
    bool takes_value = true;
    bool required = true;
};

struct CommandLine {
    std::map<std::string, std::string> values;  // options with a value
    std::set<std::string> flags;                // options without one
};

// The arguments after the program name; an unknown, repeated, missing or value-less option is the
// error's text.
std::expected<CommandLine, std::string> parse(const std::vector<std::string>& arguments,
                                              const std::vector<Option>& options);

// "<name> received <n> arguments:" and one line "argument <i>: <text>" for each.
void report_arguments(std::ostream& out, const std::string& name, const std::vector<std::string>& arguments);

}  // namespace tamsolen::apps
