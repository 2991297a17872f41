// The shipped plug-in in a host that nobody here wrote, played by our host as an OFX 1.4-level host
// (no string choices, no vendor clip properties, thumbnails marked only in the render arguments),
// beside the same plug-in in our default host.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

using host::Host;
using host::HostOptions;
using host::Image;

using Pixels = std::vector<float>;

// Values that 16-bit floats cannot all hold exactly, some far above 1.
Image picture() {
    Image image({0, 0, 33, 21});
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x) {
            float* p = image.pixel(x, y);
            p[0] = 0.01f + 0.029f * float(x);
            p[1] = 0.8f - 0.031f * float(y);
            p[2] = 1.0f / 3.0f + 0.1f * float((x * y) % 7);
            p[3] = 1.0f;
        }
    return image;
}

std::vector<std::string> strings(const host::PropertySet& props, const char* name) {
    std::vector<std::string> out;
    for (int i = 0; i < props.dimension(name); ++i) out.push_back(props.get_string(name, i));
    return out;
}

// One host with a bundle's plug-in described and one instance of it.
struct Session {
    explicit Session(HostOptions options, const char* bundle = plugin_bundle) : host(std::move(options)) {
        plugin = describe(host, bundle);
        if (plugin) instance = plugin->create_instance();
    }
    Pixels render(const Image& source, double time = 0) {
        instance->set_clip_image("Source", &source);
        EXPECT_EQ(instance->render(time), kOfxStatOK);
        const Image& out = instance->output();
        const float* data = static_cast<const float*>(out.data());
        return {data, data + out.byte_size() / sizeof(float)};
    }

    Host host;
    host::Plugin* plugin = nullptr;
    std::unique_ptr<host::Instance> instance;
};

using StandardHost = DataHome;

TEST_F(StandardHost, HasNoStringChoicesNoVendorClipPropertyAndSaysItIsOfVersionOnePointFour) {
    Session s(host::ofx_1_4_host());
    ASSERT_TRUE(s.instance);
    const host::PropertySet& h = s.host.host_props();
    EXPECT_FALSE(h.has(kOfxParamHostPropSupportsStrChoice));
    EXPECT_FALSE(h.has(kOfxParamHostPropSupportsStrChoiceAnimation));
    EXPECT_EQ(h.get_int(kOfxPropAPIVersion, 1), 4);
    EXPECT_TRUE(s.host.records().messages.empty());
}

// Both contexts: the precision is a plain choice of the same options, labels and default, and
// every other parameter is described as in our default host.
class StandardHostInContext : public DataHome, public ::testing::WithParamInterface<const char*> {};

TEST_P(StandardHostInContext, DescribesThePrecisionAsAPlainChoiceAndTheRestAsUsual) {
    Host standard(host::ofx_1_4_host());
    host::Plugin* plugin = describe(standard, plugin_bundle, GetParam());
    ASSERT_NE(plugin, nullptr);
    Host ours;
    host::Plugin* reference = describe(ours, render_probe_bundle, GetParam());
    ASSERT_NE(reference, nullptr);

    const auto params = plugin->params();
    const auto reference_params = reference->params();
    ASSERT_EQ(params.size(), reference_params.size());
    for (std::size_t i = 0; i + 1 < params.size(); ++i)
        EXPECT_EQ(described(params[i]), described(reference_params[i])) << params[i].name;

    ASSERT_EQ(params.back().name, "precisionComputation");
    EXPECT_EQ(params.back().type, kOfxParamTypeChoice);
    const host::PropertySet& choice = *params.back().props;
    const host::PropertySet& strings_choice = *reference_params.back().props;
    // A host shows a plain choice's option texts: they are the labels of the string choice's options.
    EXPECT_EQ(strings(choice, kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Normal - fast", "High - slow"}));
    EXPECT_EQ(strings(choice, kOfxParamPropChoiceOption), strings(strings_choice, kOfxParamPropChoiceOption));
    EXPECT_EQ(choice.get_int(kOfxParamPropDefault), 1);  // "normal", as the string choice's default
    EXPECT_EQ(strings_choice.get_string(kOfxParamPropDefault), "normal");
    for (const char* property :
         {kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel, kOfxParamPropHint, kOfxParamPropParent})
        EXPECT_EQ(choice.get_string(property), strings_choice.get_string(property)) << property;
    for (const char* property :
         {kOfxParamPropAnimates, kOfxParamPropEvaluateOnChange, kOfxParamPropPersistant})
        EXPECT_EQ(choice.get_int(property), strings_choice.get_int(property)) << property;
    EXPECT_TRUE(standard.records().messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Contexts, StandardHostInContext,
                         ::testing::Values(kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral));

struct LookCase {
    const char* name;
    int precision;  // the option: 0 half floats, 1 full floats
    double exposure;
};

// Film breath and gate weave off, so that a render is a function of the parameters alone.
TEST_F(StandardHost, RendersTheFilmLookBitForBitAsOurDefaultHost) {
    Session standard(host::ofx_1_4_host());
    Session ours(HostOptions{}, render_probe_bundle);
    ASSERT_TRUE(standard.instance && ours.instance);
    for (Session* s : {&standard, &ours}) {
        s->instance->set_value("filmBreathEnabled", {0});
        s->instance->set_value("gateWeaveEnabled", {0});
    }
    const Image source = picture();
    const LookCase cases[] = {{"full floats", 1, 0},
                              {"full floats, a stop up", 1, 1},
                              {"half floats", 0, 0},
                              {"half floats, a stop up", 0, 1}};
    std::vector<Pixels> looks;
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        standard.instance->set_value("precisionComputation", {double(c.precision)});
        ours.instance->set_text("precisionComputation", c.precision == 0 ? "half" : "normal");
        for (Session* s : {&standard, &ours}) s->instance->set_value("printCorrectionExposure", {c.exposure});
        const Pixels picture = standard.render(source);
        const Pixels reference = ours.render(source);
        ASSERT_EQ(picture.size(), reference.size());
        EXPECT_EQ(std::memcmp(picture.data(), reference.data(), picture.size() * sizeof(float)), 0);
        looks.push_back(picture);
    }
    // The stop and the precision each change the picture.
    EXPECT_NE(looks[0], looks[1]);
    EXPECT_NE(looks[0], looks[2]);
    EXPECT_NE(looks[2], looks[3]);
    EXPECT_TRUE(standard.host.records().messages.empty());
    EXPECT_TRUE(ours.host.records().messages.empty());
}

// A thumbnail shows the print as the page holds it, with neither film breath nor gate weave, however
// the host marks it; the next frame breathes and weaves again.
struct ThumbnailCase {
    const char* name;
    bool standard_host;
    bool render_flag;    // the standard's flag in the render arguments
    bool clip_property;  // the vendor clip property
    friend void PrintTo(const ThumbnailCase& c, std::ostream* out) { *out << c.name; }
};

class Thumbnail : public DataHome, public ::testing::WithParamInterface<ThumbnailCase> {};

TEST_P(Thumbnail, CarriesNoBreathNorWeaveAndThePagesValues) {
    const ThumbnailCase& c = GetParam();
    Session s(c.standard_host ? host::ofx_1_4_host() : HostOptions{});
    ASSERT_TRUE(s.instance);
    const Image source = picture();
    s.instance->set_value("printCorrectionExposure", {1});
    s.instance->set_value("filmBreathEnabled", {0});
    s.instance->set_value("gateWeaveEnabled", {0});
    const Pixels still = s.render(source);

    s.instance->set_value("filmBreathEnabled", {1});
    s.instance->set_value("gateWeaveEnabled", {1});
    s.instance->set_thumbnail_render(c.render_flag);
    if (c.clip_property) s.instance->set_thumbnail(1);
    for (int frame = 0; frame < 8; ++frame) {
        const Pixels thumbnail = s.render(source, frame);
        ASSERT_EQ(std::memcmp(thumbnail.data(), still.data(), still.size() * sizeof(float)), 0) << frame;
    }

    s.instance->set_thumbnail_render(false);
    if (c.clip_property) s.instance->set_thumbnail(0);
    int moved = 0;
    for (int frame = 8; frame < 12; ++frame) moved += s.render(source, frame) != still;
    EXPECT_GT(moved, 0);
    EXPECT_TRUE(s.host.records().messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Markers, Thumbnail,
                         ::testing::Values(ThumbnailCase{"StandardFlagInAStandardHost", true, true, false},
                                           ThumbnailCase{"StandardFlagInOurHost", false, true, false},
                                           ThumbnailCase{"VendorPropertyInOurHost", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamsolen::ofx::testing
