// The grain page through our host on the full test bundle, as it is and as an OFX 1.4-level host:
// its parameters in order with their defaults and settings, and its values reaching the picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

using host::Host;
using host::HostOptions;
using host::Image;

// One row of the page as it should be described. The type decides how value is compared: doubles
// with get_double, choices and booleans with get_int, so 1 in a boolean row means on. A NaN in min
// leaves out the range, step and double-type checks together; max and increment are not tested for
// NaN themselves.
struct Expected {
    const char* name;
    const char* type;
    double value;  // NaN: no default to check
    const char* label;
    const char* hint;
    double min, max, increment;  // NaN: not a slider
    bool secret;
};

constexpr double kNone = NAN;

class GrainPage : public DataHome, public ::testing::WithParamInterface<HostLevel> {};

// The rows are compared from grainGroup onwards, one parameter after the other, so an extra
// parameter in between or a swapped pair shows up as a name mismatch. Where the page stands among
// the other pages is left open.
TEST_P(GrainPage, ListsItsParametersInOrderWithTheirDefaults) {
    Host host(options_for(GetParam()));
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    // The default of grainClusterSize is the float 1.6f widened to double, about 1.600000024; the
    // plain double 1.6 is too far from it for EXPECT_DOUBLE_EQ.
    const Expected page[] = {
        {"grainGroup", kOfxParamTypeGroup, kNone, "Film Grain", "Film Grain", kNone, kNone, kNone, false},
        {"grainSizeScale", kOfxParamTypeDouble, 1, "Size", "Apply Grain Size", 1, 12, 0.01, false},
        {"grainAmount", kOfxParamTypeDouble, 20, "Amount", "Apply Total Grain Amount", 0, 100, 1, false},
        // Defined upwards, so that no host clamps or refuses it.
        {"grainResolutionFactor", kOfxParamTypeDouble, 50, "Film Resolution", "Apply Total Film Resolution",
         0, 100, 0.5, false},
        {"grainShadows", kOfxParamTypeDouble, 50, "Shadows", "Apply Grain Shadows Amount", 0, 100, 1, false},
        {"grainMidtones", kOfxParamTypeDouble, 75, "Midtones", "Apply Grain Midtones Amount", 0, 100, 1,
         false},
        {"grainHighlights", kOfxParamTypeDouble, 50, "Highlights", "Apply Grain Highlights Amount", 0, 100, 1,
         false},
        {"grainColorAmount", kOfxParamTypeDouble, 50, "Chroma", "Apply Grain Chroma Amount", 0, 100, 1,
         false},
        {"grainResolutionType", kOfxParamTypeChoice, 0, "Film Type", "Film Type", kNone, kNone, kNone, false},
        {"grainTypeGenerator", kOfxParamTypeChoice, 0, "Mode", "Generator Mode", kNone, kNone, kNone, false},
        {"grainClusterSize", kOfxParamTypeDouble, 1.6f, "Uniformity", "Apply Grain Uniformity Amount", 0.4, 3,
         0.001, true},
        {"grainIsClustered", kOfxParamTypeBoolean, 1, "Clustered", "", kNone, kNone, kNone, true},
        {"grainEnabled", kOfxParamTypeBoolean, 1, "Enabled", "", kNone, kNone, kNone, false},
    };
    const auto params = plugin->params();
    const auto first =
        std::find_if(params.begin(), params.end(), [](const auto& p) { return p.name == "grainGroup"; });
    ASSERT_NE(first, params.end());
    for (size_t i = 0; i < std::size(page); ++i) {
        const Expected& e = page[i];
        SCOPED_TRACE(e.name);
        // Checked for each row before the element is touched: a list that ends inside the page
        // stops the test here instead of being read past its end.
        ASSERT_LT(size_t(first - params.begin()) + i, params.size());
        const auto& p = *(first + long(i));
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.type, e.type);
        EXPECT_EQ(p.props->get_string(kOfxPropLabel), e.label);
        EXPECT_EQ(p.props->get_string(kOfxParamPropHint), e.hint);
        EXPECT_EQ(p.props->get_int(kOfxParamPropSecret), e.secret ? 1 : 0);
        if (i > 0) {
            EXPECT_EQ(p.props->get_string(kOfxParamPropParent), "grainGroup");
        }
        // The group's row has no default, and its NaN must not reach the int conversion below,
        // which is undefined for NaN.
        if (!std::isnan(e.value)) {
            if (p.type == kOfxParamTypeDouble)
                EXPECT_DOUBLE_EQ(p.props->get_double(kOfxParamPropDefault), e.value);
            else
                EXPECT_EQ(p.props->get_int(kOfxParamPropDefault), int(e.value));
        }
        // For the sliders the display range must equal the hard range: grainClusterSize, for
        // example, has 0.4 to 3 in both.
        if (!std::isnan(e.min)) {
            EXPECT_EQ(p.props->get_double(kOfxParamPropMin), e.min);
            EXPECT_EQ(p.props->get_double(kOfxParamPropMax), e.max);
            EXPECT_EQ(p.props->get_double(kOfxParamPropDisplayMin), e.min);
            EXPECT_EQ(p.props->get_double(kOfxParamPropDisplayMax), e.max);
            EXPECT_DOUBLE_EQ(p.props->get_double(kOfxParamPropIncrement), e.increment);
            EXPECT_EQ(p.props->get_string(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
        }
    }
    const host::PropertySet* group = find_param(*plugin, "grainGroup");
    EXPECT_EQ(group->get_string(kOfxPropShortLabel), "Film Grain Emulation");
    EXPECT_EQ(group->get_string(kOfxPropLongLabel), "Film Grain Emulation");

    const host::PropertySet* film_type = find_param(*plugin, "grainResolutionType");
    EXPECT_EQ(film_type->get_string(kOfxParamPropChoiceOption, 0), "Negative");
    EXPECT_EQ(film_type->get_string(kOfxParamPropChoiceOption, 1), "Positive");
    EXPECT_EQ(film_type->get_int(kOfxParamPropAnimates), 0);
    const host::PropertySet* mode = find_param(*plugin, "grainTypeGenerator");
    EXPECT_EQ(mode->get_string(kOfxParamPropChoiceOption, 0), "Analogue");
    EXPECT_EQ(mode->get_string(kOfxParamPropChoiceOption, 1), "Digital (experimental)");
    EXPECT_EQ(mode->get_int(kOfxParamPropAnimates), 0);
    // A run at the 1.4 level skips these and has only the option texts checked above. The first
    // label differs from its option: "Analogue Grain" against "Analogue".
    if (!GetParam().level_1_4) {
        // The option labels are a property beyond OFX 1.4.
        EXPECT_EQ(mode->get_string(kOfxParamPropChoiceLabelOption, 0), "Analogue Grain");
        EXPECT_EQ(mode->get_string(kOfxParamPropChoiceLabelOption, 1), "Digital (experimental)");
    }
    EXPECT_EQ(find_param(*plugin, "grainEnabled")->get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(find_param(*plugin, "grainEnabled")->get_string(kOfxPropLongLabel), "Enabled");
}

INSTANTIATE_TEST_SUITE_P(Hosts, GrainPage, ::testing::ValuesIn(kHostLevels), host_level_name);

// ---------------------------------------------------------------------------------------------
// Into the picture

struct GrainPicture : DataHome, ::testing::WithParamInterface<HostLevel> {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use plugin and
    // instance without checking them again.
    void SetUp() override {
        DataHome::SetUp();
        host = std::make_unique<Host>(options_for(GetParam()));
        plugin = describe(*host, full_bundle);
        ASSERT_NE(plugin, nullptr);
        instance = plugin->create_instance();
        ASSERT_TRUE(instance);
        instance->set_from_text("precisionComputation", "High - slow");
    }
    struct Measured {
        double mean = 0, deviation = 0;
    };
    // The green channel of a grey card rendered at time 0.
    Measured render_grey(float level) {
        // The clip is given this image's address, so the image has to stay alive until render
        // returns; each call makes its own and sets the clip anew.
        Image source({0, 0, 192, 108});
        for (int y = 0; y < 108; ++y)
            for (int x = 0; x < 192; ++x) {
                float* p = source.pixel(x, y);
                p[0] = p[1] = p[2] = level;
                p[3] = 1.0f;
            }
        instance->set_clip_image("Source", &source);
        EXPECT_EQ(instance->render(0), kOfxStatOK);
        EXPECT_TRUE(host->records().messages.empty());
        const Image& out = instance->output();
        const auto* data = static_cast<const float*>(out.data());
        // Pixels of four floats: an output of 192 by 108 has 331776 bytes, which makes 82944
        // floats and 20736 pixels.
        const size_t n = out.byte_size() / sizeof(float) / 4;
        Measured m;
        double sum2 = 0;
        for (size_t i = 0; i < n; ++i) {
            m.mean += data[i * 4 + 1];
            sum2 += double(data[i * 4 + 1]) * data[i * 4 + 1];
        }
        m.mean /= double(n);
        // Mean of the squares minus the square of the mean. On a flat card rounding can bring this
        // just below zero, and the square root would then be NaN, which fails the 1e-6
        // comparisons; max keeps it at 0.
        m.deviation = std::sqrt(std::max(0.0, sum2 / double(n) - m.mean * m.mean));
        return m;
    }

    // Members are destroyed in reverse order, so the instance goes before the host it was made
    // through; keep host declared first.
    std::unique_ptr<Host> host;
    host::Plugin* plugin = nullptr;
    std::unique_ptr<host::Instance> instance;
};

TEST_P(GrainPicture, TheGrainReachesThePictureAsThePageSays) {
    // The grain starts on by default, so the reference needs it switched off first. The settings
    // stay on the one instance from render to render, and each step below builds on those before
    // it.
    const Measured plain = [&] {
        instance->set_value("grainEnabled", {0});
        return render_grey(0.3f);
    }();
    EXPECT_LT(plain.deviation, 1e-6) << "without grain the card stays flat";
    instance->set_value("grainEnabled", {1});
    const Measured analogue = render_grey(0.3f);
    EXPECT_GT(analogue.deviation, 1e-3);
    // The grain may spread the values but must keep the brightness: the mean stays within 0.003 of
    // the card without grain.
    EXPECT_NEAR(analogue.mean, plain.mean, 0.003);

    // Up from the default of 20. An analogue deviation of 0.01, for example, must rise above 0.02
    // here.
    instance->set_value("grainAmount", {100});
    EXPECT_GT(render_grey(0.3f).deviation, analogue.deviation * 2);

    instance->set_value("grainTypeGenerator", {1});
    instance->set_value("grainResolutionType", {1});
    const Measured digital = render_grey(0.3f);
    EXPECT_GT(digital.deviation, 1e-3);
    EXPECT_NEAR(digital.mean, plain.mean, 0.003);

    // The grain is still enabled and in digital mode, so the amount alone has to take it out.
    instance->set_value("grainAmount", {0});
    EXPECT_LT(render_grey(0.3f).deviation, 1e-6) << "no amount, no grain on a flat card";
}

INSTANTIATE_TEST_SUITE_P(Hosts, GrainPicture, ::testing::ValuesIn(kHostLevels), host_level_name);

}  // namespace
}  // namespace tamsolen::ofx::testing
