#include "state/state_json.h"

// cereal's JSON archive makes RapidJSON's checks of every value access throw; included after a
// RapidJSON header, it would leave them as assertions, which release builds drop.
// clang-format off
#include <cereal/archives/json.hpp>
#include <cereal/cereal.hpp>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
// clang-format on

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/error.h"
#include "profiles/profile_info_protocol.h"

// Every versioned record names its own version (`Record::version`); the archive reads it from there.
namespace cereal::detail {
template <tamsolen::versioned_record T>
struct Version<T, version_binding_tag> {
    static constexpr std::uint32_t version = T::version.number;
};
}  // namespace cereal::detail

namespace tamsolen {

namespace {

constexpr const char* not_written_message = "The state could not be written to its stream";
constexpr const char* not_read_message = "The state could not be read from its stream";
constexpr const char* not_json_message = "The state is not valid JSON: %s (at byte %zu)";
constexpr const char* too_deep_message = "The state is nested deeper than %zu levels";
constexpr const char* text_too_long_message = "The stream space text '%s' is longer than %zu characters";

constexpr const char* number_too_large_message =
    "The state holds a number too large to read: %.40s (at byte %zu)";

// Where the number text of the original document at [original_begin, original_end) stands in the
// text given to the JSON reader.
struct Replacement {
    std::size_t begin, end;
    std::size_t original_begin, original_end;
};

// A document with its numbers written afresh, and the byte offsets of its text mapped back.
class PlainNumbers {
  public:
    // The JSON library's full-precision conversion misbehaves on some legal numbers (a zero with a
    // large exponent, "0e39", runs into undefined behaviour and may come out huge), so every number
    // with a fraction or an exponent is converted here, correctly rounded, and handed on in its
    // shortest exact form, which that conversion takes safely; so is an integer too long for 64
    // bits, which the reader would make a double. A number beyond the range of a double is refused;
    // one too small for it is a zero of its sign. Other integers, strings, NaN and the infinities
    // go through as they are. Text that is not JSON is left to the reader to refuse.
    explicit PlainNumbers(const std::string& text) {
        text_.reserve(text.size());
        std::size_t at = 0;
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                const std::size_t end = string_end(text, at);
                text_.append(text, at, end - at);
                at = end;
            } else if (c == '-' || is_digit(c)) {
                const std::size_t end = number_end(text, at);
                if (end == at) {
                    text_ += c;
                    ++at;
                    continue;
                }
                replace(text, at, end);
                at = end;
            } else {
                text_ += c;
                ++at;
            }
        }
    }

    const std::string& text() const { return text_; }

    // The offset in the original document of `offset` in text().
    std::size_t original_offset(std::size_t offset) const {
        const auto after = std::upper_bound(replacements_.begin(), replacements_.end(), offset,
                                            [](std::size_t o, const Replacement& r) { return o < r.begin; });
        if (after == replacements_.begin()) return offset;
        const Replacement& r = *std::prev(after);
        return offset < r.end ? r.original_begin : offset - r.end + r.original_end;
    }

  private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Past the closing quote of the string opening at `at`, or the end of a text cut short.
    static std::size_t string_end(const std::string& text, std::size_t at) {
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] == '\\') {
                ++i;
            } else if (text[i] == '"') {
                return i + 1;
            }
        }
        return text.size();
    }

    // Past the longest number of the JSON grammar starting at `at`; `at` itself when there is none.
    // A fraction or exponent without digits is not taken: the reader refuses it where it stands.
    static std::size_t number_end(const std::string& text, std::size_t at) {
        const auto digit_at = [&](std::size_t i) { return i < text.size() && is_digit(text[i]); };
        std::size_t i = at;
        if (text[i] == '-') ++i;
        if (!digit_at(i)) return at;
        if (text[i] == '0') {
            ++i;
        } else {
            while (digit_at(i)) ++i;
        }
        if (i < text.size() && text[i] == '.' && digit_at(i + 1)) {
            i += 2;
            while (digit_at(i)) ++i;
        }
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            std::size_t e = i + 1;
            if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
            if (digit_at(e)) {
                while (digit_at(e)) ++e;
                i = e;
            }
        }
        return i;
    }

    // Whether the reader takes the integer text as a 64-bit integer; a longer one it makes a double.
    static bool fits_an_integer(std::string_view number) {
        const char* first = number.data();
        const char* last = number.data() + number.size();
        if (number.front() == '-') {
            std::int64_t value = 0;
            const auto result = std::from_chars(first, last, value);
            return result.ec == std::errc() && result.ptr == last;
        }
        std::uint64_t value = 0;
        const auto result = std::from_chars(first, last, value);
        return result.ec == std::errc() && result.ptr == last;
    }

    // Whether the number text, not zero, lies below 1 in magnitude: the position of its first
    // significant digit plus its exponent, which may be far too long for an integer.
    static bool below_one(std::string_view number) {
        const std::size_t exponent_at = number.find_first_of("eE");
        const std::string_view digits = number.substr(0, exponent_at);
        const std::size_t point = std::min(digits.find('.'), digits.size());
        const std::size_t first = digits.find_first_of("123456789");
        if (first == std::string_view::npos) return true;
        long long magnitude = first < point ? static_cast<long long>(point - first) - 1
                                            : -static_cast<long long>(first - point);
        if (exponent_at != std::string_view::npos) {
            std::string_view exponent = number.substr(exponent_at + 1);
            const bool negative = !exponent.empty() && exponent.front() == '-';
            if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
                exponent.remove_prefix(1);
            long long value = 0;
            for (const char c : exponent) value = std::min(value * 10 + (c - '0'), 1'000'000'000LL);
            magnitude += negative ? -value : value;
        }
        return magnitude < 0;
    }

    void replace(const std::string& text, std::size_t begin, std::size_t end) {
        const std::string_view number(text.data() + begin, end - begin);
        if (number.find_first_of(".eE") == std::string_view::npos && fits_an_integer(number)) {
            text_.append(number);
            return;
        }
        double value = 0;
        const auto [parsed, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc::result_out_of_range) {
            if (!below_one(number))
                throw std::runtime_error(
                    error_string(number_too_large_message, std::string(number).c_str(), begin));
            value = number.front() == '-' ? -0.0 : 0.0;
        } else if (error != std::errc() || parsed != number.data() + number.size()) {
            text_.append(number);
            return;
        }
        // The shortest text that reads back to the same double, kept a fraction so that the reader
        // still takes it as one.
        char buffer[64];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string_view shortest(buffer, static_cast<std::size_t>(written.ptr - buffer));
        const std::size_t replaced_at = text_.size();
        text_.append(shortest);
        if (shortest.find_first_of(".e") == std::string_view::npos) text_ += ".0";
        replacements_.push_back({replaced_at, text_.size(), begin, end});
    }

    std::string text_;
    std::vector<Replacement> replacements_;
};

// Checks that the text is one well-formed JSON value nested no deeper than a preset can be. The
// reader runs iteratively, so depth costs it no stack.
class DocumentCheck : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentCheck> {
  public:
    bool StartObject() { return enter(); }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool StartArray() { return enter(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }

    // The archive reads the document with the same flags.
    static void run(const PlainNumbers& document) {
        constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag |
                                   rapidjson::kParseNanAndInfFlag;
        DocumentCheck check;
        rapidjson::StringStream stream(document.text().c_str());
        rapidjson::Reader reader;
        const rapidjson::ParseResult result = reader.Parse<flags>(stream, check);
        if (check.too_deep_) throw std::runtime_error(error_string(too_deep_message, state_json::max_depth));
        if (result.IsError())
            throw std::runtime_error(error_string(not_json_message,
                                                  rapidjson::GetParseError_En(result.Code()),
                                                  document.original_offset(result.Offset())));
    }

  private:
    bool enter() {
        too_deep_ = ++depth_ > state_json::max_depth;
        return !too_deep_;
    }
    bool leave() {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace

// The archive finds these by argument-dependent lookup. A function with a version argument makes
// its record carry "cereal_class_version"; the others are written bare.

using cereal::make_nvp;

template <class Archive>
std::string save_minimal(const Archive&, const StreamSpaceText& text) {
    return text.str();
}

// The kernels read the text from a fixed slot; a text that does not fit would name another space.
template <class Archive>
void load_minimal(const Archive&, StreamSpaceText& text, const std::string& value) {
    if (!text.assign(value))
        throw std::runtime_error(
            error_string(text_too_long_message, value.c_str(), StreamSpaceText::capacity));
}

template <class Archive>
void serialize(Archive& ar, State::Limits& limits) {
    ar(make_nvp("value", limits.value), make_nvp("min", limits.min), make_nvp("max", limits.max));
}

template <class Archive, class Range>
void serialize_range(Archive& ar, Range& range) {
    ar(make_nvp("value", range.value), make_nvp("min", range.min), make_nvp("max", range.max));
}

template <class Archive>
void serialize(Archive& ar, State::Cut& cut, std::uint32_t) {
    serialize_range(ar, cut);
}

template <class Archive>
void serialize(Archive& ar, State::Segment& segment, std::uint32_t) {
    serialize_range(ar, segment);
}

template <class Archive>
void serialize(Archive& ar, State::Threshold& threshold) {
    ar(make_nvp("upper_value", threshold.value), make_nvp("min", threshold.min),
       make_nvp("max", threshold.max));
}

template <class Archive>
void serialize(Archive& ar, State::Clipping& clipping) {
    ar(make_nvp("low", clipping.low), make_nvp("high", clipping.high));
}

template <class Archive>
void serialize(Archive& ar, State::MaskView& mask_view) {
    ar(make_nvp("mode", mask_view.mode), make_nvp("level", mask_view.level));
}

template <class Archive>
void serialize(Archive& ar, State::TimeCurve& curve, std::uint32_t) {
    ar(make_nvp("impact", curve.impact));
}

template <class Archive>
void serialize(Archive& ar, State::Position::Coord& coord) {
    ar(coord.x, coord.y);
}

template <class Archive>
void serialize(Archive& ar, State::Position& position) {
    ar(make_nvp("coord", position.coord), make_nvp("in_progress", position.in_progress));
}

// The hashes of the three paths are written for the LUT generator's cache and never read back.
template <class Archive>
void save(Archive& ar, const State::CLutFile& file) {
    using network::ProfileInfoProtocol;
    ar(make_nvp("id", file.id), make_nvp("is_exist", file.is_exist), make_nvp("normalize", file.normalize),
       make_nvp("id_hash", file.id_hash), make_nvp("local_path", file.local_path),
       make_nvp("cache_dir_path", file.cache_dir_path), make_nvp("storage_dir_path", file.storage_dir_path),
       make_nvp("path_hash", ProfileInfoProtocol::get_hash(file.local_path)),
       make_nvp("cache_dir_hash", ProfileInfoProtocol::get_hash(file.cache_dir_path)),
       make_nvp("storage_dir_hash", ProfileInfoProtocol::get_hash(file.storage_dir_path)));
}

// A preset chooses a profile, nothing more: which file is opened and where a cache is written come
// from the user's stores and folders once the state is resolved again, never from the document.
template <class Archive>
void load(Archive& ar, State::CLutFile& file) {
    State::CLutFile stored;
    ar(make_nvp("id", stored.id), make_nvp("is_exist", stored.is_exist),
       make_nvp("normalize", stored.normalize), make_nvp("id_hash", stored.id_hash),
       make_nvp("local_path", stored.local_path), make_nvp("cache_dir_path", stored.cache_dir_path),
       make_nvp("storage_dir_path", stored.storage_dir_path));
    file.id = stored.id;
    file.normalize = stored.normalize;
    file.drop_file();
    file.cache_dir_path.clear();
    file.storage_dir_path.clear();
}

template <class Archive>
void serialize(Archive& ar, State::Camera::Exposure& exposure, std::uint32_t) {
    ar(make_nvp("enabled", exposure.enabled), make_nvp("compensation", exposure.compensation),
       make_nvp("min", exposure.min), make_nvp("max", exposure.max), make_nvp("delim", exposure.delim));
}

template <class Archive>
void serialize(Archive& ar, State::Camera& camera, std::uint32_t) {
    ar(make_nvp("enabled", camera.enabled), make_nvp("profile", camera.profile),
       make_nvp("exposure", camera.exposure));
}

template <class Archive>
void serialize(Archive& ar, State::WhiteBalance& wb, std::uint32_t) {
    ar(make_nvp("temperature", wb.temperature), make_nvp("tint", wb.tint));
}

template <class Archive>
void serialize(Archive& ar, State::CAReduction& reduction, std::uint32_t) {
    ar(make_nvp("enabled", reduction.enabled), make_nvp("basic_size", reduction.basic_size),
       make_nvp("amount", reduction.amount), make_nvp("details", reduction.details));
}

template <class Archive>
void serialize(Archive& ar, State::Input& input, std::uint32_t version) {
    ar(make_nvp("enabled", input.enabled), make_nvp("space.type", input.space.type),
       make_nvp("space.id", input.space.id), make_nvp("space.name", input.space.name),
       make_nvp("space.expandable", input.space.expandable),
       make_nvp("space.transform_func.is_identity", input.space.transform_func.is_identity),
       make_nvp("space.transform_lut.is_identity", input.space.transform_lut.is_identity),
       make_nvp("camera", input.camera), make_nvp("ca_reduction", input.ca_reduction));
    if (version >= 2) ar(make_nvp("wb", input.wb));
    if (version >= 3) ar(make_nvp("precision_half", input.precision_half));
    if (version >= 4) ar(make_nvp("space_active", input.space_active));
}

template <class Archive>
void serialize(Archive& ar, State::FilmProfile& film, std::uint32_t version) {
    ar(make_nvp("enabled", film.enabled), make_nvp("iso_index", film.iso_index),
       make_nvp("compression_impact", film.compression_impact),
       make_nvp("compression_enabled", film.compression_enabled), make_nvp("profile", film.profile));
    if (version >= 2) ar(make_nvp("compensate_paper", film.compensate_paper));
}

template <class Archive>
void serialize(Archive& ar, State::FilmCompression& compression, std::uint32_t) {
    ar(make_nvp("enabled", compression.enabled), make_nvp("impact", compression.impact),
       make_nvp("white_point", compression.white_point), make_nvp("range", compression.range),
       make_nvp("color_density", compression.color_density));
}

template <class Archive>
void serialize(Archive& ar, State::Expand& expand, std::uint32_t) {
    ar(make_nvp("enabled", expand.enabled), make_nvp("auto_enabled", expand.auto_enabled),
       make_nvp("blacks", expand.blacks), make_nvp("whites", expand.whites),
       make_nvp("value.mode", expand.value.mode), make_nvp("value.impact", expand.value.impact),
       make_nvp("clipping", expand.clipping));
}

template <class Archive>
void serialize(Archive& ar, State::ColorHead::Blending& blending, std::uint32_t) {
    ar(make_nvp("mode", blending.mode), make_nvp("opacity", blending.opacity));
}

template <class Archive>
void serialize(Archive& ar, State::ColorHead& head, std::uint32_t) {
    ar(make_nvp("enabled", head.enabled), make_nvp("yellow", head.yellow), make_nvp("magenta", head.magenta),
       make_nvp("cyan", head.cyan), make_nvp("preserve_exposure", head.preserve_exposure),
       make_nvp("blending", head.blending), make_nvp("preserve_density", head.preserve_density),
       make_nvp("colors_gang", head.colors_gang));
}

template <class Archive>
void serialize(Archive& ar, State::SplitToning& toning, std::uint32_t) {
    ar(make_nvp("enabled", toning.enabled), make_nvp("shadows", toning.shadows),
       make_nvp("midtones", toning.midtones), make_nvp("highlights", toning.highlights));
}

template <class Archive>
void serialize(Archive& ar, State::Print& print, std::uint32_t version) {
    ar(make_nvp("enabled", print.enabled), make_nvp("print_density", print.print_density),
       make_nvp("exposure", print.exposure), make_nvp("tonal_contrast", print.tonal_contrast),
       make_nvp("color_density", print.color_density), make_nvp("saturation", print.saturation),
       make_nvp("print_film_emulation", print.print_film_emulation),
       make_nvp("print_model", print.print_model), make_nvp("color_head", print.color_head));
    if (version >= 2) ar(make_nvp("cineon_print_space", print.cineon_print_space));
    if (version >= 3) ar(make_nvp("print_media", print.print_media));
    if (version >= 4) ar(make_nvp("toning", print.toning));
}

template <class Archive>
void serialize(Archive& ar, State::Grain::CanvasSize& size) {
    ar(make_nvp("width", size.width), make_nvp("height", size.height));
}

template <class Archive>
void serialize(Archive& ar, State::Grain& grain, std::uint32_t version) {
    ar(make_nvp("enabled", grain.enabled), make_nvp("canvas_size", grain.canvas_size),
       make_nvp("scale", grain.scale), make_nvp("amount", grain.amount), make_nvp("shadows", grain.shadows),
       make_nvp("midtones", grain.midtones), make_nvp("highlights", grain.highlights),
       make_nvp("color", grain.color), make_nvp("cluster_size", grain.cluster_size),
       make_nvp("rotation", grain.rotation), make_nvp("is_colored", grain.is_colored),
       make_nvp("is_clustered", grain.is_clustered));
    if (version >= 2)
        ar(make_nvp("resolution_factor", grain.resolution_factor),
           make_nvp("resolution_type", grain.resolution_type));
    if (version >= 3) {
        // The grain type goes into the document as an unsigned number.
        if constexpr (Archive::is_saving::value) {
            ar(make_nvp("type", static_cast<std::uint32_t>(grain.type)));
        } else {
            std::uint32_t type = 0;
            ar(make_nvp("type", type));
            grain.type = static_cast<std::int32_t>(type);
        }
    }
}

template <class Archive>
void serialize(Archive& ar, State::Halation::Exposure& exposure) {
    ar(make_nvp("threshold", exposure.threshold), make_nvp("low", exposure.low),
       make_nvp("high", exposure.high));
}

template <class Archive>
void serialize(Archive& ar, State::Halation& halation, std::uint32_t version) {
    ar(make_nvp("enabled", halation.enabled), make_nvp("basic_size", halation.basic_size),
       make_nvp("mask_view", halation.mask_view), make_nvp("exposure", halation.exposure),
       make_nvp("local_diffusion", halation.local_diffusion), make_nvp("hue", halation.hue),
       make_nvp("power", halation.power), make_nvp("blue_compensation", halation.blue_compensation),
       make_nvp("global_diffusion", halation.global_diffusion), make_nvp("opacity", halation.opacity));
    if (version >= 2) ar(make_nvp("smoothness", halation.smoothness));
}

template <class Archive>
void serialize(Archive& ar, State::Bloom::EdgesMask& mask) {
    ar(make_nvp("edge_radius", mask.edge_radius), make_nvp("edge_width", mask.edge_width),
       make_nvp("edge_strength", mask.edge_strength), make_nvp("details_radius", mask.details_radius));
}

template <class Archive>
void serialize(Archive& ar, State::Bloom::InverseMask& mask) {
    ar(make_nvp("edge_radius", mask.edge_radius));
}

template <class Archive>
void serialize(Archive& ar, State::Bloom::Emitter& emitter) {
    ar(make_nvp("thresholds", emitter.thresholds), make_nvp("diffusion_amount", emitter.diffusion_amount),
       make_nvp("brightness_amplify", emitter.brightness_amplify),
       make_nvp("inverse_mask", emitter.inverse_mask));
}

template <class Archive>
void serialize(Archive& ar, State::Bloom& bloom, std::uint32_t) {
    ar(make_nvp("enabled", bloom.enabled), make_nvp("mask_view", bloom.mask_view),
       make_nvp("basic_size", bloom.basic_size), make_nvp("lights_mask_level", bloom.lights_mask_level),
       make_nvp("edges_mask", bloom.edges_mask), make_nvp("bloom", bloom.bloom),
       make_nvp("falloff", bloom.falloff), make_nvp("saturation", bloom.saturation),
       make_nvp("impact", bloom.impact));
}

// The two gradient values go in unnamed, as "value0" and "value1", and are read back by position.
template <class Archive>
void serialize(Archive& ar, State::Vignette::Gradient& gradient) {
    ar(gradient.size, gradient.feather);
}

template <class Archive>
void serialize(Archive& ar, State::Vignette& vignette, std::uint32_t) {
    ar(make_nvp("enabled", vignette.enabled), make_nvp("mask_view", vignette.mask_view),
       make_nvp("gradient", vignette.gradient), make_nvp("exposure", vignette.exposure),
       make_nvp("position", vignette.position), make_nvp("ratio", vignette.ratio),
       make_nvp("opacity", vignette.opacity));
}

template <class Archive>
void serialize(Archive& ar, State::FilmBreath& breath, std::uint32_t) {
    ar(make_nvp("enabled", breath.enabled), make_nvp("period", breath.period),
       make_nvp("length", breath.length), make_nvp("exposure", breath.exposure),
       make_nvp("contrast", breath.contrast), make_nvp("color", breath.color),
       make_nvp("impact", breath.impact));
}

template <class Archive>
void serialize(Archive& ar, State::GateWeave& weave, std::uint32_t) {
    ar(make_nvp("enabled", weave.enabled), make_nvp("auto_zoom", weave.auto_zoom),
       make_nvp("period", weave.period), make_nvp("length", weave.length), make_nvp("scale", weave.scale),
       make_nvp("translate_x", weave.translate_x), make_nvp("translate_y", weave.translate_y),
       make_nvp("angle", weave.angle), make_nvp("translate_curve_x", weave.translate_curve_x),
       make_nvp("translate_curve_y", weave.translate_curve_y), make_nvp("rotate", weave.rotate),
       make_nvp("impact", weave.impact));
}

template <class Archive>
void serialize(Archive& ar, State::FalseColors& colors, std::uint32_t version) {
    ar(make_nvp("enabled", colors.enabled));
    if (version >= 2) ar(make_nvp("scale_enabled", colors.scale_enabled));
}

template <class Archive>
void serialize(Archive& ar, State::ClippingColors& colors, std::uint32_t) {
    ar(make_nvp("enabled", colors.enabled));
}

template <class Archive>
void serialize(Archive& ar, State::Output& output, std::uint32_t version) {
    ar(make_nvp("false_colors", output.false_colors), make_nvp("opacity", output.opacity));
    if (version >= 2) ar(make_nvp("space_active", output.space_active));
    if (version >= 3) ar(make_nvp("clipping_colors", output.clipping_colors));
}

template <class Archive>
void serialize(Archive& ar, State::Export& options, std::uint32_t) {
    ar(make_nvp("options.resolution", options.options.resolution),
       make_nvp("enabled.grain", options.enabled.grain), make_nvp("enabled.bloom", options.enabled.bloom),
       make_nvp("enabled.halation", options.enabled.halation),
       make_nvp("enabled.vignette", options.enabled.vignette),
       make_nvp("enabled.auto_expand", options.enabled.auto_expand),
       make_nvp("enabled.film_breath", options.enabled.film_breath),
       make_nvp("enabled.gate_weave", options.enabled.gate_weave),
       make_nvp("enabled.camera_profile", options.enabled.camera_profile));
}

template <class Archive>
void serialize(Archive& ar, State& state, std::uint32_t version) {
    ar(make_nvp("enabled", state.enabled), make_nvp("input", state.input), make_nvp("film", state.film),
       make_nvp("expand", state.expand), make_nvp("print_options", state.print),
       make_nvp("grain_options", state.grain), make_nvp("bloom_options", state.bloom),
       make_nvp("halation_options", state.halation), make_nvp("vignette_options", state.vignette),
       make_nvp("film_breath", state.film_breath), make_nvp("gate_weave", state.gate_weave),
       make_nvp("output", state.output), make_nvp("export_options", state.export_options));
    if (version >= 2) ar(make_nvp("film_compression", state.film_compression));
}

namespace state_json {

Error write(std::ostream& out, const State& state) {
    try {
        {
            // The default options: pretty printing, four spaces, numbers in their shortest exact form.
            cereal::JSONOutputArchive archive(out);
            archive(make_nvp(root_key, state));
        }  // closing the archive closes the root object
        out.flush();
        if (!out) return Error(CommonError::exception, error_string(not_written_message));
        return Error::ok();
    } catch (...) {
        return current_exception_error();
    }
}

Error read(std::istream& in, State& state) {
    try {
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) return Error(CommonError::exception, error_string(not_read_message));
        const PlainNumbers document(text);
        DocumentCheck::run(document);

        // Read into a copy, so that a document that fails part way changes nothing.
        State restored = state;
        {
            std::istringstream stream(document.text());
            cereal::JSONInputArchive archive(stream);
            archive(make_nvp(root_key, restored));
        }
        // Assignment would make the hashes again from the identifiers; they are taken as read.
        state.assign_with_hashes(restored);
        return Error::ok();
    } catch (...) {
        return current_exception_error();
    }
}

}  // namespace state_json

}  // namespace tamsolen
