/*
 * Computes the lookup tables of the built-in colour spaces, one per space and direction, the first
 * time each is asked for. The params constants only point at static storage, so forward_params and
 * inverse_params return at once and compute nothing. The entries of a built-in table are valid
 * only after prepare has been called with its reference, which finds the table by address and
 * fills it under its once_flag.
 */
#include <mutex>

#include "gpu/colour/colour_spaces.h"

namespace tamsolen::ocio {

namespace {

// The tables' storage is zero-initialised, so it costs nothing until a table is computed into it.
struct Table {
    alignas(16) float data[kTableFloats];
};
Table cineon_forward, cineon_inverse, intermediate_forward, intermediate_inverse, rec709_forward,
    rec709_inverse, acescct_forward, acescct_inverse;

// Only the table's address is stored, never its contents, so this can run at compile time although
// the entries do not exist yet.
constexpr ::tamsolen::lut::params reference_to(const Table& table) {
    return {.enabled = true, .size = kTableSize, .channels = kTableChannels, .data = table.data};
}

// Writes four floats per entry with red changing fastest, then green, then blue: entry (r, g, b)
// starts at float ((b * kTableSize + g) * kTableSize + r) * 4. The buffer must have room for the
// whole cube.
void compute(Space space, bool forward, float* out) {
    constexpr double last = kTableSize - 1;
    for (uint32_t b = 0; b < kTableSize; ++b)
        for (uint32_t g = 0; g < kTableSize; ++g)
            for (uint32_t r = 0; r < kTableSize; ++r) {
                // The divisor is a double, so this is no integer division; index 0 gives 0.0 and
                // the last index exactly 1.0.
                const Colour in{r / last, g / last, b / last};
                const Colour v = forward ? to_stream(space, in) : from_stream(space, in);
                *out++ = static_cast<float>(v[0]);
                *out++ = static_cast<float>(v[1]);
                *out++ = static_cast<float>(v[2]);
                *out++ = 1.0f;
            }
}

struct BuiltIn {
    Space space;
    bool forward;
    Table& table;
    // A once_flag can be neither copied nor moved, so the rows of built_ins are initialised in
    // place.
    std::once_flag computed;
};

BuiltIn built_ins[] = {
    {Space::cineon_log, true, cineon_forward, {}},
    {Space::cineon_log, false, cineon_inverse, {}},
    {Space::dvr_wg_intermediate, true, intermediate_forward, {}},
    {Space::dvr_wg_intermediate, false, intermediate_inverse, {}},
    {Space::dvr_wg_rec709, true, rec709_forward, {}},
    {Space::dvr_wg_rec709, false, rec709_inverse, {}},
    {Space::aces_cct_ap1, true, acescct_forward, {}},
    {Space::aces_cct_ap1, false, acescct_inverse, {}},
};

}  // namespace

namespace CineonLog::forward::lut {
// constinit rejects any initialiser that would have to run at start-up, so static initialisers
// elsewhere can already use these references.
constinit const ::tamsolen::lut::params params = reference_to(cineon_forward);
}
namespace CineonLog::inverse::lut {
constinit const ::tamsolen::lut::params params = reference_to(cineon_inverse);
}
namespace DVRWGIntermediate::forward::lut {
constinit const ::tamsolen::lut::params params = reference_to(intermediate_forward);
}
namespace DVRWGIntermediate::inverse::lut {
constinit const ::tamsolen::lut::params params = reference_to(intermediate_inverse);
}
namespace DVRWGRec709::forward::lut {
constinit const ::tamsolen::lut::params params = reference_to(rec709_forward);
}
namespace DVRWGRec709::inverse::lut {
constinit const ::tamsolen::lut::params params = reference_to(rec709_inverse);
}
namespace TAM2020::forward::lut {
// The TAM2020 references use the tables computed for aces_cct_ap1.
constinit const ::tamsolen::lut::params params = reference_to(acescct_forward);
}
namespace TAM2020::inverse::lut {
constinit const ::tamsolen::lut::params params = reference_to(acescct_inverse);
}

const float* prepare(const ::tamsolen::lut::params& reference) {
    if (reference.data == ::tamsolen::lut::identity_entry)
        return reference.size == 1 && reference.channels == kTableChannels ? reference.data : nullptr;
    // The data pointer decides the match, so a copied params still finds its table. Data that
    // belongs to no row is returned as it came.
    for (BuiltIn& b : built_ins) {
        if (reference.data != b.table.data) continue;
        // A reference that claims more of a table than it holds would be read past its end.
        if (reference.size != kTableSize || reference.channels != kTableChannels) return nullptr;
        // Threads asking for the same table wait until it is full, while other tables can be
        // computed meanwhile. If compute throws, the flag stays unset and the next call tries
        // again.
        std::call_once(b.computed, [&b] { compute(b.space, b.forward, b.table.data); });
        break;
    }
    return reference.data;
}

namespace {
struct References {
    const ::tamsolen::lut::params* forward;
    const ::tamsolen::lut::params* inverse;
};
// In the order of Space.
constexpr References kReferences[] = {
    {&CineonLog::forward::lut::params, &CineonLog::inverse::lut::params},
    {&DVRWGIntermediate::forward::lut::params, &DVRWGIntermediate::inverse::lut::params},
    {&DVRWGRec709::forward::lut::params, &DVRWGRec709::inverse::lut::params},
    {&TAM2020::forward::lut::params, &TAM2020::inverse::lut::params},
};
}  // namespace

// The value of space is used as an index without a check, so it must name one of the four rows of
// kReferences.
const ::tamsolen::lut::params& forward_params(Space space) {
    return *kReferences[static_cast<size_t>(space)].forward;
}

const ::tamsolen::lut::params& inverse_params(Space space) {
    return *kReferences[static_cast<size_t>(space)].inverse;
}

}  // namespace tamsolen::ocio
