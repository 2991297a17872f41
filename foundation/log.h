#pragma once

#include <string>

// The diagnostic log facade. Printing is switched off in this build: the print calls produce no
// output and the conditional calls only hand back their condition, so that call sites can write
// `if (log::error(cond, " **** ...", ...))`. Formats stay checked by the compiler.
namespace tamsolen::log {

void setFileName(const std::string& name);
const std::string& fileName();
bool open();
void close();
int indent();
int outdent();

[[gnu::format(printf, 1, 2)]] inline void print(const char*, ...) {}
[[gnu::format(printf, 1, 2)]] inline void printl(const char*, ...) {}
[[gnu::format(printf, 2, 3)]] inline bool warning(bool condition, const char*, ...) {
    return condition;
}
[[gnu::format(printf, 2, 3)]] inline bool error(bool condition, const char*, ...) {
    return condition;
}

}  // namespace tamsolen::log
