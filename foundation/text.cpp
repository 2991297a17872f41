#include "foundation/text.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace tamsolen {

namespace {

constexpr std::string_view blank_characters = " \t\r\v\n";

std::mutex& random_mutex() {
    static std::mutex mutex;
    return mutex;
}

bool& random_seeded() {
    static bool seeded = false;
    return seeded;
}

}  // namespace

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(blank_characters);
    if (first == std::string_view::npos) return text.substr(text.size());
    const auto last = text.find_last_not_of(blank_characters);
    return text.substr(first, last - first + 1);
}

bool has_prefix(const std::string& text, const std::string& prefix) {
    return text.starts_with(prefix);
}

void seed_random(unsigned int seed) {
    std::lock_guard lock(random_mutex());
    std::srand(seed);
    random_seeded() = true;
}

int random(int min, int max) {
    // Computed in 64 bits: max - min + 1 overflows int for wide ranges and is 0 for [INT_MIN, INT_MAX].
    const std::int64_t range = static_cast<std::int64_t>(max) - min + 1;
    if (range <= 0) return min;
    int draw;
    {
        std::lock_guard lock(random_mutex());
        if (!random_seeded()) {
            std::srand(static_cast<unsigned int>(std::time(nullptr)));
            random_seeded() = true;
        }
        draw = std::rand();
    }
    return static_cast<int>(min + draw % range);
}

}  // namespace tamsolen
