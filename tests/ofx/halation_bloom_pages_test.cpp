// The halation and bloom pages through our host on the full test bundle: their parameters in order
// with their defaults, the blue compensation that only the mask's bit shows, the limiter and gain
// that drag each other, the bloom switch that enables its mask view at once, and both effects
// reaching the picture.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

using host::Host;
using host::HostOptions;
using host::Image;

constexpr double kGroup = NAN;

// One row of a page. There are no range columns because expect_page holds every slider to the same
// 0 to 100 in steps of 1. A null hint means that the hint is not compared, as with the Mask Mode
// and Enabled rows.
struct Expected {
    const char* name;
    const char* type;
    double value;  // NaN for a group
    const char* label;
    const char* hint;
};

// Compares a run of parameters with page, whose first row must be the group: it gives the starting
// point and the parent name for the sliders. page must not be empty. A failed ASSERT leaves only
// this function, and the calling test goes on with its next check.
void expect_page(const host::Plugin& plugin, const std::vector<Expected>& page) {
    const auto params = plugin.params();
    size_t first = params.size();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == page.front().name) first = i;
    ASSERT_LT(first, params.size()) << page.front().name;
    for (size_t i = 0; i < page.size(); ++i) {
        const size_t at = first + i;
        ASSERT_LT(at, params.size());
        SCOPED_TRACE(page[i].name);
        const host::PropertySet& p = *params[at].props;
        EXPECT_EQ(params[at].name, page[i].name);
        EXPECT_EQ(params[at].type, page[i].type);
        EXPECT_EQ(p.get_string(kOfxPropLabel), page[i].label);
        if (page[i].hint) {
            EXPECT_EQ(p.get_string(kOfxParamPropHint), page[i].hint);
        }
        // Groups end here: they have no default, and the range checks below would not apply to
        // them.
        if (std::isnan(page[i].value)) continue;
        // Switches must not animate, and a change of one must ask the host for a new render.
        if (params[at].type == kOfxParamTypeBoolean) {
            EXPECT_EQ(double(p.get_int(kOfxParamPropDefault)), page[i].value);
            EXPECT_EQ(p.get_int(kOfxParamPropAnimates), 0);
            EXPECT_EQ(p.get_int(kOfxParamPropEvaluateOnChange), 1);
        } else {
            EXPECT_EQ(p.get_double(kOfxParamPropDefault), page[i].value);
            EXPECT_EQ(p.get_double(kOfxParamPropMin), 0);
            EXPECT_EQ(p.get_double(kOfxParamPropMax), 100);
            EXPECT_EQ(p.get_double(kOfxParamPropDisplayMax), 100);
            EXPECT_EQ(p.get_double(kOfxParamPropIncrement), 1);
            EXPECT_EQ(p.get_string(kOfxParamPropParent), params[first].name);
        }
    }
}

class HalationBloomPages : public DataHome, public ::testing::WithParamInterface<HostLevel> {};

TEST_P(HalationBloomPages, HalationAndBloomListTheirParametersInOrderWithTheirDefaults) {
    Host host(options_for(GetParam()));
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    const char* d = kOfxParamTypeDouble;
    const char* b = kOfxParamTypeBoolean;
    // Two calls, one for each page, so only the order within a page is fixed; the pages may stand
    // anywhere in the list.
    expect_page(*plugin,
                {{"halationGroup", kOfxParamTypeGroup, kGroup, "Halation", "Halation"},
                 {"halationExposureThresholdLow", d, 0, "Source Limiter", "Set Source Brightness Limiter"},
                 {"halationExposureThresholdHigh", d, 80, "Background Gain", "Set Background Gain Level"},
                 {"halationEdgeBlending", d, 0, "Smoothness", "Set Halation Smoothness"},
                 {"halationDiffusion", d, 15, "Local Diffusion", "Apply Local Halation Diffusion"},
                 {"halationSaveLights", d, 15, "Global Diffusion", "Apply Global Halation and Scattering"},
                 {"halationPower", d, 40, "Amplify", "Apply Halation Amplify"},
                 {"halationHue", d, 50, "Hue", "Apply Halation Hue"},
                 {"halationDefringe", d, 0, "Blue Comp.", "Set Blue Compensation under Halation"},
                 {"halationOpacity", d, 80, "Impact", "Apply Halation Impact"},
                 {"halationMaskMode", b, 0, "Mask Mode", nullptr},
                 {"halationEnabled", b, 0, "Enabled", nullptr}});
    expect_page(*plugin, {{"bloomGroup", kOfxParamTypeGroup, kGroup, "Bloom", "Bloom"},
                          {"bloomHighlightsThreshold", d, 80, "Highlights", "Apply Highlights Threshold"},
                          {"bloomFalloff", d, 30, "Source Limiter", "Apply Source Limiter Level"},
                          {"bloomDetails", d, 50, "Details", "Apply Details Filter"},
                          {"bloomDiffusionDepth", d, 70, "Diffusion", "Apply Diffusion Depth"},
                          {"bloomAmplifyBrightness", d, 50, "Amplify", "Apply Amplify Emitter Brightness"},
                          {"bloomLightsMaskLevel", d, 100, "Save Lights", "Apply Save Lights Level"},
                          {"bloomSaturation", d, 100, "Saturation", "Apply Bloom Saturation Level"},
                          {"bloomImpact", d, 60, "Impact", "Apply Bloom Impact"},
                          {"bloomMaskMode", b, 0, "Mask Mode", nullptr},
                          {"bloomCorrectionEnabled", b, 0, "Enabled", nullptr}});
    const host::PropertySet* group = find_param(*plugin, "halationGroup");
    EXPECT_EQ(group->get_string(kOfxPropShortLabel), "Halation");
    EXPECT_EQ(group->get_string(kOfxPropLongLabel), "Processing Halation From Red Wave Components");
    EXPECT_EQ(find_param(*plugin, "bloomGroup")->get_string(kOfxPropLongLabel), "Bloom");
    // The full mask has the blue-compensation bit: the slider is shown.
    EXPECT_EQ(find_param(*plugin, "halationDefringe")->get_int(kOfxParamPropSecret), 0);
}

// The masks are read when the bundle is loaded, so each case is a test of its own.
struct Masks {
    // Also becomes the last part of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::uint32_t group, group2;
    // Expected property values, kept as int because they are compared with get_int: blue_hidden is
    // the Secret property of the slider, the other two are the defaults of the Enabled switches.
    int blue_hidden, halation_on, bloom_on;
};
class HalationBloomMasks : public DataHome, public ::testing::WithParamInterface<Masks> {};

TEST_P(HalationBloomMasks, TheMasksHideTheBlueCompensationAndSwitchThePagesOn) {
    const Masks c = GetParam();
    // Must run before describe loads the bundle, or the case would be tested with masks other than
    // its own.
    use_full_masks(c.group, c.group2);
    Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(find_param(*plugin, "halationDefringe")->get_int(kOfxParamPropSecret), c.blue_hidden);
    EXPECT_EQ(find_param(*plugin, "halationEnabled")->get_int(kOfxParamPropDefault), c.halation_on);
    EXPECT_EQ(find_param(*plugin, "bloomCorrectionEnabled")->get_int(kOfxParamPropDefault), c.bloom_on);
}

// 0x17FBFF is 0x17FFFF without 0x400, the bit that shows the blue compensation. In the second mask
// 0x200 switches halation on and 0x800 bloom; each later case changes one thing against the first.
INSTANTIATE_TEST_SUITE_P(Masks, HalationBloomMasks,
                         ::testing::Values(Masks{"all", 0x17FFFF, 0, 0, 0, 0},
                                           Masks{"without_blue_compensation", 0x17FBFF, 0, 1, 0, 0},
                                           Masks{"halation_on", 0x17FFFF, 0x200, 0, 1, 0},
                                           Masks{"bloom_on", 0x17FFFF, 0x800, 0, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HalationBloomLive : DataHome, ::testing::WithParamInterface<HostLevel> {
    void SetUp() override {
        DataHome::SetUp();
        host = std::make_unique<Host>(options_for(GetParam()));
        host::Plugin* plugin = describe(*host, full_bundle);
        ASSERT_NE(plugin, nullptr);
        instance = plugin->create_instance();
        ASSERT_TRUE(instance);
        instance->set_from_text("precisionComputation", "High - slow");
        // The grain starts on wherever its page is; it would cover the glow measured here.
        instance->set_value("grainEnabled", {0});
    }
    double value(const char* name) const { return instance->value(name).at(0); }
    int enabled(const char* name) { return instance->param_props(name).get_int(kOfxParamPropEnabled); }

    // The picture rendered from `source` at time 0.
    std::vector<float> render(const Image& source) {
        // Only the address is handed over, so source must live until render returns. A temporary
        // such as dot(32, 18) does: it lasts to the end of the full expression that holds the
        // call.
        instance->set_clip_image("Source", &source);
        EXPECT_EQ(instance->render(0), kOfxStatOK);
        EXPECT_TRUE(host->records().messages.empty());
        const Image& out = instance->output();
        const auto* data = static_cast<const float*>(out.data());
        // A copy of the floats, so that pictures from several renders can be kept and compared
        // after the instance has rendered again.
        return {data, data + out.byte_size() / sizeof(float)};
    }
    // A dim frame with a bright square in its middle.
    static Image dot(int width, int height) {
        Image image({0, 0, width, height});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float* p = image.pixel(x, y);
                // Two pixels each way from the centre make a 5 by 5 square: in a 640 by 360 frame,
                // x 318 to 322 and y 178 to 182.
                const bool bright = std::abs(x - width / 2) <= 2 && std::abs(y - height / 2) <= 2;
                p[0] = p[1] = p[2] = bright ? 4.0f : 0.05f;
                p[3] = 1.0f;
            }
        return image;
    }

    std::unique_ptr<Host> host;
    std::unique_ptr<host::Instance> instance;
};

TEST_P(HalationBloomLive, TheSourceLimiterAndTheBackgroundGainDragEachOther) {
    // The pair starts at 0 and 80, and low must not end up above high. Setting low to 90 lifts
    // high from 80 to 90; setting high to 30 then pulls low from 90 down to 30.
    instance->set_value("halationExposureThresholdLow", {90});
    EXPECT_EQ(value("halationExposureThresholdHigh"), 90);
    instance->set_value("halationExposureThresholdHigh", {30});
    EXPECT_EQ(value("halationExposureThresholdLow"), 30);
    // In order, neither moves the other.
    instance->set_value("halationExposureThresholdLow", {10});
    EXPECT_EQ(value("halationExposureThresholdHigh"), 30);
}

TEST_P(HalationBloomLive, TheBloomSwitchEnablesItsMaskViewAtOnceAndTheHalationOneAfterARender) {
    // Bloom goes on, off and on again with no render in between, so the change of the switch
    // itself has to update the mask view.
    instance->set_value("bloomCorrectionEnabled", {1});
    EXPECT_EQ(enabled("bloomMaskMode"), 1);
    instance->set_value("bloomCorrectionEnabled", {0});
    EXPECT_EQ(enabled("bloomMaskMode"), 0);
    instance->set_value("bloomCorrectionEnabled", {1});
    EXPECT_EQ(enabled("bloomMaskMode"), 1);

    // Rendered for its effect on the halation's mask view, not for the picture, which is dropped.
    // The same is needed again after the switch is turned on below.
    render(dot(32, 18));
    EXPECT_EQ(enabled("halationMaskMode"), 0) << "halation is off";
    instance->set_value("halationEnabled", {1});
    render(dot(32, 18));
    EXPECT_EQ(enabled("halationMaskMode"), 1);
}

TEST_P(HalationBloomLive, HalationAndBloomReachThePicture) {
    // The halation's radii follow the picture's height: a third of 1080 lines gives it room.
    const int w = 640, h = 360;
    const Image source = dot(w, h);
    const auto plain = render(source);
    // Rows are taken as packed without gaps, four floats to a pixel: the red of (323, 180) is at
    // (180 * 640 + 323) * 4 = 462092.
    auto at = [&](const std::vector<float>& v, int x, int y, int k) {
        return v[size_t((y * w + x) * 4 + k)];
    };
    // x is 323, one pixel past the square's right edge at 322, and still 0.05 in the source.
    const int x = w / 2 + 3, y = h / 2;  // just beside the bright square
    EXPECT_NEAR(at(plain, x, y, 0), 0.05f, 1e-4f) << "both effects are off";

    instance->set_value("halationEnabled", {1});
    const auto halation = render(source);
    EXPECT_GT(at(halation, x, y, 0), at(plain, x, y, 0) + 0.01f) << "a red glow";
    EXPECT_LE(at(halation, x, y, 2), at(plain, x, y, 2) + 1e-4f) << "never blue";
    // The pixel (2, 2) is 0.05 in the source and far from the square, so a value near 0 here shows
    // that the mask view leaves the picture itself out.
    instance->set_value("halationMaskMode", {1});
    const auto halation_mask = render(source);
    EXPECT_NEAR(at(halation_mask, 2, 2, 0), 0.0f, 1e-4f) << "the mask view shows the glow on black";
    // Values stay on the instance, so both are put back; otherwise the bloom picture would carry
    // the halation as well.
    instance->set_value("halationMaskMode", {0});
    instance->set_value("halationEnabled", {0});

    instance->set_value("bloomCorrectionEnabled", {1});
    const auto bloom = render(source);
    // 332 is ten pixels beyond the square's edge, further out than the halation check; all three
    // colour channels, not just red, must rise there by more than 0.001.
    const int far = w / 2 + 12;
    for (int k = 0; k < 3; ++k) EXPECT_GT(at(bloom, far, y, k), at(plain, far, y, k) + 1e-3f) << k;
}

INSTANTIATE_TEST_SUITE_P(Hosts, HalationBloomPages, ::testing::ValuesIn(kHostLevels), host_level_name);
INSTANTIATE_TEST_SUITE_P(Hosts, HalationBloomLive, ::testing::ValuesIn(kHostLevels), host_level_name);

}  // namespace
}  // namespace tamsolen::ofx::testing
