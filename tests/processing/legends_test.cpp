// The false-colour legends that the build draws: their files in the bundle's resources equal the
// bytes built into the plug-in, and probes at known places find the bar, the panel and the ticks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "processing/passes/overlay_images.h"

using namespace tamsolen;

namespace {

const std::string kResources = TAMSOLEN_LEGEND_DIR;

// A file that cannot be opened gives an empty vector rather than an error, because the iterator
// over a failed stream equals the end iterator at once. load() turns that case into a test
// failure.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Legend {
    std::vector<uint8_t> bytes;
    cv::Mat image;  // blue, green, red, alpha
};

// The checks in here are EXPECTs, so the function returns even after a failure. Callers must
// therefore test the image for emptiness before they probe it, since reading a pixel of an empty
// matrix is undefined.
Legend load(const std::string& name, const std::vector<overlay::ItemInfo>& items) {
    Legend legend{file_bytes(kResources + "/" + name + ".png"), {}};
    EXPECT_FALSE(legend.bytes.empty()) << name;
    for (const auto& item : items) {
        // Each class's built-in bytes are compared with the same file, so the classes differ in
        // name only and share one picture.
        EXPECT_EQ(std::vector<uint8_t>(item.data, item.data + item.size), legend.bytes) << item.name;
    }
    // The unchanged mode keeps the alpha channel. The default mode would give three channels, and
    // the four-byte reads in rgba() would then land on the wrong pixels.
    legend.image = cv::imdecode(legend.bytes, cv::IMREAD_UNCHANGED);
    return legend;
}

// (red, green, blue, alpha) at (x, y).
std::array<int, 4> rgba(const cv::Mat& image, int x, int y) {
    // OpenCV addresses a pixel by row first, hence y before x.
    const cv::Vec4b p = image.at<cv::Vec4b>(y, x);
    return {p[2], p[1], p[0], p[3]};
}

TEST(Legends, BothAreUhdRgbaImagesListedForEveryClass) {
    EXPECT_EQ(overlay::false_color_gradients.size(), 3u);
    EXPECT_EQ(overlay::false_color_gradients[0].name, "falsecolor_gradient_1k");
    EXPECT_EQ(overlay::false_color_gradients[2].name, "falsecolor_gradient_8k");
    EXPECT_EQ(overlay::false_color_scales[1].name, "falsecolor_scale_4k");
    for (const auto& [name, items] : {std::pair{"falsecolor_gradient", &overlay::false_color_gradients},
                                      std::pair{"falsecolor_scale", &overlay::false_color_scales}}) {
        const Legend legend = load(name, *items);
        ASSERT_FALSE(legend.image.empty()) << name;
        EXPECT_EQ(legend.image.cols, 3840) << name;
        EXPECT_EQ(legend.image.rows, 2160) << name;
        EXPECT_EQ(legend.image.type(), CV_8UC4) << name;
    }
}

TEST(Legends, TheGradientIsAnOpaqueRampFromWhiteDownToBlack) {
    const cv::Mat g = load("falsecolor_gradient", overlay::false_color_gradients).image;
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(rgba(g, 190, 151), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(rgba(g, 190, 2008), (std::array<int, 4>{0, 0, 0, 255}));
    // The probes from here on sit on both sides of each edge: the bar fills columns 163 to 222 and
    // rows 151 to 2008, and the pixel next to it is already fully transparent.
    EXPECT_EQ(rgba(g, 100, 500)[3], 0);
    EXPECT_EQ(rgba(g, 163, 1000)[3], 255);
    EXPECT_EQ(rgba(g, 222, 1000)[3], 255);
    EXPECT_EQ(rgba(g, 162, 1000)[3], 0);
    EXPECT_EQ(rgba(g, 223, 1000)[3], 0);
    EXPECT_EQ(rgba(g, 190, 150)[3], 0);
    EXPECT_EQ(rgba(g, 190, 2009)[3], 0);
    // Linear in the 8-bit value: never rising downwards, halfway at the middle row.
    for (int y = 152; y <= 2008; ++y) ASSERT_LE(rgba(g, 190, y)[0], rgba(g, 190, y - 1)[0]) << y;
    // The middle row is (151 + 2008) / 2 = 1079. A linear ramp gives 255 × (2008 − 1079) / 1857 ≈
    // 127.6 there, which is within 1 of 128.
    EXPECT_NEAR(rgba(g, 190, (151 + 2008) / 2)[0], 128, 1);
}

TEST(Legends, TheScaleIsATranslucentPanelWithWhiteTicksAndNumerals) {
    const cv::Mat s = load("falsecolor_scale", overlay::false_color_scales).image;
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(rgba(s, 50, 500), (std::array<int, 4>{127, 127, 127, 129}));
    EXPECT_EQ(rgba(s, 150, 155), (std::array<int, 4>{255, 255, 255, 255}));
    // The first tick starts at row 151 and the last ends at 1999 + 9 = 2008, flush with the ends
    // of the gradient's bar.
    for (int tick : {151, 1096, 1999}) {
        EXPECT_EQ(rgba(s, 145, tick)[3], 255) << tick;
        EXPECT_EQ(rgba(s, 162, tick + 9)[3], 255) << tick;
        EXPECT_EQ(rgba(s, 162, tick + 10)[3], 129) << tick;
        // White numerals left of each tick, right-aligned at the same distance from it.
        int lit = 0, rightmost = -1;
        // Full opacity tells numerals from the panel, whose alpha is 129, so half-covered pixels
        // at a glyph's edge do not count. The columns stop before 145, where the tick itself
        // starts and would otherwise be counted.
        for (int y = tick - 20; y < tick + 30; ++y)
            for (int x = 0; x < 145; ++x)
                if (rgba(s, x, y)[3] == 255) ++lit, rightmost = std::max(rightmost, x);
        EXPECT_GT(lit, 100) << tick;
        // Columns 135 to 144 thus stay clear between the numerals and the tick.
        EXPECT_EQ(rightmost, 134) << tick;
    }
    EXPECT_EQ(rgba(s, 50, 104)[3], 0);
    EXPECT_EQ(rgba(s, 50, 2055)[3], 0);
    EXPECT_EQ(rgba(s, 163, 500)[3], 0);
}

}  // namespace
