// The render entry and the render processor driven through the host: precision, the skipped
// render windows, an unsupported output clip, missing images and image layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "metallib/half.h"
#include "plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

using host::Host;
using host::Image;

// Values that 16-bit floats cannot all hold exactly.
Image picture(const OfxRectI& bounds, int padding = 0) {
    Image image(bounds, padding);
    for (int y = bounds.y1; y < bounds.y2; ++y)
        for (int x = bounds.x1; x < bounds.x2; ++x) {
            float* p = image.pixel(x, y);
            // Red climbs to the right and green falls with rising y, so a shifted, flipped or
            // transposed copy differs from its source. In the 37x23 picture red ends at 0.1 +
            // 0.013 * 36 = 0.568 and green at 0.7 - 0.0071 * 22 = 0.5438.
            p[0] = 0.1f + 0.013f * float(x - bounds.x1);
            p[1] = 0.7f - 0.0071f * float(y - bounds.y1);
            p[2] = 1.0f / 3.0f;
            p[3] = 1.0f;
        }
    return image;
}

// Widening a half to a float is exact, so whatever the round trip loses is lost in float_to_half.
// The result is the value a half-precision render has to give back.
float to_half_and_back(float v) {
    return tsln::kl::half_to_float(tsln::kl::float_to_half(v));
}

// records() is called on a non-const Host, hence the cast; the messages are only read here.
size_t count_messages(const Host& host_, const std::string& type) {
    size_t n = 0;
    for (const auto& m : const_cast<Host&>(host_).records().messages) n += m.type == type;
    return n;
}

// This relies on the host handing out a zero-filled output. One non-zero channel is enough to call
// it written, and picture() has an alpha of 1, so a copied frame cannot pass for an untouched one.
// Row padding is not looked at.
bool untouched(const Image& out) {
    for (int y = out.bounds().y1; y < out.bounds().y2; ++y)
        for (int x = out.bounds().x1; x < out.bounds().x2; ++x)
            for (int k = 0; k < 4; ++k)
                if (out.pixel(x, y)[k] != 0.0f) return false;
    return true;
}

// The instance is declared after the host, so it is destroyed first even without the reset in
// TearDown.
class Render : public DataHome {
  protected:
    void SetUp() override {
        DataHome::SetUp();
        plugin_ = describe(host_, plugin_bundle);
        // A fatal failure here ends SetUp, and gtest then skips the test body but still runs
        // TearDown, which copes with an instance_ that is still null.
        ASSERT_NE(plugin_, nullptr);
        instance_ = plugin_->create_instance();
        ASSERT_TRUE(instance_);
        // Film breath and gate weave start on in the shipped plug-in; these cases want the frame as
        // it passes through.
        instance_->set_value("filmBreathEnabled", {0});
        instance_->set_value("gateWeaveEnabled", {0});
    }
    void TearDown() override {
        // The instance has to go while the data home it was created in still stands, so the base
        // class tears down last.
        instance_.reset();
        DataHome::TearDown();
    }

    Host host_;
    host::Plugin* plugin_ = nullptr;
    std::unique_ptr<host::Instance> instance_;
};

TEST_F(Render, AtNormalPrecisionTheOutputIsTheSourceBitForBit) {
    const Image source = picture({0, 0, 37, 23});
    instance_->set_clip_image("Source", &source);
    instance_->set_text("precisionComputation", "normal");
    ASSERT_EQ(instance_->render(0), kOfxStatOK);
    EXPECT_TRUE(host_.records().messages.empty());
    const Image& out = instance_->output();
    // The sizes must agree before memcmp, which reads source.byte_size() bytes from both buffers.
    ASSERT_EQ(out.byte_size(), source.byte_size());
    EXPECT_EQ(std::memcmp(out.data(), source.data(), source.byte_size()), 0);
}

TEST_F(Render, AtHalfPrecisionTheOutputIsTheSourceRoundedToHalfFloats) {
    const Image source = picture({0, 0, 37, 23});
    instance_->set_clip_image("Source", &source);
    instance_->set_text("precisionComputation", "half");
    ASSERT_EQ(instance_->render(0), kOfxStatOK);
    EXPECT_TRUE(host_.records().messages.empty());
    const Image& out = instance_->output();
    // Guards against a vacuous pass: if no value changed in the round trip, a full-precision
    // render would satisfy the comparison too. Blue, at one third, has no exact half and so sets
    // this flag.
    bool any_rounded = false;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            for (int k = 0; k < 4; ++k) {
                const float s = source.pixel(x, y)[k];
                ASSERT_EQ(out.pixel(x, y)[k], to_half_and_back(s)) << x << "," << y << "," << k;
                any_rounded |= out.pixel(x, y)[k] != s;
            }
    EXPECT_TRUE(any_rounded);
}

struct WindowCase {
    int width, height;
    bool renders;
};

// Both skipped windows are matched by width and height together: 200x181 is one row taller than a
// skipped one and renders, and so does 180x200, the same numbers swapped. A skipped render still
// returns kOfxStatOK, so only the untouched output tells it from a real one.
TEST_F(Render, TwoRenderWindowsAreSkippedWithoutAWord) {
    for (const WindowCase c : {WindowCase{200, 180, false}, WindowCase{550, 500, false},
                               WindowCase{200, 181, true}, WindowCase{180, 200, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Image source = picture({0, 0, c.width, c.height});
        instance_->set_clip_image("Source", &source);
        ASSERT_EQ(instance_->render(0, OfxRectI{0, 0, c.width, c.height}), kOfxStatOK);
        EXPECT_TRUE(host_.records().messages.empty());
        EXPECT_EQ(untouched(instance_->output()), !c.renders);
    }
}

TEST_F(Render, AnOutputThatIsNotFloatRgbaGetsOneErrorAndNothingWritten) {
    const Image source = picture({0, 0, 16, 8});
    instance_->set_clip_image("Source", &source);
    // Each pair departs from float RGBA in one respect, first the depth and then the components,
    // so each check is exercised without the other.
    for (const auto& [depth, components] : {std::pair{kOfxBitDepthByte, kOfxImageComponentRGBA},
                                            std::pair{kOfxBitDepthFloat, kOfxImageComponentRGB}}) {
        SCOPED_TRACE(std::string(depth) + " " + components);
        // The records pile up over the life of the host; without the clear the second case would
        // count the first one's error as well.
        host_.records().messages.clear();
        instance_->set_clip_format("Output", depth, components);
        ASSERT_EQ(instance_->render(0), kOfxStatFailed);
        ASSERT_EQ(host_.records().messages.size(), 1u);
        EXPECT_EQ(host_.records().messages[0].type, kOfxMessageError);
        EXPECT_EQ(host_.records().messages[0].id, "kOfxStatErrUnsupported");
        EXPECT_EQ(host_.records().messages[0].text, "kOfxStatErrUnsupported");
        EXPECT_TRUE(untouched(instance_->output()));
    }
}

TEST_F(Render, WithoutASourceImageTheRenderEndsWithAnErrorAndWritesNothing) {
    instance_->set_clip_image("Source", nullptr);
    ASSERT_EQ(instance_->render(0), kOfxStatFailed);
    // Counts errors alone, so a message of another type would not fail the case.
    EXPECT_EQ(count_messages(host_, kOfxMessageError), 1u);
    EXPECT_TRUE(host_.records().problems.empty());
}

TEST_F(Render, PaddedRowsAndAnOutputOfOtherBoundsStayInsideTheHostsBuffers) {
    const Image source = picture({0, 0, 40, 30}, 48);
    instance_->set_clip_image("Source", &source);
    instance_->set_text("precisionComputation", "normal");
    // The output is narrower and taller than the 40x30 source, and the two paddings differ. Only
    // the common 24x30 area can be copied, and a row stride taken from the wrong image would shift
    // the rows.
    instance_->set_output_format(OfxRectI{0, 0, 24, 50}, 32);
    ASSERT_EQ(instance_->render(0), kOfxStatOK);
    const Image& out = instance_->output();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 24; ++x)
            for (int k = 0; k < 4; ++k) ASSERT_EQ(out.pixel(x, y)[k], source.pixel(x, y)[k]);
    // Rows 30 to 49 have no source pixels and must keep their zeros; one channel of column 3 is
    // sampled in each.
    for (int y = 30; y < 50; ++y) ASSERT_EQ(out.pixel(3, y)[0], 0.0f);
    EXPECT_TRUE(host_.records().problems.empty());
}

TEST_F(Render, ThumbnailsAndClipsWithoutTheThumbnailPropertyGetAPictureWithoutAWord) {
    const Image source = picture({0, 0, 16, 8});
    instance_->set_clip_image("Source", &source);
    instance_->set_text("precisionComputation", "normal");
    instance_->set_thumbnail(1);
    ASSERT_EQ(instance_->render(0), kOfxStatOK);
    EXPECT_TRUE(host_.records().messages.empty());
    EXPECT_EQ(std::memcmp(instance_->output().data(), source.data(), source.byte_size()), 0);

    // A host that does not know the vendor property: the clip is no thumbnail, and the film chain
    // renders as usual.
    instance_->set_thumbnail(std::nullopt);
    ASSERT_EQ(instance_->render(0), kOfxStatOK);
    EXPECT_TRUE(host_.records().messages.empty());
    EXPECT_EQ(std::memcmp(instance_->output().data(), source.data(), source.byte_size()), 0);
}

}  // namespace
}  // namespace tamsolen::ofx::testing
