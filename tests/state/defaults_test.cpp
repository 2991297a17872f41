/*
 * Checks the Defaults settings, the flattening of colours into plain float lists, the key the
 * program carries, and the shape rules of ColorCheckerHolder. Defaults is used through its class,
 * so what one test sets is still there for the next in the same process. The order in the file
 * therefore matters: initial values are checked before the setters run, and the key is compared
 * with the build's file before a test replaces it. The chart tests capture stderr because Make
 * writes its diagnostics there.
 */
#include "state/defaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/color_chart_tables.h"
#include "state/color_checker_holder.h"

namespace tamsolen {
namespace {

TEST(Defaults, FlagsBeforeThePluginLoadSetsAnything) {
    EXPECT_TRUE(Defaults::is_camera_supported());
    EXPECT_FALSE(Defaults::is_aces_supported());
    EXPECT_FALSE(Defaults::is_metal_render_supported());
    EXPECT_EQ(Defaults::get_host(), Defaults::Host{0});
    EXPECT_EQ(Defaults::get_overlay_type(), Defaults::OverlayType{0});
    EXPECT_EQ(Defaults::default_profile_id, "kodak-vision3-250d");
}

TEST(Defaults, FlagsKeepWhatTheLoadSets) {
    // Each of the three flags gets the opposite of its initial value, so a setter that did nothing
    // would be noticed.
    Defaults::set_camera_supported(false);
    Defaults::set_aces_supported(true);
    Defaults::set_metal_render_supported(true);
    Defaults::set_host(Defaults::Host{1});
    Defaults::set_overlay_type(Defaults::OverlayType{1000});
    EXPECT_FALSE(Defaults::is_camera_supported());
    EXPECT_TRUE(Defaults::is_aces_supported());
    EXPECT_TRUE(Defaults::is_metal_render_supported());
    EXPECT_EQ(Defaults::get_host(), Defaults::Host{1});
    EXPECT_EQ(Defaults::get_overlay_type(), Defaults::OverlayType{1000});
}

TEST(Defaults, FalseColorMapFlattensToFortyEightFloats) {
    const std::vector<float> map = Defaults::get_color_map();
    ASSERT_EQ(map.size(), 48u);
    EXPECT_EQ(std::vector<float>(map.begin(), map.begin() + 3), (std::vector<float>{0.28f, 0.16f, 0.31f}));
    // Offsets count floats, three to a colour. Entry 12 covers floats 36 to 38, and the last of
    // the 16 colours starts at 45.
    EXPECT_EQ(std::vector<float>(map.begin() + 12 * 3, map.begin() + 13 * 3),
              (std::vector<float>{1.00f, 0.97f, 0.33f}));
    EXPECT_EQ(std::vector<float>(map.end() - 3, map.end()), (std::vector<float>{0.80f, 0.10f, 0.05f}));
}

TEST(Defaults, AnyColourListFlattensInOrder) {
    EXPECT_TRUE(Defaults::get_as_mem({}).empty());
    EXPECT_EQ(Defaults::get_as_mem({{1, 2, 3}, {4, 5, 6}}), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(DefaultsKey, HoldsThirtyTwoBytes) {
    EXPECT_EQ(Defaults::key.size(), Defaults::key_size);
}

// With no key configured the build makes a development key in its tree; the program must carry
// exactly those bytes.
TEST(DefaultsKey, IsTheKeyTheBuildWasConfiguredWith) {
    std::ifstream in(TAMSOLEN_DEVELOPMENT_KEY_FILE);
    if (!in) GTEST_SKIP() << "the build was configured with a key of its own";
    std::string hex;
    in >> hex;
    // Two hex digits make one byte. The stream read stops at whitespace, so a newline at the end
    // of the file does not count towards the length.
    ASSERT_EQ(hex.size(), 2 * Defaults::key_size);
    std::vector<std::uint8_t> expected;
    // Takes the digits in pairs, first pair first, so the text 5a becomes the byte 90. The length
    // check above guarantees that the last pair is complete.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        expected.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(Defaults::key, expected);
}

TEST(DefaultsKey, TestsCanSetTheirOwn) {
    const std::vector<std::uint8_t> test_key(Defaults::key_size, 0x5a);
    Defaults::key = test_key;
    EXPECT_EQ(Defaults::key, test_key);
}

TEST(ColorCheckerHolder, PassportChartHasFourRowsOfSixPatches) {
    // The capture has to start before Make and end right after it. gtest allows one stderr capture
    // at a time, and reading the captured text also restores the stream.
    testing::internal::CaptureStderr();
    const auto chart = ColorCheckerHolder::Make(CCPassport24R0::color_map, 4, 6);
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->get_rows(), 4u);
    EXPECT_EQ(chart->get_cols(), 6u);
    const std::vector<float>& map = chart->get_color_map();
    // 4 rows of 6 patches with 3 floats each make 72.
    ASSERT_EQ(map.size(), 72u);
    EXPECT_EQ(std::vector<float>(map.begin(), map.begin() + 3), (std::vector<float>{32.32f, 18.28f, 22.41f}));
    // Row by row: the first patch of the second row follows the six of the first.
    EXPECT_EQ(std::vector<float>(map.begin() + 18, map.begin() + 21),
              (std::vector<float>{61.09f, 37.72f, 71.71f}));
    EXPECT_EQ(std::vector<float>(map.end() - 3, map.end()), (std::vector<float>{18.29f, -0.40f, -1.39f}));
    // This works only when a shared_ptr already owns the object, so Make has to return the holder
    // under shared ownership.
    EXPECT_EQ(chart->shared_from_this(), chart);

    // One line for the row count is followed by one for each of the four rows. The whole text is
    // compared, so extra output on stderr would fail too.
    std::string expected = "Default rows[4]: 4\n";
    for (int row = 0; row < 4; ++row) expected += "Default cols[6]: 6\n";
    EXPECT_EQ(diagnostics, expected);
}

// A definition of another shape is refused in every build: the chart generator reads exactly
// rows × columns patches from the colour map.
TEST(ColorCheckerHolder, RefusesADefinitionOfAnotherShape) {
    const arma::fvec3 grey{0.5f, 0.5f, 0.5f};
    const std::vector<std::vector<arma::fvec3>> two_by_three(2, std::vector<arma::fvec3>(3, grey));
    std::vector<std::vector<arma::fvec3>> ragged = two_by_three;
    // The rows now have 3 and 2 patches. Row 0 fits a width of 3, so the error has to name row 1.
    ragged[1].pop_back();
    struct Case {
        const char* name;
        // A reference, not a copy, so the definitions have to outlive the cases; both are locals
        // declared before the array.
        const std::vector<std::vector<arma::fvec3>>& definition;
        std::size_t rows, cols;
        const char* message;
    };
    const Case cases[] = {
        {"a row too many", two_by_three, 1, 3,
         "Tamsolen error: Colour chart definition has 2 rows, a chart of 1 x 3 needs as many"},
        {"a row too few", two_by_three, 3, 3,
         "Tamsolen error: Colour chart definition has 2 rows, a chart of 3 x 3 needs as many"},
        {"rows too long", two_by_three, 2, 2,
         "Tamsolen error: Colour chart row 0 has 3 patches, the chart has 2 columns"},
        {"a short row", ragged, 2, 3,
         "Tamsolen error: Colour chart row 1 has 2 patches, the chart has 3 columns"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        try {
            ColorCheckerHolder::Make(c.definition, c.rows, c.cols);
            // Without this line a Make that accepted the wrong shape would pass unnoticed, because
            // the message is checked only in the handler.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        // Ends the capture on both the accepted and the refused path, so the next case can start
        // its own.
        testing::internal::GetCapturedStderr();
    }
    testing::internal::CaptureStderr();
    // The definition refused above is accepted once the shape matches, and it gives 2 × 3 × 3 = 18
    // floats.
    EXPECT_EQ(ColorCheckerHolder::Make(two_by_three, 2, 3)->get_color_map().size(), 18u);
    testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace tamsolen
