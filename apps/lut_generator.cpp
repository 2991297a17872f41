// A stand-in for the LUT generator on Linux: it checks its command line, reads the state preset
// through the state's JSON restore (against the user's stores of the given app id), says on standard
// output what it received and the state it restored, and exits. It writes no LUT; it neither
// changes nor removes the preset, which the plug-in removes once it has exited.
//
//   LutGenerator -c <app id> --title <window title> --gpu-lib-path <kernel library>
//                --installation-path <plug-in bundle> --profile-state-file <preset>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "profiles/user.h"
#include "state/state.h"
#include "state/state_json.h"
#include "state/stream_input.h"

using namespace tamsolen;
using namespace tamsolen::apps;

namespace {

constexpr const char* kName = "LutGenerator";
// The plug-in opens the user's stores read-only, and so does its generator.
constexpr platform::User::PermissionMask kReadOnlyStores =
    platform::User::film_stores_read_only | platform::User::camera_store_read_only;

int fail(const std::string& text) {
    std::cerr << kName << ": " << text << "\n";
    return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto line =
        parse(arguments,
              {{"-c"}, {"--title"}, {"--gpu-lib-path"}, {"--installation-path"}, {"--profile-state-file"}});
    if (!line) {
        std::cerr << kName << ": " << line.error()
                  << "\nusage: LutGenerator -c <app id> --title <title> --gpu-lib-path <library> "
                     "--installation-path <bundle> --profile-state-file <preset>\n";
        return kBadCommandLine;
    }
    report_arguments(std::cout, kName, arguments);

    const std::string& path = line->values.at("--profile-state-file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("the state preset " + path + " cannot be opened");
    std::stringstream document;
    document << in.rdbuf();

    // A document that is not a preset is the generator's failure; profiles that the user's stores
    // lack are not: the preset keeps their identifiers.
    State restored;
    std::istringstream check(document.str());
    if (const Error error = state_json::read(check, restored))
        return fail("the state preset is unreadable: " + error.message());
    try {
        const platform::User user(line->values.at("-c"), kReadOnlyStores);
        std::istringstream preset(document.str());
        if (const Error error = restored.restore(preset, user, std::make_shared<processor::StreamInput>()))
            std::cout << "profiles: " << error.message() << "\n";
    } catch (const std::exception& e) {
        return fail(std::string("the user's stores cannot be opened: ") + e.what());
    }
    std::cout << "state:\n";
    if (const Error error = state_json::write(std::cout, restored)) return fail(error.message());
    std::cout << "\n";
    return kDone;
}
