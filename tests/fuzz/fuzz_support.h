#pragma once

// What the fuzzing harnesses share: a scratch folder of the process for the files a parser reads,
// and the seeds a harness makes by code.
//
// Every harness is a libFuzzer program. Run with TAMSOLEN_FUZZ_WRITE_SEEDS set to a folder, it only
// writes its generated seeds there (one file each) and exits; scripts/fuzz does so before fuzzing
// from that folder, into which it has also copied the harness's seed files from tests/fuzz/seeds/.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsolen::fuzz {

using Bytes = std::vector<std::uint8_t>;
using Seeds = std::vector<std::pair<std::string, Bytes>>;

inline Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline void write_file(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline void write_file(const std::string& path, const Bytes& bytes) {
    write_file(path, bytes.data(), bytes.size());
}

// A folder of this process, made on first use and removed at exit: TAMSOLEN_FUZZ_SCRATCH when set,
// else a fresh folder in memory (/dev/shm) or in the temporary folder. Files there are rewritten for
// every input, so a file system in memory keeps the runs fast.
inline const std::string& scratch() {
    // Never destroyed: the removal at exit runs after the destructors of statics made later.
    static const std::string& folder = *new std::string([] {
        std::string path;
        if (const char* given = std::getenv("TAMSOLEN_FUZZ_SCRATCH"); given && *given) {
            path = given;
            std::filesystem::create_directories(path);
        } else {
            const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
            std::string pattern = (base / "tamsolen-fuzz-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            path = pattern;
        }
        return path;
    }());
    static const bool removed_at_exit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch(), ignored);
        });
        return true;
    }();
    (void)removed_at_exit;
    return folder;
}

// Writes the seeds and ends the process when the runner asks for them; otherwise does nothing.
inline void write_seeds_if_asked(const std::function<Seeds()>& make) {
    const char* folder = std::getenv("TAMSOLEN_FUZZ_WRITE_SEEDS");
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : make()) write_file((std::filesystem::path(folder) / name).string(), bytes);
    std::exit(0);
}

// A harness found the parser contradicting itself: report and abort, which libFuzzer takes as a
// finding and keeps the input of.
[[noreturn]] inline void contradiction(const char* what) {
    std::fprintf(stderr, "==fuzz== %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace tamsolen::fuzz
