/*
 * Turns the text of a 3D Cube table into four floats per entry, one line at a time. Blank lines,
 * comments and titles are skipped; any other line is judged by its first word, which is either a
 * known keyword or the first of three numbers. The helpers pass views into the current line
 * instead of copies and report a bad number by returning false, which the callers turn into an
 * Error that names the line. Rows are checked against the declared size after the last line, so
 * they may also come before the size line.
 */
#include "gpu/lut/cube.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "foundation/error.h"

namespace tamsolen {

namespace {

constexpr const char* k1DNotSupported = "1D Cube format is not supported";
constexpr const char* k2DNotSupported = "2D Cube format is not supported";
// The conversions are printf style, so the arguments at each call must keep this order and these
// types: int for %i, size_t for %zu.
constexpr const char* kBadSize = "3D lut size is not correct at line: %i";
constexpr const char* kBadDomainMin = "3D lut domain min is not correct at line: %i";
constexpr const char* kBadDomainMax = "3D lut domain max is not correct at line: %i";
constexpr const char* kBadEntry = "3D lut data [%s] is not correct at line: %i";
constexpr const char* kWrongCount = "3D lut has %zu entries, size %zu needs %zu";
// Reserved up front at most; a table that declares more grows as its rows arrive.
constexpr size_t kMaxReservedFloats = size_t(1) << 22;

// White space of the C locale, whatever the process locale says.
bool is_space(char c) {
    // The '\r' matters for files with CRLF line ends: getline leaves it at the end of the text,
    // and trim then drops it.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> words_of(std::string_view s) {
    std::vector<std::string_view> words;
    while (!s.empty()) {
        while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
        size_t n = 0;
        while (n < s.size() && !is_space(s[n])) ++n;
        // The count is 0 when only white space was left, so no empty word is ever stored.
        if (n > 0) words.push_back(s.substr(0, n));
        s.remove_prefix(n);
    }
    return words;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

// One leading "+" is part of a number's text, as in C's own reading; from_chars takes only "-".
std::string_view unsigned_text(std::string_view word) {
    // "+0.5" becomes "0.5". "+-1" and a lone "+" keep their sign and are then rejected by
    // from_chars, which would otherwise read "+-1" as -1.
    if (word.size() > 1 && word.front() == '+' && word[1] != '+' && word[1] != '-') word.remove_prefix(1);
    return word;
}

// The whole word as a finite number; from_chars ignores the locale, so "0,5" is no number.
bool read_float(std::string_view word, float& value) {
    word = unsigned_text(word);
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // The end check rejects "0.5x", where parsing stops early, and isfinite rejects "inf" and
    // "nan", which from_chars accepts. `value` is untouched on failure.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool read_size(std::string_view word, size_t& value) {
    word = unsigned_text(word);
    size_t v = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size()) return false;
    value = v;
    return true;
}

[[noreturn]] void fail(CommonError code, const std::string& message) {
    throw Error(code, message);
}

void read_domain(const std::vector<std::string_view>& words, std::array<float, 3>& domain,
                 const char* message, int line) {
    // The keyword counts as a word, so three numbers make four. The numbers are stored one by one:
    // when the third is bad, the first two have already replaced the old values.
    if (words.size() != 4) fail(CommonError::not_valid, error_string(message, line));
    for (size_t i = 0; i < 3; ++i) {
        if (!read_float(words[i + 1], domain[i])) fail(CommonError::not_valid, error_string(message, line));
    }
}

}  // namespace

std::istream& operator>>(std::istream& stream, CubeParser& parser) {
    // The domain is not reset here, so a table without domain lines keeps what the caller preset.
    parser.data.clear();
    std::string text;
    int line = 0;
    while (std::getline(stream, text)) {
        // Skipped lines count too, so the number in a message matches what a text editor shows.
        ++line;
        const std::string_view trimmed = trim(text);
        // Only a leading '#' starts a comment; "0 0 0 # black" has five words and is refused as an
        // entry. A line that passes has at least one word, which words.front() relies on.
        if (trimmed.empty() || trimmed.front() == '#') continue;
        const auto words = words_of(trimmed);
        const std::string keyword = lower(words.front());
        if (keyword == "title") continue;
        if (keyword == "lut_1d_size") fail(CommonError::not_supported, k1DNotSupported);
        if (keyword == "lut_2d_size") fail(CommonError::not_supported, k2DNotSupported);
        if (keyword == "lut_3d_size") {
            size_t size = 0;
            // 0 is taken here and refused at the end, like a table without a size line.
            if (words.size() != 2 || !read_size(words[1], size) ||
                (size != 0 && (size < CubeParser::min_lut_size || size > CubeParser::max_lut_size)))
                fail(CommonError::not_valid, error_string(kBadSize, line));
            parser.lut_size = size;
            // With 4 channels, size 33 reserves 35937 * 4 = 143748 floats. From size 102 on, the
            // product (4244832) exceeds the cap of 4194304.
            parser.data.reserve(std::min(size * size * size * parser.channels, kMaxReservedFloats));
            continue;
        }
        if (keyword == "domain_min") {
            read_domain(words, parser.domain_min, kBadDomainMin, line);
            continue;
        }
        if (keyword == "domain_max") {
            read_domain(words, parser.domain_max, kBadDomainMax, line);
            continue;
        }
        float rgb[3];
        if (words.size() != 3 || !read_float(words[0], rgb[0]) || !read_float(words[1], rgb[1]) ||
            !read_float(words[2], rgb[2])) {
            const std::string quoted(trimmed);
            fail(CommonError::not_valid, error_string(kBadEntry, quoted.c_str(), line));
        }
        // The fourth value is a constant 1, so the count below divides by 4 whatever `channels`
        // says.
        parser.data.insert(parser.data.end(), {rgb[0], rgb[1], rgb[2], 1.0f});
    }
    if (parser.lut_size == 0) fail(CommonError::not_valid, error_string("%s", cube::kNoSize));
    // A size read above is at most 256, so the cube stays within 16777216 and cannot overflow.
    const size_t expected = parser.lut_size * parser.lut_size * parser.lut_size;
    const size_t entries = parser.data.size() / 4;
    if (entries != expected)
        fail(CommonError::not_valid, error_string(kWrongCount, entries, parser.lut_size, expected));
    // Reaching the end of the text is the normal end of a table, not a failed read.
    if (stream.eof()) stream.clear(std::ios::eofbit);
    return stream;
}

}  // namespace tamsolen
