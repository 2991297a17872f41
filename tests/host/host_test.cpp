/*
 * Drives the gain plug-in through the host, from opening its bundle to rendering and overlay
 * events, and checks what each side sees of the other. Tests that need an instance get it from
 * make_gain_instance, then set clips and parameters and act on it. Results are read from the
 * output image, from parameter values, or from host.records(), where messages, parameter changes
 * and edit blocks pile up until a test clears them. The Host is declared before its instance, so
 * it is destroyed after it. Tests of host variations fill in a HostOptions before constructing the
 * Host.
 */
#include "host/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/host/gain_fixture.h"

namespace tamsolen::host {
namespace {

using testing::gradient;
using testing::kGainPluginId;
using testing::kResetMessage;
using testing::make_gain_instance;

// Returns a pointer into the caller's vector, so the vector must be kept in a variable for as long
// as the result is used. An unknown name gives null, which callers check before reading the entry.
const ParamDescription* find(const std::vector<ParamDescription>& params, const std::string& name) {
    for (const auto& p : params)
        if (p.name == name) return &p;
    return nullptr;
}

// All three fields must match exactly. The search covers everything recorded since the list was
// last cleared, so it shows that a message came, not when or how often.
bool has_message(const Records& r, const std::string& type, const std::string& id, const std::string& text) {
    return std::any_of(r.messages.begin(), r.messages.end(), [&](const MessageRecord& m) {
        return m.type == type && m.id == id && m.text == text;
    });
}

// Takes the plug-in through load, describe and describe_in_context by hand, since each stage adds
// something to check: the identifier is known before load, the labels after describe, and the
// clips and parameters after describe_in_context.
TEST(HostBundle, ListsDescribesClipsAndParameters) {
    Host host;
    ASSERT_TRUE(host.open_bundle(testing::kGainBundle));
    ASSERT_EQ(host.plugin_count(), 1u);
    Plugin& plugin = host.plugin(0);
    EXPECT_EQ(plugin.identifier(), kGainPluginId);
    EXPECT_EQ(plugin.version_major(), 1u);
    EXPECT_EQ(plugin.version_minor(), 2u);
    ASSERT_EQ(plugin.load(), kOfxStatOK);
    ASSERT_EQ(plugin.describe(), kOfxStatOK);
    EXPECT_EQ(plugin.descriptor().get_string(kOfxPropLabel), "Test Gain");
    EXPECT_EQ(plugin.descriptor().get_string(kOfxImageEffectPropNoSpatialAwareness), "true");
    EXPECT_EQ(plugin.descriptor().get_string(kOfxImageEffectPropMetalRenderSupported), "false");
    ASSERT_EQ(plugin.describe_in_context(), kOfxStatOK);

    auto clips = plugin.clips();
    // The size is asserted first because the next lines index the list. The order is the one in
    // which the plug-in defines its clips.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].name, "Source");
    EXPECT_EQ(clips[1].name, "Output");
    EXPECT_EQ(clips[0].props->get_string(kOfxImageEffectPropSupportedComponents), kOfxImageComponentRGBA);

    // Kept in a local because find returns pointers into it.
    auto params = plugin.params();
    const ParamDescription* gain = find(params, "gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->type, kOfxParamTypeDouble);
    EXPECT_EQ(gain->props->get_double(kOfxParamPropDefault), 1.0);
    EXPECT_EQ(gain->props->get_double(kOfxParamPropMax), 10.0);
    EXPECT_EQ(gain->props->get_string(kOfxParamPropParent), "gainGroup");
    const ParamDescription* channels = find(params, "channels");
    ASSERT_NE(channels, nullptr);
    ASSERT_EQ(channels->props->dimension(kOfxParamPropChoiceOption), 2);
    // Index 1 is the second option appended. Its name and its label live in two separate
    // properties that share the index.
    EXPECT_EQ(channels->props->get_string(kOfxParamPropChoiceOption, 1), "color");
    EXPECT_EQ(channels->props->get_string(kOfxParamPropChoiceLabelOption, 1), "Colour Only");
    const ParamDescription* page = find(params, "main");
    ASSERT_NE(page, nullptr);
    // The three children are gain, channels and reset. The group is defined as well but is not
    // added to the page.
    EXPECT_EQ(page->props->dimension(kOfxParamPropPageChild), 3);
    EXPECT_EQ(plugin.unload(), kOfxStatOK);
}

// One layout and setting for HostRender. The paddings are extra bytes at the end of each row,
// given separately for source and output so that a mix-up of the two row lengths shows.
struct RenderCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    OfxRectI bounds;
    int source_padding;
    int output_padding;
    double gain;
    int channels;  // 0 all, 1 colour only
};

class HostRender : public ::testing::TestWithParam<RenderCase> {};

// Renders a gradient in which neighbouring pixels differ, then compares each output pixel with the
// source pixel at the same coordinates. A shifted, flipped or wrongly strided picture therefore
// fails, not just a wrong gain.
TEST_P(HostRender, WritesTheGainIntoEveryPixel) {
    const RenderCase& c = GetParam();
    Host host;
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    Image source = gradient(c.bounds, c.source_padding);
    instance->set_clip_image("Source", &source);
    instance->set_output_format(c.bounds, c.output_padding);
    instance->set_value("gain", {c.gain});
    // Values travel as doubles whatever the parameter's type, so the choice index is converted.
    instance->set_value("channels", {double(c.channels)});
    ASSERT_EQ(instance->render(0), kOfxStatOK);

    const Image& out = instance->output();
    // Holds for each case in the list, as each covers 64 x 48 pixels; the offset one runs from 10
    // to 74 and from -20 to 28.
    ASSERT_EQ(out.width(), 64);
    ASSERT_EQ(out.height(), 48);
    // A pixel is four floats, 16 bytes, so a tight row takes 1024 bytes, and the padded case with
    // 16 more takes 1040.
    EXPECT_EQ(out.row_bytes(), 64 * 16 + c.output_padding);
    for (int y = c.bounds.y1; y < c.bounds.y2; ++y) {
        for (int x = c.bounds.x1; x < c.bounds.x2; ++x) {
            const float* s = source.pixel(x, y);
            const float* o = out.pixel(x, y);
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(o[k], s[k] * c.gain, 1e-6) << x << "," << y;
            // Source alpha is 0.5 throughout. The colour_only case with gain 3 must leave it at
            // 0.5, while "tight" with gain 2 must bring it to 1.
            ASSERT_NEAR(o[3], c.channels == 0 ? s[3] * c.gain : s[3], 1e-6);
        }
    }
    EXPECT_TRUE(host.records().problems.empty());
}

// The offset case has negative rows, and so negative source values, which must come through the
// gain unclamped. Its source is tight while its output is padded.
INSTANTIATE_TEST_SUITE_P(Layouts, HostRender,
                         ::testing::Values(RenderCase{"tight", {0, 0, 64, 48}, 0, 0, 2.0, 0},
                                           RenderCase{"padded", {0, 0, 64, 48}, 48, 16, 0.5, 0},
                                           RenderCase{"offset", {10, -20, 74, 28}, 0, 32, 1.5, 0},
                                           RenderCase{"colour_only", {0, 0, 64, 48}, 0, 0, 3.0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The output image serves render after render while its format holds, with each render's own
// pixels; a new size or padding brings a new image, and an image swapped out is the caller's.
TEST(HostRender, ReusesTheOutputImageWhileItsFormatHolds) {
    Host host;
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    Image source = gradient({0, 0, 64, 48});
    instance->set_clip_image("Source", &source);
    instance->set_value("gain", {2.0});
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    // Only the address is kept, to be compared later; it is not read through.
    const void* first = instance->output().bytes();
    instance->set_value("gain", {3.0});
    ASSERT_EQ(instance->render(1), kOfxStatOK);
    EXPECT_EQ(instance->output().bytes(), first);
    EXPECT_NEAR(instance->output().pixel(20, 10)[0], source.pixel(20, 10)[0] * 3.0f, 1e-6);
    EXPECT_GE(instance->render_seconds(), 0.0);

    // An empty image goes in and the rendered one comes out, so the instance has no buffer to
    // reuse at the next render.
    Image kept;
    instance->swap_output(kept);
    EXPECT_EQ(kept.bytes(), first);
    instance->set_value("gain", {0.5});
    ASSERT_EQ(instance->render(2), kOfxStatOK);
    // kept still holds the first buffer, so a new allocation cannot land on the same address and
    // the comparison means something.
    EXPECT_NE(instance->output().bytes(), first);
    // The later render must not touch the image taken out: the source value 0.2 stays 0.6 here
    // while the new output holds 0.1.
    EXPECT_NEAR(kept.pixel(20, 10)[0], source.pixel(20, 10)[0] * 3.0f, 1e-6);
    EXPECT_NEAR(instance->output().pixel(20, 10)[0], source.pixel(20, 10)[0] * 0.5f, 1e-6);

    // The size stays and only the padding changes, which is enough for a new row length of 1056
    // bytes.
    instance->set_output_format(OfxRectI{0, 0, 64, 48}, 32);
    ASSERT_EQ(instance->render(3), kOfxStatOK);
    EXPECT_EQ(instance->output().row_bytes(), 64 * 16 + 32);
    // Now smaller than the source. Pixel (20, 10) lies inside both, and coordinates are shared, so
    // the source pixel to compare with stays the same.
    instance->set_output_format(OfxRectI{0, 0, 32, 24}, 32);
    ASSERT_EQ(instance->render(4), kOfxStatOK);
    EXPECT_EQ(instance->output().width(), 32);
    EXPECT_NEAR(instance->output().pixel(20, 10)[0], source.pixel(20, 10)[0] * 0.5f, 1e-6);
}

TEST(HostParams, RenderReadsTheKeyframedValueAtItsTime) {
    Host host;
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    Image source = gradient({0, 0, 64, 48});
    instance->set_clip_image("Source", &source);
    // Between the keys the value runs in a straight line: at time 5 it is 1 + (3 - 1) * 5 / 10 =
    // 2.
    instance->set_key("gain", 0, {1.0});
    instance->set_key("gain", 10, {3.0});

    EXPECT_EQ(instance->value("gain")[0], 1.0);  // the host's current time is 0
    EXPECT_EQ(instance->value("gain", 5.0)[0], 2.0);
    ASSERT_EQ(instance->render(5), kOfxStatOK);
    // The gradient holds 20 / 100 = 0.2 in this channel, and the gain at time 5 doubles it.
    EXPECT_NEAR(instance->output().pixel(20, 10)[0], 0.2f * 2.0f, 1e-6);
    EXPECT_EQ(instance->param_props("gain").get_int(kOfxParamPropIsAnimating), 1);
}

// Follows one press through both directions: the host tells the plug-in about the button, the
// plug-in sends a message and sets the gain, and the host reports that edit back to it.
TEST(HostParams, PushButtonReachesChangedParamAndPluginEditsComeBack) {
    Host host;
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    instance->set_value("gain", {3.0});
    // Clears what the setup recorded, so the counts and indices below cover the press alone.
    host.records().messages.clear();
    host.records().param_changes.clear();

    instance->press("reset");

    const Records& r = host.records();
    // The text carries printf directives and must arrive as it was written.
    EXPECT_TRUE(has_message(r, kOfxMessageMessage, "reset", kResetMessage));
    EXPECT_EQ(instance->value("gain")[0], 1.0);
    // The order matters: the user's press comes first, and the gain edit it causes comes second,
    // with the plug-in as its reason.
    ASSERT_EQ(r.param_changes.size(), 2u);
    EXPECT_EQ(r.param_changes[0].name, "reset");
    EXPECT_EQ(r.param_changes[0].reason, kOfxChangeUserEdited);
    EXPECT_EQ(r.param_changes[1].name, "gain");
    EXPECT_EQ(r.param_changes[1].reason, kOfxChangePluginEdited);
    EXPECT_EQ(r.param_changes[1].value, "1");
    // The plug-in's own change went back to it as an instance change of its own.
    EXPECT_TRUE(has_message(r, kOfxMessageLog, "gain", "gain changed by the plug-in"));
    ASSERT_EQ(r.edit_blocks.size(), 1u);
    EXPECT_EQ(r.edit_blocks[0], "reset");
}

// A choice can be given by its option name, its label or its index. The optional last argument is
// the time at which the value is set.
TEST(HostParams, CommandLineValuesAreCheckedAgainstTheParameter) {
    Host host;
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    instance->set_from_text("channels", "color");
    EXPECT_EQ(instance->value("channels")[0], 1.0);
    instance->set_from_text("channels", "All Channels");
    EXPECT_EQ(instance->value("channels")[0], 0.0);
    instance->set_from_text("channels", "1");
    EXPECT_EQ(instance->value("channels")[0], 1.0);
    instance->set_from_text("gain", "2.5", 4.0);
    EXPECT_EQ(instance->value("gain", 4.0)[0], 2.5);

    // In turn: an unknown option, an index past the two options, text that is no number, a number
    // with something after it, a parameter that does not exist, and a group, which holds no value.
    const std::pair<const char*, const char*> bad[] = {
        {"channels", "red"}, {"channels", "7"}, {"gain", "two"},
        {"gain", "1.5x"},    {"missing", "1"},  {"gainGroup", "1"},
    };
    for (const auto& [name, value] : bad)
        EXPECT_THROW(instance->set_from_text(name, value), std::invalid_argument) << name << "=" << value;
}

// Goes through three states of the property: present and zero, set to one, and absent. Messages
// are not cleared in between, so the check that none came has to stand first.
TEST(HostClips, ThumbnailPropertyIsZeroSettableAndRemovable) {
    Host host;
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    Image source = gradient({0, 0, 64, 48});
    instance->set_clip_image("Source", &source);
    const Records& r = host.records();

    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_FALSE(has_message(r, kOfxMessageLog, "thumbnail", "thumbnail"));

    instance->set_thumbnail(1);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_TRUE(has_message(r, kOfxMessageLog, "thumbnail", "thumbnail"));

    // Without the property the support layer reports the unknown property by its name.
    instance->set_thumbnail(std::nullopt);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_TRUE(has_message(r, kOfxMessageError, kOfxImageClipPropThumbnail, kOfxImageClipPropThumbnail));
}

// The first host sits in a block of its own so that it and its instance are gone before the second
// is built.
TEST(HostClips, MetalIsOffUnlessConfigured) {
    {
        Host host;
        auto instance = make_gain_instance(host);
        ASSERT_TRUE(instance);
        EXPECT_EQ(host.host_props().get_string(kOfxImageEffectPropMetalRenderSupported), "false");
        Image source = gradient({0, 0, 64, 48});
        instance->set_clip_image("Source", &source);
        ASSERT_EQ(instance->render(0), kOfxStatOK);
        EXPECT_FALSE(
            has_message(host.records(), kOfxMessageLog, "metal", "rendering with the host's Metal queue"));
    }
    // The plug-in only tests the queue pointer for null, so the address of any object serves. The
    // host keeps using these locals through the options, so they are declared before it and
    // outlive it.
    int queue = 0;
    int mapped = 0;
    HostOptions options;
    options.metal_render = true;
    options.metal_command_queue = &queue;
    // Returns the pixels unchanged and counts the calls, which shows how many images the host had
    // mapped for one render.
    options.metal_buffer = [&](void* pixels, std::size_t) {
        ++mapped;
        return pixels;
    };
    Host host(options);
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    EXPECT_EQ(host.host_props().get_string(kOfxImageEffectPropMetalRenderSupported), "true");
    Image source = gradient({0, 0, 64, 48});
    instance->set_clip_image("Source", &source);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_TRUE(
        has_message(host.records(), kOfxMessageLog, "metal", "rendering with the host's Metal queue"));
    EXPECT_EQ(mapped, 2);  // source and output
}

TEST(HostOverlay, PenEventsReachTheInteractAndItsEditsComeBack) {
    Host host;
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->create_overlay(), kOfxStatOK);
    // The overlay turns x into 250 / 100 = 2.5, and the edit is recorded like any other made by
    // the plug-in.
    EXPECT_EQ(instance->pen_down(250, 10), kOfxStatOK);
    EXPECT_EQ(instance->value("gain")[0], 2.5);
    EXPECT_EQ(host.records().param_changes.back().reason, kOfxChangePluginEdited);
    EXPECT_TRUE(has_message(host.records(), kOfxMessageLog, "gain", "gain changed by the plug-in"));
    // The overlay overrides penDown and loseFocus but not the motion handler, so the default
    // answer comes back.
    EXPECT_EQ(instance->pen_motion(10, 10), kOfxStatReplyDefault);  // not handled
    EXPECT_EQ(instance->lose_focus(), kOfxStatOK);
    // The single request comes from losing focus; the press before it asks for none.
    EXPECT_EQ(host.records().redraws, 1);
    EXPECT_EQ(instance->destroy_overlay(), kOfxStatOK);
}

TEST(HostOverlay, AHostHandleForTheParameterTakesPrecedence) {
    HostOptions options;
    options.native_overlay_params = {"gain"};
    Host host(options);
    auto instance = make_gain_instance(host);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->create_overlay(), kOfxStatOK);
    // With a native handle for "gain" the overlay declines the press, and the gain stays at its
    // default of 1.
    EXPECT_EQ(instance->pen_down(250, 10), kOfxStatReplyDefault);
    EXPECT_EQ(instance->value("gain")[0], 1.0);
}

TEST(HostOptionsTest, NameVersionAndMissingFeaturesAreConfigurable) {
    HostOptions options;
    options.name = "DaVinciResolveLite";
    options.version_major = 15;
    options.missing_host_properties = {kOfxParamHostPropSupportsStrChoice};
    Host host(options);
    ASSERT_TRUE(host.open_bundle(testing::kGainBundle));
    ASSERT_EQ(host.plugin(0).load(), kOfxStatOK);
    EXPECT_EQ(host.host_props().get_string(kOfxPropName), "DaVinciResolveLite");
    EXPECT_EQ(host.host_props().get_int(kOfxPropVersion, 0), 15);
    EXPECT_FALSE(host.host_props().has(kOfxParamHostPropSupportsStrChoice));
}

// A failed load must leave the plug-in in a state that can still be unloaded, and the reason must
// come back as a status, not as an exception.
TEST(HostOptionsTest, MissingSuiteFailsTheLoadAndTheHostGoesOn) {
    HostOptions options;
    options.missing_suites = {kOfxParameterSuite};
    Host host(options);
    ASSERT_TRUE(host.open_bundle(testing::kGainBundle));
    EXPECT_EQ(host.plugin(0).load(), kOfxStatErrMissingHostFeature);
    EXPECT_EQ(host.plugin(0).unload(), kOfxStatOK);
}

// The choice parameter is defined in describe_in_context, so loading and describing still succeed
// and the failure comes only at that third step.
TEST(HostOptionsTest, UnsupportedParameterTypeFailsTheDescription) {
    HostOptions options;
    options.unsupported_param_types = {kOfxParamTypeChoice};
    Host host(options);
    ASSERT_TRUE(host.open_bundle(testing::kGainBundle));
    Plugin& plugin = host.plugin(0);
    ASSERT_EQ(plugin.load(), kOfxStatOK);
    ASSERT_EQ(plugin.describe(), kOfxStatOK);
    EXPECT_EQ(plugin.describe_in_context(), kOfxStatErrUnsupported);
}

// The second path exists, inside the real bundle, but is refused for its ending. Only a part of
// each error text is compared, so the rest may vary.
TEST(HostBundleErrors, MissingOrMalformedBundlesAreExplained) {
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/Nothing.ofx.bundle", "no plug-in bundle"},
        {TAMSOLEN_TEST_GAIN_BUNDLE "/Contents", "must end in .ofx.bundle"},
    };
    for (const auto& [path, why] : cases) {
        // A new host for each path, so that a plug-in count of zero speaks for this attempt alone.
        Host host;
        auto opened = host.open_bundle(path);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().find(why), std::string::npos) << opened.error();
        EXPECT_EQ(host.plugin_count(), 0u);
    }
}

}  // namespace
}  // namespace tamsolen::host
