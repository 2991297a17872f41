#pragma once

#include <string>
#include <string_view>

namespace tamsolen {

// The view without the leading and trailing characters of " \t\r\v\n"; nothing is copied.
std::string_view trim(std::string_view text);

// True when text begins with the whole prefix; an empty prefix always matches.
bool has_prefix(const std::string& text, const std::string& prefix);

// A value in [min, max] from the process-wide generator, seeded from the clock on first use.
// An empty range (max < min) gives min.
int random(int min, int max);

// Seeds the generator that random() draws from, so that a test gets a known sequence.
void seed_random(unsigned int seed);

}  // namespace tamsolen
