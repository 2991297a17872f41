// The input stream spaces the input page offers, as the host feature flags stand.
#include "ofx/stream_input_ofx.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/colour/colour_spaces.h"
#include "state/defaults.h"

namespace tamsolen::processor::ofx {
namespace {

// Keeps the order of the table, so comparing the result checks the order of the rows as well as
// their presence.
std::vector<std::string> ids_of(const StreamInput& inputs) {
    std::vector<std::string> ids;
    for (const auto& space : inputs.get_source()) ids.push_back(space.id.str());
    return ids;
}

struct Flags {
    const char* name;
    bool camera, aces;
    std::vector<std::string> ids;
};

// The three gamma rows are there in every case. ACES support puts four rows after them and camera
// support adds one at the very end, so with both flags on the table has 3 + 4 + 1 = 8 rows.
TEST(StreamInputOfx, TheFlagsChooseTheRows) {
    const Flags cases[] = {
        {"shipped hosts", true, false, {"rec_709_g22", "rec_2020_g22", "apple_gamma", "camera"}},
        {"hosts without camera profiles", false, false, {"rec_709_g22", "rec_2020_g22", "apple_gamma"}},
        {"hosts with ACES",
         true,
         true,
         {"rec_709_g22", "rec_2020_g22", "apple_gamma", "aces_cct_ap1", "dvr_wg_rec709",
          "dvr_wg_intermediate", "cineon_log", "camera"}},
    };
    for (const Flags& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are static state shared by all the tests in the process. Each test sets both
        // before it builds a table, so that none depends on what ran earlier.
        Defaults::set_camera_supported(c.camera);
        Defaults::set_aces_supported(c.aces);
        EXPECT_EQ(ids_of(StreamInputOfx()), c.ids);
    }
}

TEST(StreamInputOfx, EachRowDescribesItsSpace) {
    Defaults::set_camera_supported(true);
    Defaults::set_aces_supported(true);
    const StreamInputOfx inputs;
    // The reference points into inputs, which must outlive it. An id that is not listed does not
    // fail here but yields the default Rec.709 row, so the checks of names and tables below also
    // prove that the right row was found.
    auto at = [&](const char* id) -> const _TSLN_StreamSpace_& {
        return inputs.get_source_by_index(inputs.get_source_index_by_id(id));
    };
    // A default-constructed transform function is the identity that the plain rows are compared
    // with.
    const _TSLN_StreamSpace_::TransformFunction identity;

    const _TSLN_StreamSpace_& rec709 = at("rec_709_g22");
    EXPECT_EQ(rec709.name, "Rec.709");
    EXPECT_EQ(rec709.type, TSLN_TransformSpace);
    EXPECT_TRUE(rec709.expandable);
    EXPECT_EQ(rec709.transform_func, identity);
    EXPECT_TRUE(rec709.transform_lut.is_identity);
    EXPECT_EQ(rec709.transform_lut.forward, stream_space_transform_lut_identity());
    EXPECT_EQ(rec709.transform_lut.inverse, stream_space_transform_lut_identity());
    EXPECT_EQ(at("rec_2020_g22").name, "Rec.2020");

    // The gamma block: the integer 1, then 10/9 (0x3F8E38E4) and 0, 1, 0, 1, 0.
    const _TSLN_StreamSpace_& apple = at("apple_gamma");
    EXPECT_EQ(apple.name, "Apple Gamma 2.0");
    EXPECT_FALSE(apple.transform_func.is_identity);
    // Both matrices, and the curve further down, keep their default values: the gamma block alone
    // makes this transform differ from the identity.
    EXPECT_EQ(apple.transform_func.forward_matrix, _TSLN_StreamSpace_::Matrix{});
    EXPECT_EQ(apple.transform_func.inverse_matrix, _TSLN_StreamSpace_::Matrix{});
    EXPECT_EQ(apple.transform_func.gamma.enabled, 1u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(apple.transform_func.gamma.values[0]), 0x3F8E38E4u);
    const float rest[] = {0, 1, 0, 1, 0};
    // values[0] was checked above, so rest[i] belongs to values[i + 1]: rest[0] is values[1] and
    // rest[4] is values[5].
    for (int i = 0; i < 5; ++i) EXPECT_EQ(apple.transform_func.gamma.values[i + 1], rest[i]) << i;
    EXPECT_EQ(apple.transform_func.curve, _TSLN_StreamSpace_::Curve{});

    const _TSLN_StreamSpace_& aces = at("aces_cct_ap1");
    EXPECT_EQ(aces.name, "ACEScct (AP1)");
    EXPECT_FALSE(aces.expandable);
    EXPECT_FALSE(aces.transform_lut.is_identity);
    // The ACES and log rows carry their conversion in the lookup tables, one for each direction,
    // where Apple Gamma carries its own in the transform function.
    EXPECT_EQ(aces.transform_lut.forward, ocio::TAM2020::forward::lut::params);
    EXPECT_EQ(aces.transform_lut.inverse, ocio::TAM2020::inverse::lut::params);
    EXPECT_EQ(at("dvr_wg_rec709").transform_lut.inverse, ocio::DVRWGRec709::inverse::lut::params);
    EXPECT_EQ(at("dvr_wg_intermediate").transform_lut.forward, ocio::DVRWGIntermediate::forward::lut::params);
    const _TSLN_StreamSpace_& cineon = at("cineon_log");
    EXPECT_EQ(cineon.name, "Cineon Film Log");
    EXPECT_EQ(cineon.transform_lut.forward, ocio::CineonLog::forward::lut::params);
    // Cineon has a table for the forward direction only. Its inverse is an empty parameter set
    // with a null last member, which is not the same as the identity parameters of the plain rows.
    EXPECT_EQ(cineon.transform_lut.inverse, (lut::params{false, {}, 0, 0, {}, nullptr}));

    const _TSLN_StreamSpace_& camera = at("camera");
    EXPECT_EQ(camera.name, "Choose Camera");
    // The camera row differs from the others by its type, not by its transform: its table is the
    // identity.
    EXPECT_EQ(camera.type, TSLN_CameraInput);
    EXPECT_TRUE(camera.expandable);
    EXPECT_TRUE(camera.transform_lut.is_identity);
}

TEST(StreamInputOfx, AnUnlistedIdGivesTheDefaultSpace) {
    Defaults::set_camera_supported(true);
    Defaults::set_aces_supported(false);
    StreamInputOfx inputs;
    // With ACES off the row does not exist, so the search returns not_found. Passing that value on
    // to get_source_by_index is allowed and gives the first row's space instead of reading out of
    // range.
    EXPECT_EQ(inputs.get_source_index_by_id("aces_cct_ap1"), StreamInput::not_found);
    const _TSLN_StreamSpace_& fallback =
        inputs.get_source_by_index(inputs.get_source_index_by_id("aces_cct_ap1"));
    EXPECT_EQ(fallback.id, "rec_709_g22");
    EXPECT_EQ(fallback.name, "Rec.709");
    // A second space of a listed id is refused.
    _TSLN_StreamSpace_ again;
    again.id.assign("camera");
    EXPECT_FALSE(inputs.add(again));
    // Still the three gamma rows and the camera: the refused space left nothing behind.
    EXPECT_EQ(inputs.sources_size(), 4u);
}

TEST(StreamInputOfx, ATableKeepsTheFlagsItWasBuiltWith) {
    Defaults::set_camera_supported(true);
    Defaults::set_aces_supported(false);
    const StreamInputOfx built;
    // Changed after the table was built. The old table keeps its 3 + 1 rows, while a table built
    // from now on has 3.
    Defaults::set_camera_supported(false);
    EXPECT_EQ(built.sources_size(), 4u);
    EXPECT_EQ(StreamInputOfx().sources_size(), 3u);
}

}  // namespace
}  // namespace tamsolen::processor::ofx
