#include "foundation/log.h"

#include <cstdio>
#include <cstdlib>

namespace tamsolen::log {

namespace {

constexpr const char* log_file_variable = "TAMSOLEN_LOGFILE";
constexpr const char* default_log_file = "/tmp/TamsolenPluginLog.txt";

std::string initial_file_name() {
    const char* name = std::getenv(log_file_variable);
    return name ? std::string(name) : std::string(default_log_file);
}

std::string gLogFileName = initial_file_name();
std::FILE* gLogFP = nullptr;  // never opened by the facade itself
int gIndent = 0;

}  // namespace

void setFileName(const std::string& name) {
    gLogFileName = name;
}
const std::string& fileName() {
    return gLogFileName;
}
bool open() {
    return gLogFP != nullptr;
}

void close() {
    if (gLogFP) std::fclose(gLogFP);
    gLogFP = nullptr;
}

int indent() {
    return ++gIndent;
}
int outdent() {
    return --gIndent;
}

}  // namespace tamsolen::log
