// The overlay pass: fitting keeps the aspect ratio and centres the fitted copy, refits on a new
// overlay or destination size only, draws the copy over the frame, and passes the frame through
// without an overlay.
#include "gpu/passes/overlay.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "frame_fixture.h"

using namespace tamsolen;
using test::floats_of;
using test::frame_desc;
using test::kInstalledLibrary;

namespace {

struct OverlayTest : test::FrameFixture {
    OverlayKernel pass(const std::shared_ptr<TextureHolder>& frame,
                       const std::shared_ptr<TextureHolder>& overlay) {
        return OverlayKernel(q(), frame, frame, overlay, {1.0f, false, true}, ResampleKernel::bilinear, false,
                             kInstalledLibrary);
    }
};

struct FitCase {
    size_t wd, hd, wo, ho;
    size_t wr, hr;
    float ox, oy;
};

TEST_F(OverlayTest, FitsInsideTheFrameAndCentres) {
    const FitCase cases[] = {
        {1920, 1080, 1000, 1000, 1080, 1080, 420, 0},  // scaled down, centred across
        {1920, 1080, 1920, 540, 1920, 540, 0, 270},    // kept, centred down
        {1920, 1080, 1280, 720, 1920, 1080, 0, 0},     // the frame's aspect ratio: the frame's size
        {192, 108, 10, 10, 108, 108, 42, 0},           // scaled up
        // A scale in floating point falls a hair short of 1920 / 29; the fit must not lose the
        // last column and then pin the copy to the top edge.
        {1920, 1080, 29, 1, 1920, 66, 0, 507},
        {1920, 1080, 1, 29, 37, 1080, 941.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wo << "x" << c.ho << " on " << c.wd << "x" << c.hd);
        auto frame = frame_desc(c.wd, c.hd).make(q());
        auto overlay = constant(c.wo, c.ho, 1, 0, 0, 1);
        auto p = pass(frame, overlay);
        ASSERT_TRUE(p.get_resized());
        EXPECT_EQ(p.get_resized()->get_width(), c.wr);
        EXPECT_EQ(p.get_resized()->get_height(), c.hr);
        EXPECT_EQ(p.get_offset(), (std::array<float, 2>{c.ox, c.oy}));
    }
}

TEST_F(OverlayTest, FitsOnlyWithBothTexturesAndRefitsOnChange) {
    OverlayKernel p(q(), {1.0f, false, true}, ResampleKernel::bicubic, false, kInstalledLibrary);
    EXPECT_FALSE(p.get_resized());
    const auto overlay = constant(40, 20, 1, 1, 1, 1);
    p.set_overlay(overlay);
    EXPECT_FALSE(p.get_resized());
    p.set_destination(frame_desc(80, 80).make(q()));
    ASSERT_TRUE(p.get_resized());
    EXPECT_EQ(p.get_offset(), (std::array<float, 2>{0, 20}));

    const auto fitted = p.get_resized();
    p.set_interpolation(ResampleKernel::box_average);
    EXPECT_EQ(p.get_resized(), fitted);

    // Another aspect ratio recomputes both components.
    p.set_destination(frame_desc(100, 20).make(q()));
    EXPECT_NE(p.get_resized(), fitted);
    EXPECT_EQ(p.get_resized()->get_width(), 40u);
    EXPECT_EQ(p.get_offset(), (std::array<float, 2>{30, 0}));

    // Another destination of the same size, and the same overlay again, keep the fitted copy.
    const auto refitted = p.get_resized();
    p.set_destination(frame_desc(100, 20).make(q()));
    EXPECT_EQ(p.get_resized(), refitted);
    p.set_overlay(overlay);
    EXPECT_EQ(p.get_resized(), refitted);
    p.set_overlay(constant(40, 20, 1, 1, 1, 1));
    EXPECT_NE(p.get_resized(), refitted);  // a new overlay is fitted anew

    p.set_overlay(nullptr);
    EXPECT_FALSE(p.get_resized());
}

// Without an overlay nothing beyond the two frames is bound: the dispatch must not need the
// overlay's arguments, and the frame passes unchanged.
TEST_F(OverlayTest, WithoutAnOverlayTheFramePassesThrough) {
    std::vector<float> pixels;
    for (int i = 0; i < 6 * 4; ++i) pixels.insert(pixels.end(), {i * 0.04f, 0.5f, 1.0f - i * 0.04f, 0.75f});
    auto source = texture(6, 4, pixels);
    auto destination = frame_desc(6, 4).make(q());
    OverlayKernel p(q(), source, destination, nullptr, {1.0f, true, false}, ResampleKernel::bicubic, false,
                    kInstalledLibrary);
    ASSERT_NO_THROW(p.process());
    EXPECT_EQ(floats_of(destination), pixels);
    // In place as well.
    ASSERT_NO_THROW(p.process(source, source));
    EXPECT_EQ(floats_of(source), pixels);
}

// A premultiplied overlay is laid over by its alpha: where it is transparent the frame shows.
TEST_F(OverlayTest, PremultipliedOverlayCoversOnlyWhereItIsOpaque) {
    std::vector<float> overlay(4 * 4 * 4, 0.0f);
    for (size_t y = 0; y < 4; ++y) {
        float* v = &overlay[(y * 4 + 1) * 4];  // column 1 opaque white, the rest transparent
        v[0] = v[1] = v[2] = v[3] = 1.0f;
    }
    auto source = constant(4, 4, 0.25f, 0.5f, 0.75f, 1.0f);
    auto destination = frame_desc(4, 4).make(q());
    OverlayKernel p(q(), source, destination, texture(4, 4, overlay), {1.0f, true, false},
                    ResampleKernel::bilinear, false, kInstalledLibrary);
    p.process();
    const auto out = floats_of(destination);
    for (size_t x = 0; x < 4; ++x) {
        const float* v = &out[(2 * 4 + x) * 4];
        if (x == 1)
            EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{1, 1, 1}));
        else
            EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{0.25f, 0.5f, 0.75f}))
                << x;
    }
}

TEST_F(OverlayTest, DrawsTheFittedCopyOverTheFrame) {
    auto source = constant(12, 8, 0.5f, 0.5f, 0.5f, 1.0f);
    auto destination = frame_desc(12, 8).make(q());
    auto overlay = constant(4, 4, 1.0f, 0.0f, 0.25f, 1.0f);
    OverlayKernel p(q(), source, destination, overlay, {1.0f, false, true}, ResampleKernel::bilinear, false,
                    kInstalledLibrary);
    p.process();
    const auto out = floats_of(destination);
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 10;  // 8 × 8, centred across
            const float* v = &out[(y * 12 + x) * 4];
            EXPECT_EQ(v[0], inside ? 1.0f : 0.5f) << x << "," << y;
            EXPECT_EQ(v[1], inside ? 0.0f : 0.5f) << x << "," << y;
            EXPECT_EQ(v[2], inside ? 0.25f : 0.5f) << x << "," << y;
            EXPECT_EQ(v[3], 1.0f);
        }
}

TEST_F(OverlayTest, OverlayAlphaAndOpacityMix) {
    auto source = constant(4, 4, 0.0f, 0.0f, 0.0f, 1.0f);
    auto destination = frame_desc(4, 4).make(q());
    OverlayKernel p(q(), source, destination, constant(4, 4, 1, 1, 1, 0.5f), {0.5f, false, true},
                    ResampleKernel::bilinear, false, kInstalledLibrary);
    p.process();
    EXPECT_EQ(floats_of(destination)[0], 0.25f);
    // Without the overlay's alpha only the opacity mixes.
    p.set_options({0.5f, false, false});
    p.process();
    EXPECT_EQ(floats_of(destination)[0], 0.5f);
    // ... and only where the overlay is not transparent.
    p.set_overlay(constant(4, 4, 1, 1, 1, 0));
    p.process();
    EXPECT_EQ(floats_of(destination)[0], 0.0f);
}

}  // namespace
