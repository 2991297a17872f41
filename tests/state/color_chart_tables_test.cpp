// The reference colours of the three built-in charts: their shapes, the values the charts are known
// by, the 140-patch chart against the chart maker's published measurement, and the 96-patch chart
// built from it.

#include "state/color_chart_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tamsolen {
namespace {

using Table = std::vector<std::vector<arma::fvec3>>;

// The chart maker's measurement of the 140-patch chart, kept beside the project.
const std::filesystem::path kReference = std::filesystem::path(TAMSOLEN_SOURCE_DIR) / ".." / "shared" /
                                         "data" / "colour-charts" / "sg140-lab-d50.csv";

// The pointer refers to the chart's own table, so the sizes are checked on the shared data and not
// on a copy.
struct Shape {
    const char* chart;
    const Table* table;
    std::size_t rows, cols;
};

TEST(ColorChartTables, EachChartHasItsRowsAndColumns) {
    const Shape shapes[] = {
        {"SG140", &SGColorChecker140R0::color_map, 10, 14},
        {"SG96", &SGColorChecker96R0::color_map, 8, 12},
        {"CC24", &CCPassport24R0::color_map, 4, 6},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.chart);
        // A wrong row count ends the whole test, while a wrong row width is only recorded and the
        // loop goes on.
        ASSERT_EQ(s.table->size(), s.rows);
        for (const auto& row : *s.table) EXPECT_EQ(row.size(), s.cols);
    }
}

// A patch the charts are known by, with its row and column.
struct Patch {
    // Says which chart the patch belongs to; the test compares this address with those of the
    // three tables to find a name for its messages.
    const Table* table;
    std::size_t row, col;
    float L, a, b;
};

// These are references to the charts' own tables. Binding them and taking their addresses reads no
// contents, so the patch list below does not depend on the tables being filled first during static
// initialisation.
const Table& cc24 = CCPassport24R0::color_map;
const Table& sg140 = SGColorChecker140R0::color_map;
const Table& sg96 = SGColorChecker96R0::color_map;

const Patch kKnownPatches[] = {
    // The passport chart, whole.
    {&cc24, 0, 0, 32.32f, 18.28f, 22.41f},
    {&cc24, 0, 1, 63.18f, 21.31f, 19.65f},
    {&cc24, 0, 2, 46.05f, -3.91f, -25.29f},
    {&cc24, 0, 3, 38.60f, -16.40f, 28.80f},
    {&cc24, 0, 4, 51.81f, 9.02f, -26.20f},
    {&cc24, 0, 5, 69.05f, -33.93f, -0.92f},
    {&cc24, 1, 0, 61.09f, 37.72f, 71.71f},
    {&cc24, 1, 1, 35.17f, 13.07f, -50.51f},
    {&cc24, 1, 2, 47.73f, 52.83f, 21.86f},
    {&cc24, 1, 3, 22.83f, 27.79f, -25.43f},
    {&cc24, 1, 4, 70.74f, -24.11f, 64.14f},
    {&cc24, 1, 5, 69.80f, 19.62f, 78.38f},
    {&cc24, 2, 0, 20.32f, 20.72f, -57.78f},
    {&cc24, 2, 1, 52.19f, -43.43f, 37.01f},
    {&cc24, 2, 2, 37.71f, 63.42f, 40.47f},
    {&cc24, 2, 3, 80.93f, 4.10f, 88.03f},
    {&cc24, 2, 4, 48.51f, 57.15f, -13.84f},
    {&cc24, 2, 5, 47.90f, -31.56f, -30.85f},
    {&cc24, 3, 0, 96.67f, -1.22f, 1.01f},
    {&cc24, 3, 1, 79.71f, 0.05f, 0.09f},
    {&cc24, 3, 2, 65.50f, -0.18f, -0.35f},
    {&cc24, 3, 3, 49.67f, -0.03f, 0.19f},
    {&cc24, 3, 4, 35.84f, -0.15f, -0.59f},
    {&cc24, 3, 5, 18.29f, -0.40f, -1.39f},
    // The 140-patch chart's top row, part of its neutral ring.
    {&sg140, 0, 0, 96.71f, -0.62f, 2.06f},
    {&sg140, 0, 1, 49.70f, 0.12f, 0.68f},
    {&sg140, 0, 2, 8.13f, 0.15f, -0.76f},
    {&sg140, 0, 3, 96.79f, -0.66f, 1.99f},
    {&sg140, 0, 4, 49.79f, 0.13f, 0.66f},
    {&sg140, 0, 5, 8.09f, 0.19f, -0.69f},
    {&sg140, 0, 6, 96.70f, -0.66f, 1.97f},
    {&sg140, 0, 7, 49.74f, 0.14f, 0.68f},
    {&sg140, 0, 8, 8.10f, 0.19f, -0.93f},
    {&sg140, 0, 9, 96.69f, -0.67f, 1.95f},
    {&sg140, 0, 10, 49.72f, 0.12f, 0.64f},
    {&sg140, 0, 11, 8.08f, 0.13f, -0.81f},
    {&sg140, 0, 12, 49.71f, 0.12f, 0.62f},
    {&sg140, 0, 13, 96.79f, -0.67f, 1.97f},
    // Its row 4, with the neutral ramp in columns 4 to 9.
    {&sg140, 4, 0, 8.17f, 0.15f, -0.65f},
    {&sg140, 4, 1, 49.56f, -13.90f, -49.65f},
    {&sg140, 4, 2, 60.13f, -17.88f, -32.08f},
    {&sg140, 4, 3, 85.26f, 13.37f, 7.95f},
    {&sg140, 4, 4, 96.78f, -0.66f, 2.01f},
    {&sg140, 4, 5, 79.65f, -0.08f, 0.62f},
    {&sg140, 4, 6, 65.22f, -0.27f, 0.16f},
    {&sg140, 4, 7, 49.71f, 0.12f, 0.69f},
    {&sg140, 4, 8, 34.85f, -0.21f, 0.73f},
    {&sg140, 4, 9, 15.43f, -0.24f, -0.25f},
    {&sg140, 4, 10, 83.63f, -12.47f, -8.89f},
    {&sg140, 4, 11, 62.20f, 37.45f, 18.18f},
    {&sg140, 4, 12, 53.13f, 68.44f, 49.57f},
    {&sg140, 4, 13, 49.80f, 0.11f, 0.67f},
    // The 96-patch chart's first and last patches and its row 3.
    {&sg96, 0, 0, 33.15f, 51.09f, -9.76f},
    {&sg96, 7, 11, 21.30f, 13.01f, 17.16f},
    {&sg96, 3, 0, 50.07f, -14.62f, -49.19f},
    {&sg96, 3, 1, 59.73f, -16.72f, -32.54f},
    {&sg96, 3, 2, 85.16f, 13.82f, 7.74f},
    {&sg96, 3, 3, 96.84f, -1.25f, 1.15f},
    {&sg96, 3, 4, 79.97f, 0.09f, 0.14f},
    {&sg96, 3, 5, 65.67f, -0.18f, -0.24f},
    {&sg96, 3, 6, 49.75f, -0.03f, 0.12f},
    {&sg96, 3, 7, 35.88f, -0.19f, -0.54f},
    {&sg96, 3, 8, 18.07f, -0.42f, -1.37f},
    {&sg96, 3, 9, 83.45f, -12.64f, -9.52f},
    {&sg96, 3, 10, 62.41f, 37.19f, 17.81f},
    {&sg96, 3, 11, 54.36f, 67.66f, 51.10f},
};

TEST(ColorChartTables, KnownPatchesHoldTheirValuesExactly) {
    // The list has 24 patches of the passport chart, 28 of the 140-patch chart and 14 of the
    // 96-patch chart, so 66 × 3 = 198 values. The count has to change together with the list.
    EXPECT_EQ(std::size(kKnownPatches) * 3, 198u);
    for (const Patch& p : kKnownPatches) {
        const arma::fvec3& v = (*p.table)[p.row][p.col];
        const char* chart = p.table == &cc24 ? "CC24" : p.table == &sg140 ? "SG140" : "SG96";
        SCOPED_TRACE(::testing::Message() << chart << " row " << p.row << " column " << p.col);
        // Exact equality works because the same decimal always converts to the same float; a
        // tolerance would hide a wrong last digit.
        EXPECT_EQ(v[0], p.L);
        EXPECT_EQ(v[1], p.a);
        EXPECT_EQ(v[2], p.b);
    }
}

TEST(ColorChartTables, EveryValueIsTheFloatNearestToTwoDecimals) {
    // The value is widened to double before rounding to hundredths. For example, 32.32f is about
    // 32.3199997, times 100 gives about 3231.99997, which rounds to 3232, and 32.32 narrowed again
    // is the same float. A value with a third decimal, such as 32.325, would come back different
    // and fail.
    for (const Table* table : {&cc24, &sg140, &sg96})
        for (const auto& row : *table)
            for (const auto& patch : row)
                for (float v : patch)
                    EXPECT_EQ(v, static_cast<float>(std::round(double(v) * 100.0) / 100.0)) << v;
}

// The smallest and largest L*, a* and b* of a table.
struct Range {
    // The limits start inverted and far outside the tables' values, so the first patch replaces
    // both. An empty table would return them unchanged.
    std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
};
Range range_of(const Table& table) {
    Range r;
    for (const auto& row : table)
        for (const auto& patch : row)
            for (int i = 0; i < 3; ++i) {
                r.low[i] = std::min(r.low[i], patch[i]);
                r.high[i] = std::max(r.high[i], patch[i]);
            }
    return r;
}

TEST(ColorChartTables, TheSG140ChartSpansItsMeasuredRanges) {
    const Range r = range_of(sg140);
    // Equality means that no patch goes past a limit and that at least one reaches it. For
    // example, the highest a*, 68.44, is in row 4, column 12.
    EXPECT_EQ(r.low, (std::array<float, 3>{7.97f, -54.33f, -61.05f}));
    EXPECT_EQ(r.high, (std::array<float, 3>{96.79f, 68.44f, 96.68f}));
}

TEST(ColorChartTables, TheSG96ChartStaysWithinItsMeasuredRanges) {
    const Range r = range_of(sg96);
    const std::array<float, 3> low{7.33f, -52.44f, -58.16f}, high{96.84f, 67.66f, 96.41f};
    // Only the bounds are checked here, because a borrowed patch that stays inside them need not
    // reach any of them.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(r.low[i], low[i]) << i;
        EXPECT_LE(r.high[i], high[i]) << i;
    }
    // Its lightest patch and its reddest are its own measurement.
    EXPECT_EQ(r.high[0], 96.84f);
    // This is row 3, column 11. The patch in the matching place of the 140-patch chart has 68.44,
    // which is above the limit, but row 3 is not borrowed.
    EXPECT_EQ(r.high[1], 67.66f);
}

TEST(ColorChartTables, TheSG140RingHoldsOnlyNeutralsOfThreeLevels) {
    const float levels[] = {96.7f, 49.7f, 8.1f};
    int ring = 0;
    for (std::size_t r = 0; r < sg140.size(); ++r)
        for (std::size_t c = 0; c < sg140[r].size(); ++c) {
            // Skips the inside of the chart and keeps rows 0 and 9 and columns 0 and 13. Each cell
            // is visited once, so a corner counts once.
            if (r != 0 && r != 9 && c != 0 && c != 13) continue;
            ++ring;
            const arma::fvec3& p = sg140[r][c];
            SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
            // The distance of a* and b* from zero is the chroma. The limit leaves room for a
            // slightly yellow white: row 0, column 0 has -0.62 and 2.06, which gives about 2.15.
            EXPECT_LT(std::hypot(p[1], p[2]), 2.5f);
            // Picks the level closest to the patch's own L*, so 49.79 is compared with 49.7 and
            // passes with a difference of 0.09. The order of white, grey and black around the ring
            // is not checked.
            const float nearest =
                *std::min_element(std::begin(levels), std::end(levels),
                                  [&](float x, float y) { return std::abs(x - p[0]) < std::abs(y - p[0]); });
            EXPECT_NEAR(p[0], nearest, 0.2f);
        }
    // Two full rows of 14, plus the 8 cells that each side column has left between them, make 44.
    EXPECT_EQ(ring, 2 * 14 + 2 * 8);
}

TEST(ColorChartTables, TheSG140ChartIsThePublishedMeasurement) {
    std::ifstream in(kReference);
    if (!in) GTEST_SKIP() << "the reference measurement is not beside the project: " << kReference;
    std::string line;
    std::getline(in, line);
    // The parsing below takes the fields by position, so another column order has to stop the test
    // here. The header is compared whole, and a carriage return left at its end would fail as
    // well.
    ASSERT_EQ(line, "row,column,L,a,b");
    int patches = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string row, col, L, a, b;
        std::getline(fields, row, ',');
        std::getline(fields, col, ',');
        std::getline(fields, L, ',');
        std::getline(fields, a, ',');
        std::getline(fields, b, ',');
        // Rows and columns count from zero. The at calls throw for a position outside the table,
        // and stoul throws for a field that does not start with a number, so a bad line fails the
        // test instead of reading past the table.
        const arma::fvec3& p = sg140.at(std::stoul(row)).at(std::stoul(col));
        SCOPED_TRACE(line);
        EXPECT_EQ(p[0], std::stof(L));
        EXPECT_EQ(p[1], std::stof(a));
        EXPECT_EQ(p[2], std::stof(b));
        ++patches;
    }
    // The loop alone would accept a file that was cut short; 10 × 14 patches have to have been
    // compared.
    EXPECT_EQ(patches, 140);
}

// Patches of the SG96 chart that are its own measurement; the others are borrowed from SG140.
bool measured_on_sg96(std::size_t row, std::size_t col) {
    // Row 3 has 12 patches and the two opposite corners lie outside it, which makes 14 measured
    // patches and leaves 96 - 14 = 82 borrowed ones.
    return row == 3 || (row == 0 && col == 0) || (row == 7 && col == 11);
}

TEST(ColorChartTables, TheSG96ChartBorrowsTheSG140InnerPatchesWithinItsRanges) {
    // These are the same limits as in the range test above, so the two places have to change
    // together.
    const std::array<float, 3> low{7.33f, -52.44f, -58.16f}, high{96.84f, 67.66f, 96.41f};
    int borrowed = 0, held = 0;
    for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t c = 0; c < 12; ++c) {
            if (measured_on_sg96(r, c)) continue;
            ++borrowed;
            // The 8 × 12 chart corresponds to the 10 × 14 chart without its neutral ring, hence
            // the shift by one. The last position, row 7 and column 11, maps to row 8 and column
            // 12, still inside the ring.
            const arma::fvec3& inner = sg140[r + 1][c + 1];
            SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
            for (int i = 0; i < 3; ++i) {
                // Each component is held on its own, so a b* of 96.68 would become 96.41 while the
                // patch kept its L* and a*.
                const float expected = std::clamp(inner[i], low[i], high[i]);
                // Adds 1 for each component that the limits moved, so a patch can count up to
                // three times.
                held += expected != inner[i];
                EXPECT_EQ(sg96[r][c][i], expected);
            }
        }
    EXPECT_EQ(borrowed, 96 - 14);
    // Shows that the limits really take effect: they move 5 of the 82 × 3 = 246 compared values.
    EXPECT_EQ(held, 5);
}

}  // namespace
}  // namespace tamsolen
