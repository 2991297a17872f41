#pragma once

// The command line of tamsolen-render: what it asks for, read into Options.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/image.h"

namespace tamsolen::host::render {

// What stops the command, with the reason shown to the user.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Setting {
    std::string name;
    std::optional<double> frame;
    std::string value;
};

struct Options {
    std::string bundle;
    bool list = false;
    bool describe = false;
    std::vector<std::string> inputs;  // [CLIP=]IN as given
    std::string output;
    int first = 0;
    int last = 0;
    bool frames_given = false;
    std::vector<Setting> settings;
    std::optional<std::string> plugin;
    std::optional<std::string> context;
    std::optional<Depth> depth;
    std::optional<std::string> host_name;
    std::optional<int> host_version;
    bool host_1_4 = false;  // an OFX 1.4-level host
    std::optional<std::string> compression;
};

// Reads the command line; --help prints the usage and ends the command.
Options parse(int argc, char** argv);

}  // namespace tamsolen::host::render
