// The colour functions' rows of the both-forms table: the grade, the film's colour, the LUTs and the
// monitoring colours.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "metallib/arguments/camera_exposure_comp.h"
#include "metallib/arguments/camera_profile.h"
#include "metallib/arguments/clipping_colors.h"
#include "metallib/arguments/clut_normalize.h"
#include "metallib/arguments/color_checker.h"
#include "metallib/arguments/color_head.h"
#include "metallib/arguments/false_colors.h"
#include "metallib/arguments/film_compression.h"
#include "metallib/arguments/film_expand.h"
#include "metallib/arguments/film_print.h"
#include "metallib/arguments/film_profile.h"
#include "metallib/arguments/film_saturation.h"
#include "metallib/arguments/pass.h"
#include "metallib/arguments/vignette.h"
#include "metallib/arguments/white_balance.h"
#include "tests/metallib/both_forms.h"

namespace tamsolen::both_forms {
namespace {

namespace args = tsln::kl::args;

// The false colours' table: 16 zones of noise.
const std::vector<float> kZones = noise(16 * 3, 11);
// Six patches of CIELAB values across the chart's range, with a NaN among them.
const std::vector<float> kPatches = {
    50, 10, -20, 96, 0, 0, 20, 60, 40, 70, -40, 80, 5, 0.5, 0, 60, std::numeric_limits<float>::quiet_NaN(),
    10};

// The film profile with the first `luts` of its three LUTs bound (tables of entries in [0, 1] in the
// given float width), its compression, push and paper compensation as asked.
Case film_profile(size_t luts, Format format, bool compression, float iso_index, bool compensate_paper) {
    // The row outlives this call in a static table, so the outer lambda copies its parameters.
    // Each run builds the LUTs afresh from fixed seeds, which is what lets two runs see the same
    // tables.
    return {args::FilmProfile::name, [=](Trial& r) {
                using A = args::FilmProfile;
                // Slot i takes table i, so `luts` may be at most 3; a fourth table would read past
                // the end of this array. With 0 no table is made or bound, and the function runs
                // with all three slots empty.
                const tsln::kl::TextureArgument slots[] = {A::first_lut, A::second_lut, A::third_lut};
                std::vector<std::shared_ptr<TextureHolder>> tables;
                for (size_t i = 0; i < luts; ++i) {
                    // A lattice of 9 entries a side with four channels takes 9 * 9 * 9 * 4 = 2916
                    // floats. The seed moves with i (20, 21, 22), so the tables differ and a
                    // mix-up of slots would change the result.
                    std::vector<float> values = noise(9 * 9 * 9 * 4, unsigned(20 + i));
                    // The noise holds NaN and infinities, which become 0.5 here, while 70000 is
                    // clamped to 1. The non-finite texels of this row therefore come from the
                    // source frame and not from the LUTs.
                    unit_entries(values);
                    tables.push_back(r.texture(lattice(9, format), values));
                }
                // The temporary case is run within this statement, so the inner lambda can hold
                // `slots` and `tables` by reference. image() binds the source and destination
                // first and then calls this lambda.
                image<A>([&](CommandEncoder& e) {
                    for (size_t i = 0; i < luts; ++i) e.set(slots[i], tables[i]);
                    e.set(A::profile_impact, 0.8f);
                    e.set(A::iso_index, iso_index);
                    // The weight is derived from the index and does not depend on its sign: index
                    // 0 gives 1, 0.5 gives exp(-0.5), about 0.61, and -1.25 gives exp(-3.125),
                    // about 0.04. Change the two together, or the pair no longer matches.
                    e.set(A::iso_weight, std::exp(-2.0f * iso_index * iso_index));
                    e.set(A::compression_enabled, compression);
                    e.set(A::compression_impact, 0.7f);
                    e.set(A::compensate_paper, compensate_paper);
                }).run(r);
            }};
}

}  // namespace

// The table is built on the first call and the same one is returned afterwards, so references to
// its rows stay valid. Building it makes no texture or buffer: that happens when a row's `run` is
// called with a trial.
const std::vector<Case>& colour_functions() {
    static const std::vector<Case> all = {
        image<args::Pass>(),
        image<args::WhiteBalance>([](CommandEncoder& e) {
            // The two values have opposite signs, so a swap of the arguments shows in the result.
            e.set(args::WhiteBalance::temperature, 0.3f);
            e.set(args::WhiteBalance::tint, -0.2f);
        }),
        image<args::CameraExposureComp>(
            [](CommandEncoder& e) { e.set(args::CameraExposureComp::exposure, 0.7f); }),
        image<args::ColorHead>([](CommandEncoder& e) {
            using A = args::ColorHead;
            // Positive and negative amounts are mixed here and in the tonal values below, and no
            // two of the three colours are equal, so each argument has its own mark on the result.
            e.set(A::yellow, 0.2f);
            e.set(A::magenta, -0.1f);
            e.set(A::cyan, 0.05f);
            e.set(A::strength, 1.0f);
            e.set(A::preserve_exposure, 0.5f);
            e.set(A::shadows, 0.2f);
            e.set(A::midtones, -0.1f);
            e.set(A::highlights, 0.3f);
            e.set(A::opacity, 0.9f);
            e.set(A::preserve_density, int32_t(2));
        }),
        image<args::FilmCompression>([](CommandEncoder& e) {
            using A = args::FilmCompression;
            e.set(A::impact, 0.8f);
            e.set(A::range, 0.5f);
            e.set(A::white_point, 0.9f);
            e.set(A::color_density, 0.3f);
        }),
        image<args::FilmExpand>([](CommandEncoder& e) {
            using A = args::FilmExpand;
            e.set(A::blacks, 0.05f);
            e.set(A::whites, 0.9f);
            e.set(A::impact, 0.7f);
            e.set(A::mode, int32_t(1));
        }),
        image<args::FilmSaturation>([](CommandEncoder& e) {
            e.set(args::FilmSaturation::vibrance, 0.2f);
            e.set(args::FilmSaturation::saturation, 1.3f);
        }),
        image<args::Vignette>([](CommandEncoder& e) {
            using A = args::Vignette;
            // The centre lies off the middle and differs in x and y, so the result is not
            // symmetric and a mix-up of the axes shows.
            e.set(A::centre, math::float2{0.45f, 0.55f});
            e.set(A::inner, 0.2f);
            e.set(A::outer, 0.8f);
            e.set(A::exposure, -1.0f);
            e.set(A::ratio, 0.3f);
            e.set(A::opacity, 0.9f);
        }),
        image<args::ClippingColors>([](CommandEncoder& e) {
            // The limits are 8-bit levels as fractions, about 0.02 and 0.98. Noise in [-0.5, 2)
            // falls below, between and above them, so texels of all three kinds occur in a frame
            // of any real size.
            e.set(args::ClippingColors::low, 5.0f / 255.0f);
            e.set(args::ClippingColors::high, 250.0f / 255.0f);
        }),
        {args::FalseColor::name,
         [](Trial& r) {
             using A = args::FalseColor;
             // The 48 floats are 16 zones of three values, and `color_count` below has to agree
             // with that. Noise puts NaN at float 5, the infinities at 18 and 31 and 70000 at 44,
             // so some zones are themselves not finite.
             const auto zones = r.buffer(kZones);
             image<A>([&](CommandEncoder& e) {
                 e.set(A::color_map, zones);
                 e.set(A::color_count, int32_t(16));
             }).run(r);
         }},
        {args::ColorChecker::name,
         [](Trial& r) {
             using A = args::ColorChecker;
             // The buffer carries no dimensions, so rows times columns must equal the patches in
             // it: 18 floats are six patches of three values, 2 * 3. The NaN is the second value
             // of the last patch.
             const auto patches = r.buffer(kPatches);
             image<A>([&](CommandEncoder& e) {
                 e.set(A::colours, patches);
                 e.set(A::rows, int32_t(2));
                 e.set(A::columns, int32_t(3));
             }).run(r);
         }},
        // The LUTs in both float widths; a half LUT is what the bake makes.
        image_with<args::CameraProfile>(args::CameraProfile::profile_lut,
                                        lattice(9, TextureDesc::rgba16float), unit_entries),
        image_with<args::CameraProfile>(args::CameraProfile::profile_lut,
                                        lattice(5, TextureDesc::rgba32float), noise_entries),
        image_with<args::FilmPrint>(args::FilmPrint::print_lut, lattice(9, TextureDesc::rgba16float),
                                    unit_entries,
                                    [](CommandEncoder& e) { e.set(args::FilmPrint::strength, 0.8f); }),
        image_with<args::FilmPrint>(args::FilmPrint::print_lut, lattice(7, TextureDesc::rgba32float),
                                    unit_entries,
                                    [](CommandEncoder& e) {
                                        // Full strength goes with the range limiter on; the row
                                        // before uses 0.8 and leaves the limiter unset, so both
                                        // ways of binding this function are run.
                                        e.set(args::FilmPrint::strength, 1.0f);
                                        e.set(args::FilmPrint::range_limiter, true);
                                    }),
        film_profile(1, TextureDesc::rgba16float, true, 0.0f, false),
        film_profile(2, TextureDesc::rgba32float, false, 0.5f, true),
        film_profile(3, TextureDesc::rgba32float, true, -1.25f, true),
        film_profile(0, TextureDesc::rgba32float, true, 1.0f, false),
        image<args::ClutNormalize>([](CommandEncoder& e) { e.set(args::ClutNormalize::normalize, true); }),
        image<args::ClutNormalize>([](CommandEncoder& e) { e.set(args::ClutNormalize::normalize, false); }),
    };
    return all;
}

}  // namespace tamsolen::both_forms
