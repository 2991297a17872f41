// The colour-chart generator: what it binds for each chart, and the chart it draws into 32-bit and
// 16-bit float frames, checked against a conversion of the reference values of its own.

#include "processing/passes/color_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/colour_chart_reference.h"
#include "metallib/half.h"
#include "state/color_chart_tables.h"
#include "state/settings.h"
#include "tests/processing/picture.h"

using namespace tamsolen;
using namespace tamsolen::test;

namespace {

// Keeps what a dispatch would bind, by index.
class RecordingEncoder : public CommandEncoder {
  public:
    size_t get_block_max_size() const override { return 1024; }
    void set(const std::shared_ptr<TextureHolder>& texture, int index) override { textures[index] = texture; }
    void set(const std::shared_ptr<MemoryHolder>& buffer, int index) override { buffers[index] = buffer; }
    // Copies the bytes while the caller's pointer is still valid, as the value may be a local that
    // is gone once setup returns. A second call for the same index replaces the first.
    void set(const void* data, size_t length, int index) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes[index].assign(p, p + length);
    }
    using CommandEncoder::set;

    // An index that was never bound makes at() throw, which fails the test. A wrong size is
    // recorded by a check that does not stop the test, so the copy takes the smaller length and
    // stays within both the stored bytes and v.
    std::int32_t int_at(int index) const {
        std::int32_t v = 0;
        const auto& b = bytes.at(index);
        EXPECT_EQ(b.size(), sizeof v);
        std::memcpy(&v, b.data(), std::min(b.size(), sizeof v));
        return v;
    }
    // get_contents returns a value that reads as false on success. The raw bytes are then cut into
    // whole floats: the 288 bytes of a 24-patch chart give 72 floats, three for each patch.
    std::vector<float> floats_at(int index) const {
        std::vector<std::uint8_t> raw;
        EXPECT_FALSE(buffers.at(index)->get_contents(raw));
        std::vector<float> v(raw.size() / sizeof(float));
        std::memcpy(v.data(), raw.data(), v.size() * sizeof(float));
        return v;
    }

    std::map<int, std::shared_ptr<TextureHolder>> textures;
    std::map<int, std::shared_ptr<MemoryHolder>> buffers;
    std::map<int, std::vector<std::uint8_t>> bytes;
};

using Settings::Main::ColorChecker::cc_list;
using Settings::Main::ColorChecker::names;

// One chart and the bindings expected for it. The byte count is rows × cols × 3 floats × 4 bytes,
// so 4 × 6 patches take 288 bytes and the single patch used without a chart takes 12.
struct Binding {
    const char* chart;  // a name of the chart list, or "" for no chart
    size_t bytes;
    std::int32_t rows, cols;
};

struct ColorCheckerTest : PictureFixture {
    // The position of a name in names serves as the index into charts, so both lists have to keep
    // the same order. An empty name gives a null holder, which is how a test asks for no chart.
    std::shared_ptr<ColorCheckerHolder> chart(const std::string& name) const {
        if (name.empty()) return nullptr;
        const auto at = std::find(names.begin(), names.end(), name);
        EXPECT_NE(at, names.end()) << name;
        return charts.at(size_t(at - names.begin()));
    }
    // Calls setup directly, so the bindings can be examined without a dispatch and without source
    // or destination textures.
    RecordingEncoder bind(CCGenerator& generator) const {
        RecordingEncoder e;
        generator.setup(e);
        return e;
    }
    const cc_list charts;
};

TEST_F(ColorCheckerTest, EachChartBindsItsPatchesRowsAndColumns) {
    const Binding cases[] = {
        {"CC24 Passport", 288, 4, 6},
        {"SG140, R0 (Varno Lab)", 1680, 10, 14},
        {"SG96, R0 (Varno Lab)", 1152, 8, 12},
        {"", 12, 1, 1},
    };
    for (const Binding& c : cases) {
        SCOPED_TRACE(*c.chart ? c.chart : "no chart");
        const auto holder = chart(c.chart);
        CCGenerator generator(q(), nullptr, nullptr, holder, false, kLibrary);
        const RecordingEncoder e = bind(generator);
        ASSERT_TRUE(e.buffers.count(2));
        EXPECT_EQ(e.buffers.at(2)->get_length(), c.bytes);
        EXPECT_EQ(e.int_at(3), c.rows);
        EXPECT_EQ(e.int_at(4), c.cols);
        // Without a chart the expected buffer is a single white patch, in a grid of 1 × 1.
        const std::vector<float> expected =
            holder ? holder->get_color_map() : std::vector<float>{1.0f, 1.0f, 1.0f};
        EXPECT_EQ(e.floats_at(2), expected);
    }
}

TEST_F(ColorCheckerTest, AnotherChartReplacesTheBufferAndTheGrid) {
    CCGenerator generator(q(), nullptr, nullptr, chart("CC24 Passport"), false, kLibrary);
    // Holding the old buffer keeps its memory in use, so the new one cannot turn up at the same
    // address and the pointer comparison below is meaningful.
    const std::shared_ptr<MemoryHolder> before = generator.get_colors();
    generator.set_cc(chart("SG140, R0 (Varno Lab)"));
    const RecordingEncoder e = bind(generator);
    EXPECT_NE(e.buffers.at(2), before);
    EXPECT_EQ(e.buffers.at(2)->get_length(), 1680u);
    EXPECT_EQ(e.int_at(3), 10);
    EXPECT_EQ(e.int_at(4), 14);
}

TEST_F(ColorCheckerTest, AChartWithoutPatchesIsRefused) {
    const auto empty = ColorCheckerHolder::Make({}, 0, 0);
    EXPECT_THROW(CCGenerator(q(), nullptr, nullptr, empty, false, kLibrary), std::runtime_error);
}

// Computed apart from the kernel, so a mistake in the kernel's conversion shows up as a difference
// and does not cancel out.
std::array<double, 3> reference_rgb(const arma::fvec3& lab) {
    return fixtures::chart_patch_rgb(lab[0], lab[1], lab[2]);
}

// A chart drawn into a frame of one of the two float formats, read back as floats.
struct Drawn {
    size_t width, height;
    std::vector<float> texels;
    // Four floats a texel, row by row: in a frame 240 wide, texel (2, 1) starts at (240 + 2) × 4 =
    // 968. The caller keeps x and y inside the frame.
    const float* at(size_t x, size_t y) const { return &texels[(y * width + x) * 4]; }
};

struct Format {
    const char* name;
    TextureDesc::PixelFormat format;
    float tolerance;  // against the reference; the 16-bit frame rounds to its step
};
const Format kFormats[] = {{"32-bit float", TextureDesc::rgba32float, 2e-4f},
                           {"16-bit float", TextureDesc::rgba16float, 1.0f / 1024.0f}};

struct ChartDrawing : ColorCheckerTest {
    Drawn draw(const std::shared_ptr<ColorCheckerHolder>& holder, size_t width, size_t height,
               TextureDesc::PixelFormat format) const {
        TextureDesc d;
        d.width = width;
        d.height = height;
        d.pixel_format = format;
        // The source is an even 0.5 with the destination's size. A generator that let it through
        // would show grey where a chart colour or black is expected.
        auto source = frame(std::vector<float>(width * height * 4, 0.5f), width, height);
        auto destination = d.make(q());
        CCGenerator generator(q(), nullptr, nullptr, holder, false, kLibrary);
        generator.set_source(source);
        generator.set_destination(destination);
        generator.process();
        Drawn out{width, height, std::vector<float>(width * height * 4)};
        if (format == TextureDesc::rgba32float) {
            EXPECT_FALSE(destination->get_contents(out.texels));
        } else {
            // The 16-bit frame holds two bytes a channel, so it is read raw into integers and each
            // is then widened. The length passed is in bytes, not in elements.
            std::vector<std::uint16_t> halves(width * height * 4);
            EXPECT_FALSE(destination->get_contents(halves.data(), halves.size() * sizeof(std::uint16_t)));
            for (size_t i = 0; i < halves.size(); ++i) out.texels[i] = tsln::kl::half_to_float(halves[i]);
        }
        return out;
    }
    // The centre texel of chart patch (row, col), the chart's row 0 at the top of the picture,
    // where the texture's last rows are.
    static const float* centre(const Drawn& d, size_t rows, size_t cols, size_t row, size_t col) {
        const fixtures::Texel t = fixtures::chart_patch_centre(d.width, d.height, rows, cols, row, col);
        return d.at(t.x, t.y);
    }
};

TEST_F(ChartDrawing, PassportPatchCentresAreTheirReferenceColours) {
    const auto holder = chart("CC24 Passport");
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const Drawn d = draw(holder, 240, 160, f.format);
        for (size_t r = 0; r < 4; ++r)
            for (size_t c = 0; c < 6; ++c) {
                SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
                const std::array<double, 3> expected = reference_rgb(CCPassport24R0::color_map[r][c]);
                const float* texel = centre(d, 4, 6, r, c);
                for (int i = 0; i < 3; ++i) EXPECT_NEAR(texel[i], expected[i], f.tolerance) << i;
                EXPECT_EQ(texel[3], 1.0f);
            }
    }
}

TEST_F(ChartDrawing, NeutralPatchesAreGrey) {
    // The passport's neutral row, its measured tint taken out.
    std::vector<arma::fvec3> neutrals;
    // Keeping only the first Lab component and setting the other two to zero makes the colour
    // neutral, so red, green and blue should come out equal.
    for (const auto& p : CCPassport24R0::color_map[3]) neutrals.push_back({p[0], 0.0f, 0.0f});
    const auto holder = ColorCheckerHolder::Make({neutrals}, 1, neutrals.size());
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const Drawn d = draw(holder, 120, 20, f.format);
        for (size_t c = 0; c < neutrals.size(); ++c) {
            const float* texel = centre(d, 1, neutrals.size(), 0, c);
            EXPECT_NEAR(texel[0], texel[1], kSixteenBitStep) << c;
            EXPECT_NEAR(texel[1], texel[2], kSixteenBitStep) << c;
            EXPECT_NEAR(texel[0], reference_rgb(neutrals[c])[0], f.tolerance) << c;
        }
    }
    // The measured row itself carries its small tint: at most 0.012 between channels.
    const Drawn d = draw(chart("CC24 Passport"), 240, 160, TextureDesc::rgba32float);
    for (size_t c = 0; c < 6; ++c) {
        const float* texel = centre(d, 4, 6, 3, c);
        EXPECT_LT(std::max({texel[0], texel[1], texel[2]}) - std::min({texel[0], texel[1], texel[2]}), 0.0125f)
            << c;
    }
}

TEST_F(ChartDrawing, PatchesArePartedByABlackLine) {
    // 240 × 160 for 6 × 4 patches: cells of 40 × 40, a margin of 2 on every side.
    const Drawn d = draw(chart("CC24 Passport"), 240, 160, TextureDesc::rgba32float);
    const std::array<float, 4> black{0, 0, 0, 1};
    auto texel = [&](size_t x, size_t y) {
        const float* t = d.at(x, y);
        return std::array<float, 4>{t[0], t[1], t[2], t[3]};
    };
    // Row 20 runs through the middle of the first row of cells. Columns 38 and 39 are the margin
    // of the first cell, 40 and 41 that of the second, so the line between two patches is four
    // texels wide. Column 239 is the frame's last.
    for (size_t x : {0u, 1u, 38u, 39u, 40u, 41u, 239u}) EXPECT_EQ(texel(x, 20), black) << x;
    for (size_t y : {0u, 1u, 38u, 41u, 159u}) EXPECT_EQ(texel(20, y), black) << y;
    // Columns 2 and 37 are the first and last inside the first patch and 42 is the first of the
    // next, which pins the margin to exactly two texels.
    for (size_t x : {2u, 37u, 42u}) EXPECT_NE(texel(x, 20), black) << x;
    // Within a patch every texel is the same.
    EXPECT_EQ(texel(2, 2), texel(37, 37));
}

TEST_F(ChartDrawing, FramesSmallerThanTheGridAreFilled) {
    const auto holder = chart("SG140, R0 (Varno Lab)");
    for (const Format& f : kFormats) {
        // The grid is 14 columns by 10 rows. 5 × 3 and 1 × 1 have fewer texels than patches, 13 ×
        // 11 is one column short, and 29 × 21 has just over two texels a cell, less than margins
        // of two on both sides would take.
        for (const auto& [w, h] : {std::pair<size_t, size_t>{5, 3}, {1, 1}, {13, 11}, {29, 21}}) {
            SCOPED_TRACE(::testing::Message() << f.name << " " << w << " x " << h);
            const Drawn d = draw(holder, w, h, f.format);
            for (size_t i = 0; i < w * h; ++i) {
                EXPECT_EQ(d.texels[i * 4 + 3], 1.0f) << i;
                for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(d.texels[i * 4 + k])) << i;
            }
        }
    }
}

}  // namespace
