#pragma once

// The colour spaces of the built-in LUT tables and the tables themselves.
//
// The working space is Rec.709 (ITU-R BT.709 primaries, D65 white) encoded with a pure 2.2
// power, mirrored below zero: the "rec_709_g22" stream space, which therefore needs no transform.
// Each built-in stream space has two 65 × 65 × 65 RGBA tables: `forward` maps working-space
// colours to the stream space, `inverse` maps stream colours to the working space. Entry
// (r, g, b), red fastest, then green, then blue, holds the image of the colour (r, g, b) / 64.
// A table is computed when it is first prepared, never while the library loads.

#include <array>
#include <cstdint>

#include "gpu/colour/stream_space.h"

namespace tamsolen::ocio {

inline constexpr uint32_t kTableSize = 65;
inline constexpr uint32_t kTableChannels = 4;
inline constexpr size_t kTableFloats = size_t(kTableSize) * kTableSize * kTableSize * kTableChannels;

// The stream spaces of the tables.
enum class Space {
    cineon_log,           // Cineon printing density log (code values / 1023), Rec.709 primaries
    dvr_wg_intermediate,  // DaVinci Wide Gamut primaries, DaVinci Intermediate log
    dvr_wg_rec709,        // DaVinci Wide Gamut primaries, the BT.709 camera curve
    aces_cct_ap1,         // ACES AP1 primaries (ACES white, Bradford adaptation), ACEScct
};
inline constexpr Space kSpaces[] = {Space::cineon_log, Space::dvr_wg_intermediate, Space::dvr_wg_rec709,
                                    Space::aces_cct_ap1};

using Colour = std::array<double, 3>;

// The exact transforms the tables sample.
Colour to_stream(Space space, const Colour& working);
Colour from_stream(Space space, const Colour& stream);

// The table a LUT reference points at holds its values once this returns (made on the first call,
// once, whatever the threads); other references pass through. Returns the reference's data, or
// null when the reference claims another size or channel count than the table it points at.
const float* prepare(const ::tamsolen::lut::params& reference);

// The references of a space's two tables.
const ::tamsolen::lut::params& forward_params(Space space);
const ::tamsolen::lut::params& inverse_params(Space space);

namespace CineonLog::forward::lut {
extern const ::tamsolen::lut::params params;
}
namespace CineonLog::inverse::lut {
extern const ::tamsolen::lut::params params;
}
namespace DVRWGIntermediate::forward::lut {
extern const ::tamsolen::lut::params params;
}
namespace DVRWGIntermediate::inverse::lut {
extern const ::tamsolen::lut::params params;
}
namespace DVRWGRec709::forward::lut {
extern const ::tamsolen::lut::params params;
}
namespace DVRWGRec709::inverse::lut {
extern const ::tamsolen::lut::params params;
}
namespace TAM2020::forward::lut {
extern const ::tamsolen::lut::params params;
}
namespace TAM2020::inverse::lut {
extern const ::tamsolen::lut::params params;
}

// The gamma block of a stream that decodes with a plain 10/9 power (Apple's gamma 2.0 against the
// working space's 2.2).
namespace TAMSOLEN_MLUT_FC {
inline constexpr ::tamsolen::_TSLN_StreamSpace_::Gamma gamma_parameters{1, {10.0f / 9.0f, 0, 1, 0, 1, 0}};
}

}  // namespace tamsolen::ocio
