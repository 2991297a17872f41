// A stand-in for the profile fetcher on Linux: it checks its command line, says what it received on
// standard output and exits. It downloads nothing; the plug-in refreshes its profile selectors
// from the user's stores once it has exited, as after a real download.
//
//   ProfileFetcher --container <app id> --title <window title> [--disable-print-media]

#include <iostream>
#include <string>
#include <vector>

#include "apps/command_line.h"

using namespace tamsolen::apps;

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto line =
        parse(arguments, {{"--container"}, {"--title"}, {"--disable-print-media", false, false}});
    if (!line) {
        std::cerr << "ProfileFetcher: " << line.error()
                  << "\nusage: ProfileFetcher --container <app id> --title <title> [--disable-print-media]\n";
        return kBadCommandLine;
    }
    report_arguments(std::cout, "ProfileFetcher", arguments);
    std::cout << "print media: " << (line->flags.count("--disable-print-media") ? "off" : "on") << "\n";
    return kDone;
}
