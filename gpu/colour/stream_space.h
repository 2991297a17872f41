#pragma once

// The description of a stream colour space. The record is handed whole, as bytes, to the compute
// kernels, so its layout is an argument format: every field sits at a fixed offset, all padding is
// explicit and zeroed, and the record holds nothing but plain values (no owning pointers), so a
// byte copy is a complete copy.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Kinds of stream colour space, as the kernels read them.
enum TSLN_StreamSpace_Type : std::int32_t {
    TSLN_TransformSpace = 0,  // given by its transform function and LUT
    TSLN_CameraInput = 30,    // camera input: the camera profile LUT is the transform
};

// Which way a stream transform converts, as the kernels read it.
enum TSLN_TransformDirection : std::int32_t {
    TSLN_ToStream = 0,     // working space to stream space
    TSLN_FromStream = 1,   // stream space to working space
    TSLN_NoTransform = 2,  // neither: the picture stays as it is
};

namespace tamsolen {

namespace lut {

// The single entry (four zero floats) that a LUT reference points at when it has no table.
inline constexpr float identity_entry[4]{};

// A reference to a built-in LUT table: size^3 entries of `channels` floats at `data`.
struct params {
    bool enabled = false;
    std::uint8_t padding0[3]{};
    std::uint32_t size = 1;
    std::uint32_t channels = 4;
    std::uint8_t padding1[4]{};
    const float* data = identity_entry;

    friend bool operator==(const params&, const params&) = default;
};

static_assert(sizeof(params) == 24);
static_assert(offsetof(params, size) == 4);
static_assert(offsetof(params, channels) == 8);
static_assert(offsetof(params, data) == 16);

}  // namespace lut

// The LUT reference of a space without a LUT: one identity entry, not enabled.
inline const lut::params& stream_space_transform_lut_identity() {
    static constexpr lut::params identity{};
    return identity;
}

// A short text held in place (the record must stay plain bytes): up to 23 characters and a
// terminating zero. Text that does not fit is refused, never cut, so an identifier can never
// turn into another one.
struct StreamSpaceText {
    static constexpr std::size_t capacity = 23;

    char characters[capacity + 1]{};

    constexpr StreamSpaceText() = default;
    // For built-in texts; a text longer than the capacity is a programming error.
    explicit consteval StreamSpaceText(const char* text) {
        const std::string_view view(text);
        if (view.size() > capacity) throw "stream space text longer than its slot";
        std::copy(view.begin(), view.end(), characters);
    }

    // Replaces the text; false, and nothing changes, when it does not fit.
    bool assign(std::string_view text) {
        if (text.size() > capacity) return false;
        std::fill(std::begin(characters), std::end(characters), '\0');
        std::copy(text.begin(), text.end(), characters);
        return true;
    }

    std::string_view view() const {
        const char* end = std::find(std::begin(characters), std::end(characters), '\0');
        return std::string_view(characters, static_cast<std::size_t>(end - characters));
    }
    std::string str() const { return std::string(view()); }

    friend bool operator==(const StreamSpaceText& a, const StreamSpaceText& b) {
        return a.view() == b.view();
    }
    friend bool operator==(const StreamSpaceText& a, std::string_view b) { return a.view() == b; }
};

struct alignas(16) _TSLN_StreamSpace_ {
    // A 4 x 4 float matrix, column-major, as the kernels read it.
    struct Matrix {
        float elements[16]{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

        float& operator()(std::size_t row, std::size_t column) { return elements[column * 4 + row]; }
        float operator()(std::size_t row, std::size_t column) const { return elements[column * 4 + row]; }

        friend bool operator==(const Matrix&, const Matrix&) = default;
    };

    // Transfer-curve parameters; the kernels give the floats their meaning.
    struct Gamma {
        std::uint32_t enabled = 0;
        float values[6]{};

        friend bool operator==(const Gamma&, const Gamma&) = default;
    };

    struct Curve {
        std::uint32_t enabled = 0;
        float values[10]{};

        friend bool operator==(const Curve&, const Curve&) = default;
    };

    struct TransformFunction {
        bool is_identity = true;
        std::uint8_t padding0[15]{};
        // The matrices keep the places the kernels expect; the host words before each one and the
        // reserve after it are unused and stay zero.
        std::uint8_t forward_header[48]{};
        Matrix forward_matrix{};
        std::uint8_t forward_reserved[16]{};
        std::uint8_t inverse_header[48]{};
        Matrix inverse_matrix{};
        std::uint8_t inverse_reserved[16]{};
        Gamma gamma{};
        Curve curve{};

        friend bool operator==(const TransformFunction&, const TransformFunction&) = default;
    };

    struct TransformLut {
        bool is_identity = true;
        std::uint8_t padding0[7]{};
        lut::params forward{};  // used towards the stream space
        lut::params inverse{};  // used from the stream space

        friend bool operator==(const TransformLut&, const TransformLut&) = default;
    };

    TSLN_StreamSpace_Type type = TSLN_TransformSpace;
    bool expandable = false;
    std::uint8_t padding0[11]{};
    TransformFunction transform_func{};
    std::uint8_t padding1[8]{};
    TransformLut transform_lut{};
    StreamSpaceText id{"rec_709_g22"};  // host only
    StreamSpaceText name{"Rec.709"};    // host only
    std::uint8_t padding2[8]{};

    friend bool operator==(const _TSLN_StreamSpace_&, const _TSLN_StreamSpace_&) = default;
};

// The layout the kernels read.
static_assert(std::is_standard_layout_v<_TSLN_StreamSpace_>);
static_assert(std::is_trivially_copyable_v<_TSLN_StreamSpace_>);
static_assert(sizeof(_TSLN_StreamSpace_) == 480);
static_assert(alignof(_TSLN_StreamSpace_) == 16);
static_assert(offsetof(_TSLN_StreamSpace_, type) == 0);
static_assert(offsetof(_TSLN_StreamSpace_, expandable) == 4);
static_assert(offsetof(_TSLN_StreamSpace_, transform_func) == 16);
static_assert(offsetof(_TSLN_StreamSpace_, transform_func) +
                  offsetof(_TSLN_StreamSpace_::TransformFunction, forward_matrix) ==
              80);
static_assert(offsetof(_TSLN_StreamSpace_, transform_func) +
                  offsetof(_TSLN_StreamSpace_::TransformFunction, forward_reserved) ==
              144);
static_assert(offsetof(_TSLN_StreamSpace_, transform_func) +
                  offsetof(_TSLN_StreamSpace_::TransformFunction, inverse_matrix) ==
              208);
static_assert(offsetof(_TSLN_StreamSpace_, transform_func) +
                  offsetof(_TSLN_StreamSpace_::TransformFunction, gamma) ==
              288);
static_assert(offsetof(_TSLN_StreamSpace_, transform_func) +
                  offsetof(_TSLN_StreamSpace_::TransformFunction, curve) ==
              316);
static_assert(sizeof(_TSLN_StreamSpace_::Matrix) == 64);
static_assert(sizeof(_TSLN_StreamSpace_::Gamma) == 28);
static_assert(sizeof(_TSLN_StreamSpace_::Curve) == 44);
static_assert(offsetof(_TSLN_StreamSpace_, transform_lut) == 368);
static_assert(offsetof(_TSLN_StreamSpace_, transform_lut) +
                  offsetof(_TSLN_StreamSpace_::TransformLut, forward) ==
              376);
static_assert(offsetof(_TSLN_StreamSpace_, transform_lut) +
                  offsetof(_TSLN_StreamSpace_::TransformLut, inverse) ==
              400);
static_assert(offsetof(_TSLN_StreamSpace_, id) == 424);
static_assert(offsetof(_TSLN_StreamSpace_, name) == 448);
static_assert(sizeof(StreamSpaceText) == 24);

}  // namespace tamsolen
