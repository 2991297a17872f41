// The vignette, monitoring colours and output pages through our host on the full test bundle: their
// parameters in order with their defaults, the position interact that drags the vignette centre
// (declared only where the vignette page exists), the monitoring switches that exclude each other
// on user edits, and the pages' values reaching the picture.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "state/defaults.h"

namespace tamsolen::ofx::testing {
namespace {

using host::Host;
using host::HostOptions;
using host::Image;

// Stands for "no single default to compare", for groups and also for the two-valued vignette
// centre. NaN is not equal even to itself, so it has to be recognised with isnan.
constexpr double kGroup = NAN;

struct Expected {
    const char* name;
    const char* type;
    double value;  // NaN for a group
    const char* label;
};

// The names of the plug-in's parameters in their order.
std::vector<std::string> names_of(const host::Plugin& plugin) {
    std::vector<std::string> names;
    for (const auto& p : plugin.params()) names.push_back(p.name);
    return names;
}

// Each page's parameters follow each other in this order, with these defaults.
void expect_page(const host::Plugin& plugin, const std::vector<Expected>& page) {
    // The page is located by its first entry, wherever it lies among the other pages; the rest
    // must follow without a gap. If the vignette group were at index 10, vignetteRatio, entry 5 of
    // its page, would have to be at 15.
    const auto names = names_of(plugin);
    const auto first = std::find(names.begin(), names.end(), page.front().name);
    // A fatal assertion leaves only this helper. The calling test goes on and checks its next
    // page.
    ASSERT_NE(first, names.end()) << page.front().name;
    const auto params = plugin.params();
    for (size_t i = 0; i < page.size(); ++i) {
        const size_t at = size_t(first - names.begin()) + i;
        // Keeps the lookups below inside the list when a page at the end is shorter than expected.
        ASSERT_LT(at, params.size());
        SCOPED_TRACE(page[i].name);
        EXPECT_EQ(params[at].name, page[i].name);
        EXPECT_EQ(params[at].type, page[i].type);
        EXPECT_EQ(params[at].props->get_string(kOfxPropLabel), page[i].label);
        // A 2D parameter has two defaults, so it is left out here; the caller checks both of them
        // through its settings table.
        if (!std::isnan(page[i].value) && params[at].type != kOfxParamTypeDouble2D) {
            // Booleans keep their default as an int property and doubles as a double property, so
            // the getter must follow the type.
            const bool integral = params[at].type == kOfxParamTypeBoolean;
            EXPECT_EQ(integral ? double(params[at].props->get_int(kOfxParamPropDefault))
                               : params[at].props->get_double(kOfxParamPropDefault),
                      page[i].value);
        }
    }
}

class Pages : public DataHome, public ::testing::WithParamInterface<HostLevel> {};

TEST_P(Pages, VignetteMonitoringAndOutputPagesListTheirParametersInOrderWithTheirDefaults) {
    Host host(options_for(GetParam()));
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    expect_page(*plugin, {{"vignetteGroup", kOfxParamTypeGroup, kGroup, "Vignette"},
                          {"vignetteExposure", kOfxParamTypeDouble, -0.25, "Exposure"},
                          {"vignetteGradientSize", kOfxParamTypeDouble, 50, "Size"},
                          {"vignetteGradientFeather", kOfxParamTypeDouble, 100, "Feather"},
                          {"vignettePositionInteraction", kOfxParamTypeBoolean, 0, "Interaction"},
                          {"vignetteRatio", kOfxParamTypeDouble, 0, "Aspect Ratio"},
                          {"vignettePosition", kOfxParamTypeDouble2D, kGroup, "Center"},
                          {"vignetteEnabled", kOfxParamTypeBoolean, 0, "Enabled"}});
    expect_page(*plugin, {{"falseColorGroup", kOfxParamTypeGroup, kGroup, "Monitor"},
                          {"falseColorEnabled", kOfxParamTypeBoolean, 0, "False Color IRE, 16 zones"},
                          {"clippingColorsEnabled", kOfxParamTypeBoolean, 0, "Clipping Indication"}});
    expect_page(*plugin, {{"outputGroup", kOfxParamTypeGroup, kGroup, "Output"},
                          {"outputImpact", kOfxParamTypeDouble, 100, "Total Impact"}});

    // Holds one value for each dimension of the property. For vignettePosition, {0, 0} makes the
    // loop read indices 0 and 1, while the one-value rows read index 0.
    struct Setting {
        const char* name;
        const char* property;
        std::vector<double> values;
    };
    const Setting settings[] = {
        {"vignetteExposure", kOfxParamPropMin, {-2}},
        {"vignetteExposure", kOfxParamPropMax, {2}},
        {"vignetteExposure", kOfxParamPropDisplayMax, {2}},
        {"vignetteRatio", kOfxParamPropMin, {-100}},
        {"vignetteGradientFeather", kOfxParamPropMax, {100}},
        {"vignettePosition", kOfxParamPropDefault, {0, 0}},
        {"outputImpact", kOfxParamPropMin, {0}},
        {"outputImpact", kOfxParamPropMax, {100}},
    };
    for (const Setting& s : settings) {
        const host::PropertySet* p = find_param(*plugin, s.name);
        ASSERT_NE(p, nullptr) << s.name;
        for (size_t i = 0; i < s.values.size(); ++i)
            EXPECT_EQ(p->get_double(s.property, int(i)), s.values[i]) << s.name << " " << s.property;
    }
    const host::PropertySet* position = find_param(*plugin, "vignettePosition");
    EXPECT_EQ(position->get_string(kOfxParamPropDoubleType), kOfxParamDoubleTypeXYAbsolute);
    // Normalised coordinates make the default {0, 0} independent of the project size.
    EXPECT_EQ(position->get_string(kOfxParamPropDefaultCoordinateSystem), kOfxParamCoordinatesNormalised);
    EXPECT_EQ(position->get_string(kOfxParamPropHint), "Position of Vignette Center");
    EXPECT_EQ(position->get_int(kOfxParamPropUseHostOverlayHandle), 0) << "our host has no handle of its own";
    // The drag flag is a real parameter, so that the render can see it, but it is hidden from the
    // user; the position interact sets and clears it.
    EXPECT_EQ(find_param(*plugin, "vignettePositionInteraction")->get_int(kOfxParamPropSecret), 1);
    EXPECT_EQ(find_param(*plugin, "vignetteEnabled")->get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(find_param(*plugin, "falseColorEnabled")->get_string(kOfxPropLongLabel), "Check False Colors");
    EXPECT_EQ(find_param(*plugin, "falseColorGroup")->get_int(kOfxParamPropGroupOpen), 0);
    EXPECT_EQ(find_param(*plugin, "falseColorGroup")->get_string(kOfxParamPropHint), "Monitor Group");
    EXPECT_EQ(find_param(*plugin, "outputGroup")->get_int(kOfxParamPropGroupOpen), 0);
    EXPECT_EQ(find_param(*plugin, "outputImpact")->get_string(kOfxParamPropHint),
              "Apply global film impact correction");
}

// The second mask: the vignette switch starts on with the vignette bit; the monitor group starts
// open only when the mask is exactly the monitor bit. The masks are read when the bundle is loaded,
// so each case is a test of its own.
struct SecondMask {
    // Also the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::uint32_t group2;
    int monitor_open, vignette_on;
};
class SecondMaskTest : public DataHome, public ::testing::WithParamInterface<SecondMask> {};

TEST_P(SecondMaskTest, OpensTheMonitorGroupOnlyAloneAndSwitchesTheVignetteOn) {
    const SecondMask c = GetParam();
    // Has to come before describe(), which loads the bundle. The first mask stays the same in all
    // the cases, so any difference comes from the second.
    use_full_masks(0x17FFFF, c.group2);
    Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    // With 0x3000 the monitor bit 0x2000 is set, but so is the vignette bit 0x1000: the mask is no
    // longer exactly 0x2000, the group stays closed, and the vignette switch starts on.
    EXPECT_EQ(find_param(*plugin, "falseColorGroup")->get_int(kOfxParamPropGroupOpen), c.monitor_open);
    EXPECT_EQ(find_param(*plugin, "vignetteEnabled")->get_int(kOfxParamPropDefault), c.vignette_on);
    // Opening the group does not switch the view on: the default stays 0 under every mask tried
    // here.
    EXPECT_EQ(find_param(*plugin, "falseColorEnabled")->get_int(kOfxParamPropDefault), 0);
}

INSTANTIATE_TEST_SUITE_P(Masks, SecondMaskTest,
                         ::testing::Values(SecondMask{"second_mask_2000", 0x2000, 1, 0},
                                           SecondMask{"second_mask_3000", 0x3000, 0, 1},
                                           SecondMask{"second_mask_1000", 0x1000, 0, 1},
                                           SecondMask{"second_mask_0", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The position interact

struct Declaration {
    // The vignette page hangs on bit 0x1000 of the first mask. 0x17EFFF is 0x17FFFF with just that
    // bit cleared, and 0x1000 is the bit alone, so the two cases show that the bit is both needed
    // and enough.
    const char* name;
    const char* bundle;
    std::uint32_t group;
    bool declared;
};
class DeclarationTest : public DataHome, public ::testing::WithParamInterface<Declaration> {};

TEST_P(DeclarationTest, TheOverlayInteractIsDeclaredOnlyWhereTheVignettePageExists) {
    const Declaration c = GetParam();
    use_full_masks(c.group, 0);
    Host host;
    host::Plugin* plugin = describe(host, c.bundle);
    ASSERT_NE(plugin, nullptr);
    // The descriptor's entry-point pointer is what announces an interact to a host. Where it is
    // null, create_overlay below has nothing to create and reports kOfxStatErrUnsupported.
    EXPECT_EQ(plugin->descriptor().get_pointer(kOfxImageEffectPluginPropOverlayInteractV1) != nullptr,
              c.declared);
    auto instance = plugin->create_instance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->create_overlay(), c.declared ? kOfxStatOK : kOfxStatErrUnsupported);
}

INSTANTIATE_TEST_SUITE_P(Bundles, DeclarationTest,
                         ::testing::Values(Declaration{"full", full_bundle, 0x17FFFF, true},
                                           Declaration{"full_without_vignette", full_bundle, 0x17EFFF, false},
                                           Declaration{"vignette_alone", full_bundle, 0x1000, true},
                                           Declaration{"shipped", plugin_bundle, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives each test a described plug-in, an instance and an open overlay. The host is created in
// SetUp rather than as a plain member because its options depend on native_overlay_params, which a
// derived fixture fills in first.
struct Interact : DataHome, ::testing::WithParamInterface<HostLevel> {
    void SetUp() override {
        DataHome::SetUp();
        HostOptions options = options_for(GetParam());
        options.native_overlay_params = native_overlay_params;
        host = std::make_unique<Host>(options);
        host::Plugin* plugin = describe(*host, full_bundle);
        ASSERT_NE(plugin, nullptr);
        instance = plugin->create_instance();
        ASSERT_TRUE(instance);
        // Fixes the scale for all the pen positions below: the centre is (x / 960 - 1, y / 540 -
        // 1), so the project's middle is (0, 0) and its corners lie at -1 and 1.
        instance->set_project_size(1920, 1080);
        ASSERT_EQ(instance->create_overlay(), kOfxStatOK);
    }
    std::array<double, 2> position() const {
        const auto v = instance->value("vignettePosition");
        return {v.at(0), v.at(1)};
    }
    // 1 while a drag is under way and 0 otherwise, read from the hidden parameter.
    double dragging() const { return instance->value("vignettePositionInteraction").at(0); }

    std::set<std::string> native_overlay_params;
    // Declared before the instance, so that the instance is destroyed first.
    std::unique_ptr<Host> host;
    std::unique_ptr<host::Instance> instance;
};

TEST_P(Interact, APressSetsTheCentreAndADragMovesIt) {
    // Starts away from the middle, so that the press at (960, 540) has to move the centre to reach
    // (0, 0).
    instance->set_value("vignettePosition", {0.3, -0.4});
    EXPECT_EQ(instance->pen_down(960, 540), kOfxStatOK);
    EXPECT_EQ(position(), (std::array<double, 2>{0, 0}));
    EXPECT_EQ(dragging(), 1);
    EXPECT_EQ(instance->pen_motion(1920, 1080), kOfxStatOK);
    EXPECT_EQ(position(), (std::array<double, 2>{1, 1}));
    EXPECT_EQ(instance->pen_motion(0, 270), kOfxStatOK);
    // 0 / 960 - 1 = -1 and 270 / 540 - 1 = -0.5: the two axes are scaled separately, by half the
    // width and half the height.
    EXPECT_EQ(position(), (std::array<double, 2>{-1, -0.5}));
    // The release ends the drag at the point last moved to, so the centre stays and only the flag
    // changes.
    EXPECT_EQ(instance->pen_up(0, 270), kOfxStatOK);
    EXPECT_EQ(position(), (std::array<double, 2>{-1, -0.5}));
    EXPECT_EQ(dragging(), 0);
    // Each change went into an edit block of its parameter's name.
    const auto& blocks = host->records().edit_blocks;
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), "vignettePositionInteraction"), blocks.end());
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), "vignettePosition"), blocks.end());
}

TEST_P(Interact, AMotionWithoutAPressIsHandledAndChangesNothing) {
    instance->set_value("vignettePosition", {0.3, -0.4});
    // Comparing the count also catches a write of the same value, which the position check alone
    // would not show.
    const size_t changes = host->records().param_changes.size();
    EXPECT_EQ(instance->pen_motion(100, 100), kOfxStatOK);
    EXPECT_EQ(position(), (std::array<double, 2>{0.3, -0.4}));
    EXPECT_EQ(host->records().param_changes.size(), changes);
}

// A release that ends no drag leaves a centre set since the last drag as it is.
TEST_P(Interact, AStrayReleaseKeepsTheCentre) {
    ASSERT_EQ(instance->pen_down(1920, 1080), kOfxStatOK);
    ASSERT_EQ(instance->pen_up(1920, 1080), kOfxStatOK);
    instance->set_value("vignettePosition", {0.25, 0.5});
    // If this release were taken as a pen position, the centre would jump to (-1, -1).
    EXPECT_EQ(instance->pen_up(0, 0), kOfxStatOK);
    EXPECT_EQ(position(), (std::array<double, 2>{0.25, 0.5}));
    EXPECT_EQ(dragging(), 0);
}

TEST_P(Interact, LosingFocusMidDragClearsTheDragAndRedraws) {
    // A press at a quarter of the width and height puts the centre at (-0.5, -0.5), the value it
    // must still have after the motion that follows the loss of focus.
    ASSERT_EQ(instance->pen_down(480, 270), kOfxStatOK);
    ASSERT_EQ(dragging(), 1);
    // Taken after the press, so that the difference counts only the redraw that comes from losing
    // focus.
    const int redraws = host->records().redraws;
    EXPECT_EQ(instance->lose_focus(), kOfxStatOK);
    EXPECT_EQ(dragging(), 0);
    EXPECT_EQ(host->records().redraws, redraws + 1);
    // The drag is over: motion moves nothing.
    EXPECT_EQ(instance->pen_motion(1920, 1080), kOfxStatOK);
    EXPECT_EQ(position(), (std::array<double, 2>{-0.5, -0.5}));
    // Losing focus when idle does nothing.
    EXPECT_EQ(instance->lose_focus(), kOfxStatOK);
    EXPECT_EQ(host->records().redraws, redraws + 1);
}

// The instance's own parameter says whether the user may move it.
TEST_P(Interact, AHiddenOrDisabledCentreTakesNoPenEvents) {
    // Hidden means secret is 1 and disabled means enabled is 0. 1 - original flips whichever
    // property is under test, and one of the two is enough to stop the pen.
    for (const char* property : {kOfxParamPropSecret, kOfxParamPropEnabled}) {
        SCOPED_TRACE(property);
        host::PropertySet& p = instance->param_props("vignettePosition");
        const int original = p.get_int(property);
        p.set_int(property, 1 - original);
        // kOfxStatReplyDefault tells the host that the event was not taken, whereas an idle motion
        // over a movable centre answers kOfxStatOK.
        EXPECT_EQ(instance->pen_down(960, 540), kOfxStatReplyDefault);
        EXPECT_EQ(instance->pen_motion(960, 540), kOfxStatReplyDefault);
        EXPECT_EQ(instance->pen_up(960, 540), kOfxStatReplyDefault);
        EXPECT_EQ(dragging(), 0);
        // Put back before the next round, so that the second property is tested with the first in
        // its usual state.
        p.set_int(property, original);
    }
}

struct NativeHandle : Interact {
    void SetUp() override {
        // Must be set before Interact::SetUp, which copies it into the host options and then
        // describes the plug-in.
        native_overlay_params = {"vignettePosition"};
        Interact::SetUp();
    }
};

TEST_P(NativeHandle, WithTheHostsOwnHandleEveryPenEventIsLeftToTheHost) {
    const host::PropertySet* described = nullptr;
    for (const auto& p : host->plugin(0).params())
        if (p.name == "vignettePosition") described = p.props;
    ASSERT_NE(described, nullptr);
    // The plug-in settles on the host's handle while it is being described, so the property is
    // read from the description and not from the instance.
    EXPECT_EQ(described->get_int(kOfxParamPropUseHostOverlayHandle), 1);

    instance->set_value("vignettePosition", {0.3, -0.4});
    // The overlay still exists, since SetUp created it, but it declines every pen event. Otherwise
    // the host's handle and the plug-in would both move the centre.
    EXPECT_EQ(instance->pen_down(960, 540), kOfxStatReplyDefault);
    EXPECT_EQ(instance->pen_motion(1920, 1080), kOfxStatReplyDefault);
    EXPECT_EQ(instance->pen_up(1920, 1080), kOfxStatReplyDefault);
    EXPECT_EQ(position(), (std::array<double, 2>{0.3, -0.4}));
    EXPECT_EQ(dragging(), 0);
}

// ---------------------------------------------------------------------------------------------
// Monitoring switches

class Switches : public DataHome, public ::testing::WithParamInterface<HostLevel> {};

TEST_P(Switches, TurningOneMonitoringViewOnTurnsTheOtherOff) {
    Host host(options_for(GetParam()));
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    auto instance = plugin->create_instance();
    ASSERT_TRUE(instance);
    auto on = [&](const char* name) { return instance->value(name).at(0); };
    // Both views start off. The switches are then turned on in turn, so the exclusion is seen
    // working in both directions.
    instance->set_value("falseColorEnabled", {1});
    EXPECT_EQ(on("clippingColorsEnabled"), 0);
    instance->set_value("clippingColorsEnabled", {1});
    EXPECT_EQ(on("falseColorEnabled"), 0);
    EXPECT_EQ(on("clippingColorsEnabled"), 1);
    instance->set_value("falseColorEnabled", {1});
    EXPECT_EQ(on("clippingColorsEnabled"), 0);
    EXPECT_EQ(on("falseColorEnabled"), 1);
    // Both can be off; turning one off turns nothing on.
    instance->set_value("falseColorEnabled", {0});
    EXPECT_EQ(on("falseColorEnabled"), 0);
    EXPECT_EQ(on("clippingColorsEnabled"), 0);
    // The other switch is changed by the plug-in, not by the user.
    instance->set_value("clippingColorsEnabled", {1});
    instance->set_value("falseColorEnabled", {1});
    bool plugin_edit = false;
    // The reason recorded with a change tells a user's edit from one the plug-in made in answer.
    // The plug-in's own edits need this mark, as the exclusion is meant for user edits.
    for (const auto& change : host.records().param_changes)
        if (change.name == "clippingColorsEnabled" && change.reason == kOfxChangePluginEdited)
            plugin_edit = true;
    EXPECT_TRUE(plugin_edit);
}

// ---------------------------------------------------------------------------------------------
// Into the picture

struct Picture : DataHome, ::testing::WithParamInterface<HostLevel> {
    void SetUp() override {
        DataHome::SetUp();
        host = std::make_unique<Host>(options_for(GetParam()));
        plugin = describe(*host, full_bundle);
        ASSERT_NE(plugin, nullptr);
        instance = plugin->create_instance();
        ASSERT_TRUE(instance);
        // Chosen by its label, which the string choice and the plain choice share, so one line
        // serves every host level. Despite the wording, it is the option "normal", that is full
        // floats, which the exact comparisons below need.
        instance->set_from_text("precisionComputation", "High - slow");
        // The grain starts on wherever its page is; it would cover the levels measured here.
        instance->set_value("grainEnabled", {0});
    }
    // The picture rendered from `source` at time 0.
    std::vector<float> render(const Image& source) {
        // The clip is given the address of the source, so the image has to live until the render
        // is over.
        instance->set_clip_image("Source", &source);
        EXPECT_EQ(instance->render(0), kOfxStatOK);
        EXPECT_TRUE(host->records().messages.empty());
        const Image& out = instance->output();
        const auto* data = static_cast<const float*>(out.data());
        // Copies the pixels, so that a picture can be compared with later renders of the same
        // instance. The output has no row padding here, so pixel (x, y) starts at (y * width + x)
        // * 4.
        return {data, data + out.byte_size() / sizeof(float)};
    }
    static Image grey(int width, int height, float level) {
        Image image({0, 0, width, height});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float* p = image.pixel(x, y);
                p[0] = p[1] = p[2] = level;
                p[3] = 1.0f;
            }
        return image;
    }

    std::unique_ptr<Host> host;
    host::Plugin* plugin = nullptr;
    std::unique_ptr<host::Instance> instance;
};

TEST_P(Picture, TheClippingIndicationMarksWhatLiesOutsideItsLevels) {
    // Two levels for each outcome: -0.1 and 0.01 must turn blue, 0.5 and 0.9 stay as they are,
    // 0.99 and 1.5 turn red. So the marks also cover values just inside 0 to 1, not only those
    // beyond it.
    const float levels[] = {-0.1f, 0.01f, 0.5f, 0.9f, 0.99f, 1.5f};
    Image source({0, 0, 6, 1});
    for (int x = 0; x < 6; ++x) {
        float* p = source.pixel(x, 0);
        p[0] = p[1] = p[2] = levels[x];
        p[3] = 1.0f;
    }
    const auto plain = render(source);
    for (int x = 0; x < 6; ++x) EXPECT_NEAR(plain[size_t(x) * 4], levels[x], 1e-5f) << "every switch is off";

    instance->set_value("clippingColorsEnabled", {1});
    const auto marked = render(source);
    const std::array<float, 3> blue{0, 0, 1}, red{1, 0, 0};
    // Takes the unmarked pixels from the plain render rather than from levels, since that render
    // matches the levels only to within 1e-5 while the comparison below is exact.
    auto unmarked = [&](size_t x) {
        return std::array<float, 3>{plain[x * 4], plain[x * 4 + 1], plain[x * 4 + 2]};
    };
    const std::array<std::array<float, 3>, 6> expected{blue, blue, unmarked(2), unmarked(3), red, red};
    for (size_t x = 0; x < 6; ++x)
        EXPECT_EQ((std::array<float, 3>{marked[x * 4], marked[x * 4 + 1], marked[x * 4 + 2]}), expected[x])
            << x;
}

TEST_P(Picture, FalseColoursShowTheFramesZone) {
    instance->set_value("falseColorEnabled", {1});
    const auto out = render(grey(256, 144, 0.5f));
    // A level of 0.5 belongs to entry 8 of the map.
    const auto& mid = Defaults::false_color_map[8];
    // Row 72 is the middle of the 144 rows, and column 250 lies six pixels from the right edge.
    const float* right = &out[(72 * 256 + 250) * 4];
    EXPECT_EQ((std::array<float, 3>{right[0], right[1], right[2]}),
              (std::array<float, 3>{mid[0], mid[1], mid[2]}));
}

// While the centre is dragged the vignette pass shows its mask, even where the vignette's own
// exposure would change nothing; the total impact mixes the look over the source.
TEST_P(Picture, TheDraggedCentreShowsTheMaskAndTheImpactMixesTheLook) {
    const Image source = grey(64, 36, 0.5f);
    // The vignette is on but its exposure is 0, so the first render must leave the grey alone. Any
    // darkening after that can only come from the shown mask.
    instance->set_value("vignetteEnabled", {1});
    instance->set_value("vignetteExposure", {0});
    const auto still = render(source);
    EXPECT_NEAR(still[0], 0.5f, 1e-4f) << "no exposure, no vignette";

    // Set directly, in place of a pen press: the render looks at the parameter and needs no
    // overlay.
    instance->set_value("vignettePositionInteraction", {1});
    const auto dragged = render(source);
    EXPECT_LT(dragged[0], 0.1f) << "the corner under the shown mask";
    // Row 18, column 32 is the middle of the 64x36 frame, where the mask lets the picture through;
    // pixel 0 is a corner, where it is nearly black.
    EXPECT_GT(dragged[(18 * 64 + 32) * 4], 0.45f) << "the centre";

    // The drag flag is still 1, so an impact of 0 has to remove the shown mask too. The source
    // comes back exactly, hence EXPECT_EQ and not a tolerance.
    instance->set_value("outputImpact", {0});
    const auto none = render(source);
    EXPECT_EQ(none[0], 0.5f);
}

// A parameterised fixture runs only when it is instantiated under its own name. NativeHandle needs
// its own line although it derives from Interact, and it does not run Interact's tests again.
INSTANTIATE_TEST_SUITE_P(Hosts, Pages, ::testing::ValuesIn(kHostLevels), host_level_name);
INSTANTIATE_TEST_SUITE_P(Hosts, Interact, ::testing::ValuesIn(kHostLevels), host_level_name);
INSTANTIATE_TEST_SUITE_P(Hosts, NativeHandle, ::testing::ValuesIn(kHostLevels), host_level_name);
INSTANTIATE_TEST_SUITE_P(Hosts, Switches, ::testing::ValuesIn(kHostLevels), host_level_name);
INSTANTIATE_TEST_SUITE_P(Hosts, Picture, ::testing::ValuesIn(kHostLevels), host_level_name);

}  // namespace
}  // namespace tamsolen::ofx::testing
