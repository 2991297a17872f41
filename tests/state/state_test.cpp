/*
 * Pins the contract of State with GoogleTest: default values, ranges, derived numbers, copy
 * behaviour and record versions. Most tests are table driven: a macro turns a member path into its
 * printable text and a lambda that reads that member, and one loop runs the checks on a State for
 * each row. The Limits table serves both the default test and the normalisation test, so a changed
 * range is edited once. Copy tests share helpers that build a recognisable value and check it
 * again after each copy, move or assignment. Record versions are held partly at compile time and
 * partly by a table.
 */
#include "state/state.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "profiles/profile_info_protocol.h"

namespace tamsolen {
namespace {

// A field of the state by its path, readable and writable.
#define FIELD(path)                 \
#path, [](State & s) -> auto& { \
        return s.path;              \
    }

// Aggregate filled by position: FIELD supplies the first two members and five bare numbers follow.
// Two swapped numbers still compile, so the order of value, min, max and the two output ends has
// to be kept by hand.
struct LimitsRow {
    const char* path;
    // Returns a reference into the State passed in, not a copy. FIELD's lambda returns auto& for
    // the same reason, and a path whose type does not bind to Limits& fails to compile here.
    std::function<State::Limits&(State&)> field;
    // The first three are in the units of the control, the last two in the units of
    // get_normalized_value(). The tests divide by max minus min, so the two must differ, but min
    // may be the larger one.
    float value, min, max, normalized_min, normalized_max;
};

// Example of reading a row: halation.power has 40 in 0..100 mapped onto -0.5..2, so its default
// normalises to -0.5 + 2.5 * 0.4 = 0.5. The grain.resolution_factor row is the one whose range
// runs downward, from 100 to 0. The lambdas capture nothing, so the same table works on any State
// a test creates.
const std::vector<LimitsRow> limits_rows = {
    {FIELD(input.wb.temperature), 0, -100, 100, -0.8f, 0.8f},
    {FIELD(input.wb.tint), 0, -100, 100, -0.8f, 0.8f},
    {FIELD(input.ca_reduction.amount), 50, 0, 100, 0, 1},
    {FIELD(input.ca_reduction.details), 50, 0, 100, 0, 6},
    {FIELD(film.profile_impact), 100, 0, 100, 0, 1},
    {FIELD(film.compression_impact), 100, 0, 100, 0, 1},
    {FIELD(film_compression.impact), 80, 0, 100, 0, 1},
    {FIELD(film_compression.range), 45, 0, 100, 0, 0.9f},
    {FIELD(film_compression.color_density), 50, 0, 100, 0, 1},
    {FIELD(print.print_media.profile_impact), 100, 0, 100, 0, 1},
    {FIELD(print.print_media.compression_impact), 100, 0, 100, 0, 1},
    {FIELD(print.tonal_contrast), 0, -50, 50, -0.5f, 0.5f},
    {FIELD(print.color_density), 0, -100, 100, -1, 1},
    {FIELD(print.saturation), 100, 0, 100, 0, 1},
    {FIELD(print.color_head.yellow), 0, -50, 50, -1, 1},
    {FIELD(print.color_head.magenta), 0, -50, 50, -1, 1},
    {FIELD(print.color_head.cyan), 0, -50, 50, -1, 1},
    {FIELD(print.color_head.preserve_exposure), 100, 0, 100, 0, 1},
    {FIELD(print.color_head.blending.opacity), 100, 0, 100, 0, 1},
    {FIELD(print.toning.shadows), 0, -100, 100, -0.8f, 0.8f},
    {FIELD(print.toning.midtones), 0, -100, 100, -0.65f, 0.65f},
    {FIELD(print.toning.highlights), 0, -100, 100, -0.8f, 0.8f},
    {FIELD(grain.resolution_factor), 50, 100, 0, 0.01f, 8},
    {FIELD(halation.exposure.threshold), 80, 0, 100, 0, 1},
    {FIELD(halation.exposure.low), 0, 0, 100, 0, 0.95f},
    {FIELD(halation.exposure.high), 80, 0, 100, 0.05f, 1},
    {FIELD(halation.local_diffusion), 15, 0, 100, 0, 16},
    {FIELD(halation.hue), 50, 0, 100, 0, 1},
    {FIELD(halation.power), 40, 0, 100, -0.5f, 2},
    {FIELD(halation.smoothness), 0, 0, 100, 0, 1},
    {FIELD(halation.blue_compensation), 0, 0, 100, 0, 1},
    {FIELD(halation.global_diffusion), 15, 0, 100, 0, 1.5f},
    {FIELD(halation.opacity), 80, 0, 100, 0, 1},
    {FIELD(bloom.lights_mask_level), 100, 0, 100, 0, 1},
    {FIELD(bloom.edges_mask.details_radius), 50, 0, 100, 0, 1},
    {FIELD(bloom.bloom.diffusion_amount), 70, 0, 100, 0, 1},
    {FIELD(bloom.bloom.brightness_amplify), 50, 0, 100, 0, 1.1f},
    {FIELD(bloom.falloff), 30, 0, 100, 0, 1},
    {FIELD(bloom.saturation), 100, 0, 100, 0, 1},
    {FIELD(bloom.impact), 60, 0, 100, 0, 1},
    {FIELD(vignette.gradient.size), 50, 0, 100, 0, 1},
    {FIELD(vignette.gradient.feather), 100, 0, 100, 0, 1},
    {FIELD(vignette.exposure), -0.25f, -2, 2, 0, 1},
    {FIELD(vignette.ratio), 0, -100, 100, 0, 1},
    {FIELD(vignette.opacity), 100, 0, 100, 0, 1},
    {FIELD(film_breath.exposure.impact), 10, 0, 100, 0, 0.2f},
    {FIELD(film_breath.contrast.impact), 10, 0, 100, 0, 4},
    {FIELD(film_breath.color.impact), 10, 0, 100, 0, 5},
    {FIELD(film_breath.impact), 100, 0, 100, 0, 1},
    {FIELD(gate_weave.translate_curve_x.impact), 10, 0, 100, 0, 0.0025f},
    {FIELD(gate_weave.translate_curve_y.impact), 10, 0, 100, 0, 0.0025f},
    {FIELD(gate_weave.rotate.impact), 5, 0, 100, 0, 0.01f},
    {FIELD(gate_weave.impact), 100, 0, 100, 0, 1},
    {FIELD(blur.red_radius), 4, 0, 120, 0, 1},
    {FIELD(blur.green_radius), 4, 0, 120, 0, 1},
    {FIELD(blur.blue_radius), 4, 0, 120, 0, 1},
    {FIELD(output.opacity), 100, 0, 100, 0, 1},
};

// Compares floats exactly, which works because each expected number is stored as a float just like
// the member it is checked against. A default changed by the smallest step fails here, so a
// deliberate change in State needs its row changed too.
TEST(StateDefaults, EveryLimitsHasItsValueRangeAndOutputRange) {
    State state;
    for (const auto& row : limits_rows) {
        // Adds the member path to each failure message in this scope; without it a failed row
        // would show just two numbers and no hint which member they belong to.
        SCOPED_TRACE(row.path);
        const State::Limits& limits = row.field(state);
        EXPECT_EQ(limits.value, row.value);
        EXPECT_EQ(limits.min, row.min);
        EXPECT_EQ(limits.max, row.max);
        EXPECT_EQ(limits.normalized_min, row.normalized_min);
        EXPECT_EQ(limits.normalized_max, row.normalized_max);
        // get_value() has to give the number in control units, unlike get_normalized_value(),
        // which maps it onto the output range.
        EXPECT_EQ(limits.get_value(), row.value);
    }
}

// The mapping is linear over the whole line: the ends of the range land on the ends of the
// output range, and a value beyond the range is carried on beyond it, not held at the edge.
TEST(StateLimits, NormalisationMapsTheRangeOntoTheOutputRange) {
    // One State is enough for all rows, because each row works on its own copy of the Limits and
    // nothing is written back.
    State state;
    for (const auto& row : limits_rows) {
        SCOPED_TRACE(row.path);
        // Taken by value on purpose: normalized_at overwrites limits.value again and again, while
        // the range in the copy stays as the default set it.
        State::Limits limits = row.field(state);
        // Worked out in double, so the expected numbers carry less rounding than the float result
        // under test. For a span such as -0.8..0.8 this is about 1.6.
        const double span = double(row.normalized_max) - row.normalized_min;
        // Scales with wide outputs but never drops below 1e-5. The span of 16 in
        // halation.local_diffusion allows 1.6e-4, while the span of 0.0025 in gate_weave keeps the
        // floor of 1e-5.
        const double tolerance = 1e-5 * std::max(1.0, std::abs(span));
        // Captures limits by reference, so each call sets the value and reads the mapping straight
        // after. The order of calls does not matter, since the value is replaced each time.
        auto normalized_at = [&](float value) {
            limits.value = value;
            return double(limits.get_normalized_value());
        };
        // An independent form of the linear map. For vignette.exposure, -0.25 in -2..2 onto 0..1
        // gives 1.75 / 4 = 0.4375. With a downward range both numerator and denominator change
        // sign, so the same formula holds.
        auto expected_at = [&](double value) {
            return row.normalized_min + span * (value - row.min) / (double(row.max) - row.min);
        };
        // The ends are held more tightly than the points between: EXPECT_FLOAT_EQ allows 4 units
        // in the last place, so a range whose output starts at 0 has to give practically exact
        // zero at min.
        EXPECT_FLOAT_EQ(normalized_at(row.min), row.normalized_min);
        EXPECT_FLOAT_EQ(normalized_at(row.max), row.normalized_max);
        EXPECT_NEAR(normalized_at(row.value), expected_at(row.value), tolerance);
        // Half a range past max has to land half a span past normalized_max. For halation.power
        // that is 150, giving 2 + 1.25 = 3.25. For the downward grain range it is 0 - 50 = -50,
        // giving 8 + 3.995 = 11.995. A clamp in the mapping would fail here.
        const float beyond = row.max + (row.max - row.min) / 2;
        EXPECT_NEAR(normalized_at(beyond), row.normalized_max + span / 2, tolerance);
        // A quarter rather than a half, so the two sides are probed at different distances. For
        // halation.power the value is -25 and the result -0.5 - 0.625 = -1.125.
        const float below = row.min - (row.max - row.min) / 4;
        EXPECT_NEAR(normalized_at(below), row.normalized_min - span / 4, tolerance);
    }
}

// Spells out the reversed range in plain numbers: min is 100 and max is 0, so the default 50 gives
// 0.01 + 7.99 * 0.5 = 4.005, and raising the value lowers the factor. Sorting min and max inside
// Limits would turn this relation round.
TEST(StateLimits, DownwardRangeGivesSmallerFactorForLargerValue) {
    State::Limits factor = State().grain.resolution_factor;
    EXPECT_FLOAT_EQ(factor.get_normalized_value(), 4.005f);
    factor.value = 100;
    EXPECT_FLOAT_EQ(factor.get_normalized_value(), 0.01f);
    factor.value = 0;
    EXPECT_FLOAT_EQ(factor.get_normalized_value(), 8.0f);
}

// Same idea as LimitsRow, for members that have a value and a range but are checked without an
// output range.
struct RangeRow {
    const char* path;
    // Hands back three numbers by value rather than a reference, so members of different types can
    // share one table as long as they have value, min and max.
    std::function<std::array<float, 3>(const State&)> field;
    float value, min, max;
};

// The lambda reads the members by name, and its order of value, min, max has to match RangeRow and
// the comparison in the test. Brace initialisation refuses narrowing, so a member changed to
// double or int stops compiling instead of being rounded.
#define RANGE(path) \
#path, [](const State& s) { return std::array<float, 3>{s.path.value, s.path.min, s.path.max}; }

TEST(StateDefaults, EveryCutSegmentAndThresholdHasItsValueAndRange) {
    const std::vector<RangeRow> rows = {
        {RANGE(film_compression.white_point), 100, 50, 120},
        {RANGE(expand.blacks), 0, -20, 30},
        {RANGE(expand.whites), 100, 30, 120},
        {RANGE(grain.scale), 1, 1, 12},
        {RANGE(grain.amount), 20, 0, 100},
        {RANGE(grain.shadows), 50, 0, 100},
        {RANGE(grain.midtones), 75, 0, 100},
        {RANGE(grain.highlights), 50, 0, 100},
        {RANGE(grain.color), 50, 0, 100},
        {RANGE(bloom.bloom.thresholds), 80, 0, 100},
    };
    const State state;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments. Comparing whole arrays checks the three numbers in one step.
        EXPECT_EQ(row.field(state), (std::array<float, 3>{row.value, row.min, row.max}));
    }
}

// Brings flags, counts, choices and plain numbers to one float, so a single table can hold them
// all.
struct ScalarRow {
    const char* path;
    std::function<float(const State&)> field;
    float expected;
};

// static_cast also accepts scoped enumerations, which do not convert on their own. A bool becomes
// 0 or 1 and a choice becomes its underlying number, so renumbering enumerators shows up as a
// changed default.
#define SCALAR(path) #path, [](const State& s) { return static_cast<float>(s.path); }

TEST(StateDefaults, EveryFlagNumberAndChoiceHasItsDefault) {
    const std::vector<ScalarRow> rows = {
        {SCALAR(enabled), 1},
        {SCALAR(input.present), 1},
        {SCALAR(input.enabled), 0},
        {SCALAR(input.precision_half), 1},
        {SCALAR(input.space_active), 1},
        {SCALAR(input.camera.present), 1},
        {SCALAR(input.camera.enabled), 1},
        {SCALAR(input.camera.exposure.enabled), 1},
        {SCALAR(input.camera.exposure.compensation), 0},
        {SCALAR(input.camera.exposure.min), -3},
        {SCALAR(input.camera.exposure.max), 3},
        {SCALAR(input.camera.exposure.delim), 4},
        {SCALAR(input.ca_reduction.present), 1},
        {SCALAR(input.ca_reduction.enabled), 0},
        {SCALAR(input.ca_reduction.basic_size), 720},
        {SCALAR(film.present), 1},
        {SCALAR(film.enabled), 1},
        {SCALAR(film.compensate_paper), 0},
        {SCALAR(film.iso_index), 0},
        {SCALAR(film.compression_enabled), 1},
        {SCALAR(film_compression.present), 1},
        {SCALAR(film_compression.enabled), 0},
        {SCALAR(expand.present), 1},
        {SCALAR(expand.enabled), 1},
        {SCALAR(expand.auto_enabled), 0},
        {SCALAR(expand.value.mode), 0},
        {SCALAR(expand.value.impact), 1},
        {SCALAR(expand.clipping.low), 0.001f},
        {SCALAR(expand.clipping.high), 0.001f},
        {SCALAR(print.present), 1},
        {SCALAR(print.enabled), 1},
        {SCALAR(print.cineon_print_space), 0},
        {SCALAR(print.print_media.present), 1},
        {SCALAR(print.print_media.enabled), 1},
        {SCALAR(print.print_media.compensate_paper), 0},
        {SCALAR(print.print_media.iso_index), 0},
        {SCALAR(print.print_media.compression_enabled), 0},
        {SCALAR(print.print_density), 4},
        {SCALAR(print.exposure), 0},
        {SCALAR(print.print_film_emulation), 0},
        {SCALAR(print.print_model), 200},
        {SCALAR(print.color_head.present), 1},
        {SCALAR(print.color_head.enabled), 0},
        {SCALAR(print.color_head.blending.mode), 0},
        {SCALAR(print.color_head.preserve_density), 0},
        {SCALAR(print.color_head.colors_gang), 0},
        {SCALAR(print.toning.enabled), 0},
        {SCALAR(grain.present), 1},
        {SCALAR(grain.enabled), 1},
        {SCALAR(grain.canvas_size.width), 5200},
        {SCALAR(grain.canvas_size.height), 3100},
        {SCALAR(grain.cluster_size), 1.6f},
        {SCALAR(grain.rotation), 1},
        {SCALAR(grain.is_colored), 1},
        {SCALAR(grain.is_clustered), 1},
        {SCALAR(grain.resolution_type), 0},
        {SCALAR(grain.type), 0},
        {SCALAR(halation.present), 1},
        {SCALAR(halation.enabled), 0},
        {SCALAR(halation.basic_size), 1080},
        {SCALAR(halation.mask_view.mode), 0},
        {SCALAR(halation.mask_view.level), 1},
        {SCALAR(bloom.present), 1},
        {SCALAR(bloom.enabled), 0},
        {SCALAR(bloom.basic_size), 1080},
        {SCALAR(bloom.mask_view.mode), 0},
        {SCALAR(bloom.mask_view.level), 1},
        {SCALAR(bloom.edges_mask.edge_radius), 5},
        {SCALAR(bloom.edges_mask.edge_width), 4},
        {SCALAR(bloom.edges_mask.edge_strength), 2},
        {SCALAR(bloom.bloom.inverse_mask.edge_radius), 32},
        {SCALAR(vignette.present), 1},
        {SCALAR(vignette.enabled), 0},
        {SCALAR(vignette.mask_view.mode), 0},
        {SCALAR(vignette.mask_view.level), 1},
        {SCALAR(vignette.position.coord.x), 0},
        {SCALAR(vignette.position.coord.y), 0},
        {SCALAR(vignette.position.in_progress), 0},
        {SCALAR(film_breath.present), 0},
        {SCALAR(film_breath.enabled), 0},
        {SCALAR(film_breath.period), 3},
        {SCALAR(film_breath.length), 24},
        {SCALAR(gate_weave.present), 0},
        {SCALAR(gate_weave.enabled), 0},
        {SCALAR(gate_weave.auto_zoom), 1},
        {SCALAR(gate_weave.period), 3},
        {SCALAR(gate_weave.length), 24},
        {SCALAR(gate_weave.scale), 1},
        {SCALAR(gate_weave.translate_x), 0},
        {SCALAR(gate_weave.translate_y), 0},
        {SCALAR(gate_weave.angle), 0},
        {SCALAR(blur.present), 0},
        {SCALAR(blur.enabled), 0},
        {SCALAR(blur.legacy), 0},
        {SCALAR(blur.gang), 1},
        {SCALAR(color_checker.present), 0},
        {SCALAR(color_checker.enabled), 0},
        {SCALAR(color_checker.chart_index), 0},
        {SCALAR(output.present), 1},
        {SCALAR(output.space_active), 1},
        {SCALAR(output.false_colors.present), 1},
        {SCALAR(output.false_colors.enabled), 0},
        {SCALAR(output.false_colors.scale_enabled), 1},
        {SCALAR(output.clipping_colors.present), 1},
        {SCALAR(output.clipping_colors.enabled), 0},
        {SCALAR(output.clipping_colors.low_level), 5.0f / 255.0f},
        {SCALAR(output.clipping_colors.high_level), 250.0f / 255.0f},
        {SCALAR(export_options.options.resolution), 1},
        {SCALAR(export_options.enabled.grain), 0},
        {SCALAR(export_options.enabled.bloom), 0},
        {SCALAR(export_options.enabled.halation), 0},
        {SCALAR(export_options.enabled.vignette), 0},
        {SCALAR(export_options.enabled.auto_expand), 0},
        {SCALAR(export_options.enabled.film_breath), 0},
        {SCALAR(export_options.enabled.gate_weave), 0},
        {SCALAR(export_options.enabled.camera_profile), 1},
    };
    const State state;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.field(state), row.expected);
    }
}

TEST(StateDefaults, ProfileReferencesAreEmptyWithAllOnesHash) {
    const State state;
    // Goes through pointers so the members themselves are examined; a list of CLutFile values
    // would test copies made by the copy constructor.
    for (const State::CLutFile* file :
         {&state.input.camera.profile, &state.film.profile, &state.print.print_media.profile}) {
        EXPECT_TRUE(file->id.empty());
        EXPECT_FALSE(file->is_exist);
        EXPECT_TRUE(file->normalize);
        EXPECT_EQ(file->id_hash, std::numeric_limits<std::uint64_t>::max());
        EXPECT_TRUE(file->local_path.empty());
        EXPECT_TRUE(file->cache_dir_path.empty());
        EXPECT_TRUE(file->storage_dir_path.empty());
    }
}

TEST(StateDefaults, InputSpaceIsRec709) {
    const State state;
    // Ties the default of the state to the default of the stream space type, and the two lines
    // after it pin the strings, so a change made in both places at once is still noticed.
    EXPECT_EQ(state.input.space, _TSLN_StreamSpace_{});
    EXPECT_EQ(state.input.space.id, "rec_709_g22");
    EXPECT_EQ(state.input.space.name, "Rec.709");
}

TEST(StateDerivedValues, ThresholdUpperRunsFromOneAtMinToHalfAtMax) {
    State::Threshold threshold = State().bloom.bloom.thresholds;
    EXPECT_FLOAT_EQ(threshold.get_upper(), 0.6f);
    threshold.value = threshold.min;
    EXPECT_FLOAT_EQ(threshold.get_upper(), 1.0f);
    threshold.value = threshold.max;
    EXPECT_FLOAT_EQ(threshold.get_upper(), 0.5f);
}

// Both results are proportional to diffusion_amount, which lives in the inner bloom member: 0.36 *
// 70 = 25.2 and 0.12 * 70 = 8.4. Changing the amount to 50 must move both, to 18 and 6, which
// shows that neither keeps a value from before.
TEST(StateDerivedValues, SmoothnessAndDiffusionDepthReadTheSameAmount) {
    State state;
    EXPECT_FLOAT_EQ(state.bloom.get_smoothness(), 25.2f);
    EXPECT_FLOAT_EQ(state.bloom.bloom.get_diffusion_depth(), 8.4f);
    state.bloom.bloom.diffusion_amount.value = 50;
    EXPECT_FLOAT_EQ(state.bloom.get_smoothness(), 18.0f);
    EXPECT_FLOAT_EQ(state.bloom.bloom.get_diffusion_depth(), 6.0f);
}

// Touches members at several depths, so a copy that skips one branch of the state is caught. Keep
// it in step with expect_changed, which repeats the same literals.
State changed_state() {
    State state;
    state.film.profile.id = "film-id";
    // The hash matches the identifier here, so expect_changed holds both for construction, which
    // carries the hash over, and for assignment, which works it out again.
    state.film.profile.id_hash = network::ProfileInfoProtocol::get_hash("film-id");
    state.input.camera.profile.local_path = "LUTs/camera/1.clut";
    state.print.print_media.profile.storage_dir_path = "/storage/";
    state.input.space.id.assign("camera");
    state.grain.amount.value = 33;
    return state;
}

// Uses EXPECT rather than ASSERT checks, so one run reports every member that was lost.
void expect_changed(const State& state) {
    EXPECT_EQ(state.film.profile.id, "film-id");
    EXPECT_EQ(state.film.profile.id_hash, network::ProfileInfoProtocol::get_hash("film-id"));
    EXPECT_EQ(state.input.camera.profile.local_path, "LUTs/camera/1.clut");
    EXPECT_EQ(state.print.print_media.profile.storage_dir_path, "/storage/");
    EXPECT_EQ(state.input.space.id, "camera");
    EXPECT_EQ(state.grain.amount.value, 33);
}

// Requires more than the language promises: a string moved from in the default way is valid but of
// unspecified content, while here a State must be unchanged after being moved from.
TEST(StateCopies, CopyAndMoveTakeEveryFieldAndLeaveTheSourceWhole) {
    State source = changed_state();
    const State copy(source);
    expect_changed(copy);

    const State moved(std::move(source));
    expect_changed(moved);
    expect_changed(source);  // the source of a move keeps its strings

    State assigned;
    // Moves from the same source a second time, which has meaning because the first move had to
    // leave it whole. This step covers assignment, where the earlier ones cover construction.
    assigned = std::move(source);
    expect_changed(assigned);
    expect_changed(source);
}

// Sets each field to something other than its default, so a field that a copy or assignment
// forgets stands out. The hash does not belong to the identifier, which lets the tests tell a
// carried hash from one worked out again.
State::CLutFile stale_reference() {
    State::CLutFile file;
    file.id = "kodak-vision3-250d";
    file.id_hash = 42;  // as a preset may carry it
    file.is_exist = true;
    file.normalize = false;
    file.local_path = "LUTs/film/1.mlut";
    file.cache_dir_path = "/cache/";
    file.storage_dir_path = "/storage/";
    return file;
}

// Copy construction and assignment differ on purpose in one field, id_hash, and agree on the rest.
// Replacing the assignment operator with a defaulted one would carry 42 over and break the last
// check of this group.
TEST(StateProfileReference, CopyKeepsTheHashAssignmentMakesItFromTheIdentifier) {
    const State::CLutFile source = stale_reference();
    const State::CLutFile copy(source);
    EXPECT_EQ(copy.id_hash, 42u);

    State::CLutFile assigned;
    assigned = source;
    EXPECT_EQ(assigned.id, source.id);
    EXPECT_EQ(assigned.is_exist, source.is_exist);
    EXPECT_EQ(assigned.normalize, source.normalize);
    EXPECT_EQ(assigned.local_path, source.local_path);
    EXPECT_EQ(assigned.cache_dir_path, source.cache_dir_path);
    EXPECT_EQ(assigned.storage_dir_path, source.storage_dir_path);
    EXPECT_EQ(assigned.id_hash, network::ProfileInfoProtocol::get_hash("kodak-vision3-250d"));

    // Resetting through assignment gives the hash of the empty identifier, not the all-ones mark.
    assigned = State::CLutFile();
    EXPECT_TRUE(assigned.id.empty());
    EXPECT_EQ(assigned.id_hash, network::ProfileInfoProtocol::get_hash(""));
    EXPECT_NE(assigned.id_hash, std::numeric_limits<std::uint64_t>::max());

    // Fills the reference again after the reset above; otherwise the self-assignment below would
    // start from an empty identifier and could not match source.id.
    assigned = source;
    // Guards against an assignment that clears its target before reading the source, which would
    // wipe the identifier when both are the same object.
    assigned = assigned;  // self-assignment keeps the reference
    EXPECT_EQ(assigned.id, source.id);
}

TEST(StateProfileReference, StateAssignmentMakesEveryReferenceHashAgain) {
    State source;
    source.film.profile = stale_reference();
    // Needed because the assignment just above has already replaced the hash with the one made
    // from the identifier. Without this line the source would hold the right hash, and the test
    // could not tell copying from working it out again.
    source.film.profile.id_hash = 42;
    State target;
    target = source;
    EXPECT_EQ(target.film.profile.id_hash, network::ProfileInfoProtocol::get_hash("kodak-vision3-250d"));
    // Copy construction of the whole state keeps 42, so the difference between copying and
    // assigning a single reference carries through to State.
    EXPECT_EQ(State(source).film.profile.id_hash, 42u);
}

// Records the preset format versions, and those it must not version.
static_assert(!versioned_record<State::Limits>);
// Checked while compiling, so a type in this list that comes to satisfy versioned_record stops the
// build before a test can run.
static_assert(!versioned_record<State::Threshold>);
static_assert(!versioned_record<State::Clipping>);
static_assert(!versioned_record<State::MaskView>);
static_assert(!versioned_record<State::Position>);
static_assert(!versioned_record<State::Grain::CanvasSize>);
static_assert(!versioned_record<State::Bloom::EdgesMask>);
static_assert(!versioned_record<State::Bloom::Emitter>);
static_assert(!versioned_record<State::Bloom::InverseMask>);
static_assert(!versioned_record<State::Halation::Exposure>);
static_assert(!versioned_record<State::Vignette::Gradient>);
static_assert(!versioned_record<State::Blur>);
static_assert(!versioned_record<State::ColorChecker>);

// Pins number and written flag of each listed record together, so raising a version in State needs
// the same change here. A version of 0 is still a version: seven records have it, with written
// set. CLutFile is the one row with written false, although its number is 3.
TEST(StateRecordVersions, EachRecordCarriesItsVersion) {
    struct Row {
        const char* record;
        // Holds a copy of the version constant of the record, so the loop can compare rows without
        // knowing the record types.
        RecordVersion actual;
        std::uint32_t number;
        bool written;
    };
    const Row rows[] = {
        {"State", State::version, 3, true},
        {"Input", State::Input::version, 6, true},
        {"FilmProfile", State::FilmProfile::version, 3, true},
        {"FilmCompression", State::FilmCompression::version, 1, true},
        {"Expand", State::Expand::version, 2, true},
        {"Print", State::Print::version, 5, true},
        {"ColorHead", State::ColorHead::version, 2, true},
        {"SplitToning", State::SplitToning::version, 2, true},
        {"Camera", State::Camera::version, 2, true},
        {"Export", State::Export::version, 2, true},
        {"Grain", State::Grain::version, 4, true},
        {"Halation", State::Halation::version, 3, true},
        {"Bloom", State::Bloom::version, 2, true},
        {"Vignette", State::Vignette::version, 2, true},
        {"FilmBreath", State::FilmBreath::version, 2, true},
        {"GateWeave", State::GateWeave::version, 2, true},
        {"Output", State::Output::version, 4, true},
        {"FalseColors", State::FalseColors::version, 3, true},
        {"ClippingColors", State::ClippingColors::version, 1, true},
        {"CLutFile", State::CLutFile::version, 3, false},
        {"Camera::Exposure", State::Camera::Exposure::version, 0, true},
        {"CAReduction", State::CAReduction::version, 0, true},
        {"WhiteBalance", State::WhiteBalance::version, 0, true},
        {"Cut", State::Cut::version, 0, true},
        {"Segment", State::Segment::version, 0, true},
        {"ColorHead::Blending", State::ColorHead::Blending::version, 0, true},
        {"TimeCurve", State::TimeCurve::version, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(row.actual.number, row.number);
        EXPECT_EQ(row.actual.written, row.written);
    }
}

}  // namespace
}  // namespace tamsolen
