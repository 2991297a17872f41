// Plug-ins written against the plain OFX C API, each showing one thing our host does as the hosts
// colourists use do; every output is compared pixel by pixel with the picture it must be.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/host/plain_fixture.h"

namespace tamsolen::host {
namespace {

using testing::constant;
using testing::make_plain_instance;
using testing::painted;
using testing::ramp;
using testing::same_picture;

using Rgba = std::array<float, 4>;

// The default PixelFormat, which the outputs here must have exactly: same_picture compares formats
// before it looks at a pixel, so a change of that default would show up as a format failure.
constexpr PixelFormat kFloatRgba{};
// A float's worth of rounding in arithmetic the plug-ins do in float.
constexpr float kFloatTolerance = 1e-6f;

TEST(PlainReplyDefault, EveryActionItLeavesToTheHostGetsTheDefault) {
    Host host;
    auto instance = make_plain_instance(host, "ReplyDefault");
    ASSERT_TRUE(instance) << "an instance is made though create-instance answers kOfxStatReplyDefault";
    const Image source = ramp({0, 0, 16, 8});
    instance->set_clip_image("Source", &source);
    // Begin, render and end run in this order, as OFX asks. The plug-in leaves the two outer calls
    // to the host, while the render has to be done by the plug-in itself and so must answer OK.
    ASSERT_EQ(instance->begin_sequence(0, 0), kOfxStatReplyDefault);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    ASSERT_EQ(instance->end_sequence(0, 0), kOfxStatReplyDefault);

    const Image expected = painted({0, 0, 16, 8}, kFloatRgba, [&](int x, int y) {
        const Rgba s = source.rgba(x, y);
        return Rgba{1 - s[0], 1 - s[1], 1 - s[2], s[3]};
    });
    EXPECT_TRUE(same_picture(instance->output(), expected, kFloatTolerance));
    // Destroying the instance comes before the unload, as OFX demands, and it also puts the
    // destroy action into the records that are checked below.
    instance.reset();
    EXPECT_EQ(host.plugin(0).unload(), kOfxStatReplyDefault);

    // Each action around the render was left to the host, and the host went on with its default.
    const std::set<std::string> left_to_host = {
        kOfxActionLoad,
        kOfxActionCreateInstance,
        kOfxImageEffectActionGetClipPreferences,
        kOfxImageEffectActionGetRegionOfDefinition,
        kOfxImageEffectActionGetRegionsOfInterest,
        kOfxImageEffectActionBeginSequenceRender,
        kOfxImageEffectActionEndSequenceRender,
        kOfxActionDestroyInstance,
        kOfxActionUnload,
    };
    std::set<std::string> seen;
    // Actions outside the list, such as describe and render, are skipped because the plug-in
    // answers those itself.
    for (const ActionRecord& a : host.records().actions) {
        if (!left_to_host.count(a.action)) continue;
        EXPECT_EQ(a.status, kOfxStatReplyDefault) << a.action;
        EXPECT_TRUE(succeeded(a.action, a.status)) << a.action;
        seen.insert(a.action);
    }
    // Without this comparison an action the host never sent would go unnoticed, since the loop
    // only judges those that were recorded.
    EXPECT_EQ(seen, left_to_host);
    EXPECT_TRUE(host.records().problems.empty());
    // The reply that counts as success for the actions above does not for a render: there is no
    // default picture a host could make.
    EXPECT_FALSE(succeeded(kOfxImageEffectActionRender, kOfxStatReplyDefault));
}

TEST(PlainMask, AnOptionalMaskLeftUnconnectedHasNoImageAndTheEffectCoversAll) {
    Host host;
    auto instance = make_plain_instance(host, "Masked");
    ASSERT_TRUE(instance);
    const Image source = ramp({0, 0, 12, 6});
    instance->set_clip_image("Source", &source);

    // The missing mask must show on both sides: in the host's own view and in the property the
    // plug-in reads.
    EXPECT_FALSE(instance->clip_connected("Mask"));
    EXPECT_EQ(instance->clip_props("Mask").get_int(kOfxImageClipPropConnected), 0);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    // The picture expected where the mask has the value `amount`: at 1 the colours are multiplied
    // by 0.5, at 0 by 1, and alpha is left alone.
    const auto halved = [&](int x, int y, float amount) {
        const Rgba s = source.rgba(x, y);
        const float k = 1 - 0.5f * amount;
        return Rgba{s[0] * k, s[1] * k, s[2] * k, s[3]};
    };
    EXPECT_TRUE(same_picture(
        instance->output(), painted({0, 0, 12, 6}, kFloatRgba, [&](int x, int y) { return halved(x, y, 1); }),
        kFloatTolerance));
    // An unconnected clip has no pixels to describe, so its depth reads as none rather than as
    // some default format.
    EXPECT_EQ(instance->clip_props("Mask").get_string(kOfxImageEffectPropPixelDepth), kOfxBitDepthNone);

    // Connected: a byte RGBA matte, which the clip takes as float alpha.
    const Image matte = painted({0, 0, 12, 6}, PixelFormat{Depth::Byte, Components::RGBA}, [](int x, int) {
        return Rgba{0, 0, 0, x < 6 ? 1.0f : 0.0f};
    });
    instance->set_clip_image("Mask", &matte);
    EXPECT_TRUE(instance->clip_connected("Mask"));
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_EQ(instance->clip_format("Mask"), (PixelFormat{Depth::Float, Components::Alpha}));
    EXPECT_TRUE(same_picture(
        instance->output(),
        painted({0, 0, 12, 6}, kFloatRgba, [&](int x, int y) { return halved(x, y, x < 6 ? 1.0f : 0.0f); }),
        kFloatTolerance));
    // Inverted, the mask halves where it is black.
    instance->set_value("invertMask", {1});
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_TRUE(same_picture(
        instance->output(),
        painted({0, 0, 12, 6}, kFloatRgba, [&](int x, int y) { return halved(x, y, x < 6 ? 0.0f : 1.0f); }),
        kFloatTolerance));
    EXPECT_TRUE(host.records().problems.empty());
}

// One property to look up and what it must hold. The prefix of `object` picks the property set,
// and what follows the prefix is the name of the clip or parameter.
struct StandardProperty {
    const char* object;  // "host", "effect", "clip Source", "param <name>"
    const char* name;
    Property value;
};

// What a host defines that these plug-ins never set themselves.
TEST(PlainProperties, TheHostDefinesWhatTheStandardDefaults) {
    Host host;
    auto instance = make_plain_instance(host, "Masked");
    ASSERT_TRUE(instance);
    const StandardProperty expected[] = {
        {"host", kOfxPropHostOSHandle, Property::of_pointers({nullptr})},
        {"host", kOfxImageEffectPropRenderQualityDraft, Property::of_ints({0})},
        {"host", kOfxImageEffectPropTemporalClipAccess, Property::of_ints({1})},
        {"host", kOfxImageEffectPropSupportedPixelDepths,
         Property::of_strings({kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat})},
        {"effect", kOfxImageEffectPropClipPreferencesSlaveParam, Property::of_strings({})},
        {"effect", kOfxImageEffectPropSupportsMultipleClipDepths, Property::of_ints({0})},
        {"effect", kOfxImageEffectPluginPropGrouping, Property::of_strings({""})},
        {"effect", kOfxImageEffectPluginPropFieldRenderTwiceAlways, Property::of_ints({1})},
        {"effect", kOfxImageEffectPropSupportsMultipleClipPARs, Property::of_ints({0})},
        {"clip Mask", kOfxPropShortLabel, Property::of_strings({"Mask"})},
        {"clip Mask", kOfxPropLongLabel, Property::of_strings({"Mask"})},
        {"param invertMask", kOfxParamPropAnimates, Property::of_ints({1})},  // the host animates booleans
        {"param invertMask", kOfxParamPropInteractV1, Property::of_pointers({nullptr})},
        {"param invertMask", kOfxParamPropInteractSize, Property::of_doubles({0, 0})},
        {"param invertMask", kOfxParamPropInteractSizeAspect, Property::of_doubles({1})},
        {"param invertMask", kOfxParamPropInteractMinimumSize, Property::of_doubles({10, 10})},
        {"param invertMask", kOfxParamPropInteractPreferedSize, Property::of_ints({10, 10})},
    };
    // The offsets 5 and 6 are the lengths of "clip " and "param ", each with its space. The last
    // branch takes whatever matched nothing before, so a new kind of object needs its own branch
    // ahead of it.
    for (const auto& e : expected) {
        const std::string object = e.object;
        const PropertySet& props = object == "host"              ? host.host_props()
                                   : object == "effect"          ? instance->props()
                                   : object.starts_with("clip ") ? instance->clip_props(object.substr(5))
                                                                 : instance->param_props(object.substr(6));
        const Property* p = props.find(e.name);
        // This one is an ASSERT because the lines after it use the pointer.
        ASSERT_NE(p, nullptr) << object << " " << e.name;
        // All four value lists are compared, not just the one that the type uses. This also checks
        // the number of values: two sizes of 10 are not the same as one.
        EXPECT_EQ(p->type, e.value.type) << object << " " << e.name;
        EXPECT_EQ(p->ints, e.value.ints) << object << " " << e.name;
        EXPECT_EQ(p->doubles, e.value.doubles) << object << " " << e.name;
        EXPECT_EQ(p->strings, e.value.strings) << object << " " << e.name;
        EXPECT_EQ(p->pointers, e.value.pointers) << object << " " << e.name;
    }
    // A double gets its time marker flag.
    Host other;
    auto positions = make_plain_instance(other, "Normalised");
    ASSERT_TRUE(positions);
    // The fallback of -1 keeps a missing property from passing for the expected 0.
    EXPECT_EQ(positions->param_props("edge").get_int(kOfxParamPropShowTimeMarker, 0, -1), 0);

    // A host that does not say it animates booleans leaves them still.
    HostOptions options;
    // The same plug-in and parameter as in the table above, where the flag is 1. Only the host's
    // claim is taken away, so the 0 below must come from that.
    options.missing_host_properties = {kOfxParamHostPropSupportsBooleanAnimation};
    Host still(options);
    auto masked = make_plain_instance(still, "Masked");
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->param_props("invertMask").get_int(kOfxParamPropAnimates, 0, -1), 0);
}

// One conversion to check. The name becomes part of the test's name, so gtest needs it unique and
// made of letters, digits and underscores only.
struct DepthCase {
    const char* name;
    std::size_t plugin;  // 0 takes bytes, 1 shorts
    PixelFormat source;  // what the host is given
    PixelFormat handed;  // what the plug-in gets and makes
};

class PlainDepths : public ::testing::TestWithParam<DepthCase> {};

// Each case renders once through a plug-in that accepts a single depth. Success alone shows that
// the host converted the source; the clip formats and the picture then show that it converted to
// the right format and back-to-front errors in the channels would be seen.
TEST_P(PlainDepths, ThePlugInGetsOnlyTheDepthAndComponentsItTakes) {
    const DepthCase& c = GetParam();
    Host host;
    auto instance = make_plain_instance(host, "Depths", c.plugin);
    ASSERT_TRUE(instance);
    const Image source = ramp({0, 0, 20, 10}, c.source);
    instance->set_clip_image("Source", &source);
    ASSERT_EQ(instance->render(0), kOfxStatOK) << "the plug-in refuses any other depth";
    EXPECT_EQ(instance->clip_format("Source"), c.handed);
    EXPECT_EQ(instance->clip_format("Output"), c.handed);

    // White minus each value at the plug-in's depth (alpha kept where there is one).
    const Image handed = source.converted(c.handed);
    const Image expected = painted({0, 0, 20, 10}, c.handed, [&](int x, int y) {
        const Rgba h = handed.rgba(x, y);
        // When the plug-in works in RGB there is no alpha to keep, so the expected picture is
        // opaque even if the source had a varying alpha.
        return Rgba{1 - h[0], 1 - h[1], 1 - h[2], c.handed.components == Components::RGBA ? h[3] : 1.0f};
    });
    EXPECT_TRUE(same_picture(instance->output(), expected, 0.0f));
    EXPECT_TRUE(host.records().problems.empty());
}

// Between them the cases lower the depth, raise it, add an alpha and drop one. The numbers 0 and 1
// rely on the order of the plug-ins in the bundle, bytes before shorts.
INSTANTIATE_TEST_SUITE_P(
    Formats, PlainDepths,
    ::testing::Values(
        DepthCase{"float_to_bytes", 0, {Depth::Float, Components::RGBA}, {Depth::Byte, Components::RGBA}},
        DepthCase{"shorts_to_bytes", 0, {Depth::Short, Components::RGBA}, {Depth::Byte, Components::RGBA}},
        DepthCase{"rgb_to_bytes", 0, {Depth::Byte, Components::RGB}, {Depth::Byte, Components::RGBA}},
        // RGBA would do, but the short plug-in asks for RGB through its clip preferences.
        DepthCase{"float_to_shorts_rgb_as_asked",
                  1,
                  {Depth::Float, Components::RGBA},
                  {Depth::Short, Components::RGB}},
        DepthCase{"bytes_to_shorts", 1, {Depth::Byte, Components::RGB}, {Depth::Short, Components::RGB}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlainGenerator, AGeneratorWithoutInputsFillsTheProject) {
    Host host;
    auto instance = make_plain_instance(host, "Generator");
    ASSERT_TRUE(instance);
    EXPECT_EQ(host.plugin(0).context(), kOfxImageEffectContextGenerator);
    EXPECT_TRUE(instance->input_clips().empty());
    // With no input clip there is no source size to follow, so the project size has to be set
    // before the render: it decides the bounds of the output.
    instance->set_project_size(40, 30);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    // The position is divided in double and narrowed to float once. At tolerance 0 the way of
    // rounding matters, and doing the whole sum in float could differ in the last bit. Pixel 0,0
    // holds 0.5 / 40 = 0.0125 in red.
    const Image expected = painted({0, 0, 40, 30}, kFloatRgba, [](int x, int y) {
        return Rgba{float((x + 0.5) / 40), float((y + 0.5) / 30), 0.25f, 1.0f};
    });
    EXPECT_TRUE(same_picture(instance->output(), expected, 0.0f));
}

TEST(PlainTransition, TheTwoSourcesMixByTheTransitionParameter) {
    Host host;
    auto instance = make_plain_instance(host, "Transition");
    ASSERT_TRUE(instance);
    EXPECT_EQ(host.plugin(0).context(), kOfxImageEffectContextTransition);
    EXPECT_EQ(instance->input_clips(), (std::vector<std::string>{"SourceFrom", "SourceTo"}));
    const Image from = constant({0, 0, 8, 4}, {1, 0, 0, 1});
    const Image to = constant({0, 0, 8, 4}, {0, 0, 1, 1});
    instance->set_clip_image("SourceFrom", &from);
    instance->set_clip_image("SourceTo", &to);
    // The render time stays 0 throughout, so the mix can only come from the parameter. At 0.25 the
    // result is 0.75 red and 0.25 blue.
    for (double t : {0.0, 0.25, 1.0}) {
        instance->set_value("Transition", {t});
        ASSERT_EQ(instance->render(0), kOfxStatOK);
        const float k = float(t);
        EXPECT_TRUE(
            same_picture(instance->output(), constant({0, 0, 8, 4}, {1 - k, 0, k, 1}), kFloatTolerance))
            << "at " << t;
    }
    EXPECT_TRUE(host.records().problems.empty());
}

TEST(PlainMerge, TwoInputsOfOtherSizesMergeOverTheirUnion) {
    Host host;
    auto instance = make_plain_instance(host, "Merge");
    ASSERT_TRUE(instance);
    EXPECT_EQ(host.plugin(0).context(), kOfxImageEffectContextGeneral);
    // A: half-transparent red on the left of 0..8; B: opaque green, shifted up and right.
    const Image a = painted({0, 0, 8, 4}, kFloatRgba, [](int x, int) {
        return x < 4 ? Rgba{0.5f, 0, 0, 0.5f} : Rgba{0, 0, 0, 0};
    });
    const Image b = constant({2, 2, 12, 6}, {0, 1, 0, 1});
    instance->set_clip_image("A", &a);
    instance->set_clip_image("B", &b);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    // The formula relies on rgba() giving zeros outside an image's bounds. Pixel 3,3 lies in both:
    // red 0.5, green 1 * (1 - 0.5) = 0.5, alpha 1. Pixel 10,5 lies in B only and stays opaque
    // green; pixel 0,5 lies in neither and is transparent black.
    const Image expected = painted({0, 0, 12, 6}, kFloatRgba, [&](int x, int y) {
        const Rgba top = a.rgba(x, y);
        const Rgba under = b.rgba(x, y);
        Rgba out{};
        for (int k = 0; k < 4; ++k) out[k] = top[k] + under[k] * (1 - top[3]);
        return out;
    });
    EXPECT_TRUE(same_picture(instance->output(), expected, kFloatTolerance));
}

TEST(PlainGrow, AnOutputLargerThanTheSourceFollowsTheRegionOfDefinition) {
    Host host;
    auto instance = make_plain_instance(host, "Grow");
    ASSERT_TRUE(instance);
    const Image source = ramp({0, 0, 20, 10});
    instance->set_clip_image("Source", &source);
    // The larger border comes first, so the second render shows that the output shrinks again and
    // keeps nothing of the first one's bounds.
    for (int border : {8, 2}) {
        instance->set_value("border", {double(border)});
        // Two opposite edges are enough here, because same_picture compares all four bounds below.
        // For border 8 they are -8 and 10 + 8 = 18.
        const OfxRectD rod = instance->region_of_definition(0);
        EXPECT_EQ(rod.x1, -border);
        EXPECT_EQ(rod.y2, 10 + border);
        ASSERT_EQ(instance->render(0), kOfxStatOK);
        const Image expected =
            painted({-border, -border, 20 + border, 10 + border}, kFloatRgba, [&](int x, int y) {
                return source.address(x, y) ? source.rgba(x, y) : Rgba{0.25f, 0.5f, 0.75f, 1.0f};
            });
        EXPECT_TRUE(same_picture(instance->output(), expected, 0.0f)) << "border " << border;
    }
    EXPECT_TRUE(host.records().problems.empty());

    // A region no image could hold is taken for a mistake: the output is the project's.
    instance->set_project_size(20, 10);
    // This asks for 40020 by 40010 pixels, about 25 gigabytes in float RGBA.
    instance->set_value("border", {20000});
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_TRUE(same_picture(instance->output(), source, 0.0f));
    // The render succeeds and the host notes the matter as a problem. The count of exactly one
    // holds only because the list was still empty after the two ordinary borders.
    ASSERT_EQ(host.records().problems.size(), 1u);
    EXPECT_NE(host.records().problems[0].find("region of definition too large"), std::string::npos);
}

TEST(PlainFrameHold, TheImageFetchedAtAnotherTimeIsThatFrame) {
    Host host;
    auto instance = make_plain_instance(host, "FrameHold");
    ASSERT_TRUE(instance);
    std::map<int, Image> frames;
    for (int f = 0; f < 10; ++f) frames.emplace(f, constant({0, 0, 6, 4}, {f / 10.0f, 0, 0, 1}));
    std::vector<double> asked;
    // The host fetches frames through this function, which notes each time asked for. The pointers
    // it returns stay valid because map entries do not move and `frames` is not changed after it
    // is filled. The time is truncated to a whole frame, and a null answer means there is no such
    // frame.
    instance->set_clip_source("Source", [&](double time) -> const Image* {
        asked.push_back(time);
        auto it = frames.find(int(time));
        return it == frames.end() ? nullptr : &it->second;
    });
    // Held frame 2 and render time 5 differ on purpose: the output must have red 0.2, where a host
    // that ignored the time asked for would give 0.5.
    instance->set_value("frame", {2});
    ASSERT_EQ(instance->render(5), kOfxStatOK);
    EXPECT_TRUE(same_picture(instance->output(), frames.at(2), 0.0f));
    ASSERT_EQ(instance->frames_needed().count("Source"), 1u);
    // The frames announced before the render must be a single range from 2 to 2, without the
    // current frame 5.
    const auto& needed = instance->frames_needed().at("Source");
    ASSERT_EQ(needed.size(), 1u);
    EXPECT_EQ(needed[0].min, 2);
    EXPECT_EQ(needed[0].max, 2);
    // Only the presence of time 2 is checked; the host may ask the source for other times as well.
    EXPECT_NE(std::find(asked.begin(), asked.end(), 2.0), asked.end());

    // A frame the source does not have: the plug-in is told there is no image.
    instance->set_value("frame", {42});
    EXPECT_EQ(instance->render(5), kOfxStatFailed);
}

// One curve and what is known about it. Some curves have no simple formula between their points,
// so the function may be missing altogether or return NAN for the stretches where only the general
// rules apply.
struct CurveCase {
    const char* name;
    std::vector<std::pair<double, double>> points;  // nothing: the plug-in's own
    std::function<float(float)> expected;           // nothing, or not a number: checked only at the points
};

class PlainCurve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(PlainCurve, ThePlugInEvaluatesItsCurveThroughTheHost) {
    const CurveCase& c = GetParam();
    Host host;
    auto instance = make_plain_instance(host, "Curve");
    ASSERT_TRUE(instance);
    // The plug-in's own three points must be readable before any are replaced, so this holds for
    // every case.
    EXPECT_EQ(instance->control_points("lookup", 0),
              (std::vector<std::pair<double, double>>{{0.0, 0.2}, {0.5, 0.6}, {1.0, 1.0}}));
    if (!c.points.empty()) instance->set_control_points("lookup", 0, c.points);
    // Three is the number of points in the plug-in's own curve, checked just above.
    const std::size_t count = c.points.empty() ? 3 : c.points.size();
    // Grey levels at every 64th of the way, and the control points' own positions among them.
    const Image source = painted({0, 0, 65, 1}, kFloatRgba, [](int x, int) {
        const float v = float(x) / 64;
        return Rgba{v, v, v, 1};
    });
    instance->set_clip_image("Source", &source);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    const Image& out = instance->output();
    for (int x = 0; x <= 64; ++x) {
        const float v = float(x) / 64;
        const Rgba got = out.rgba(x, 0);
        // The number of points travels out in the alpha channel: three points give 0.3, a single
        // one gives 0.1.
        EXPECT_NEAR(got[3], float(count) / 10, kFloatTolerance) << "the alpha counts the points read";
        const float want = c.expected ? c.expected(v) : NAN;
        if (!std::isnan(want)) {
            EXPECT_NEAR(got[0], want, 1e-6) << "at " << v;
        }
        // The comparison of positions is exact. A new case whose point is not a multiple of 1/64,
        // such as 0.3, would match no pixel and its point would go unchecked without a word.
        for (const auto& [key, value] : c.points)
            if (key == v) {
                EXPECT_NEAR(got[0], value, 1e-6) << "through the point at " << key;
            }
        // This holds because the points of every case rise or stand alone. A case with falling
        // points would fail here even when it is evaluated correctly.
        if (x > 0) {
            EXPECT_GE(got[0], out.rgba(x - 1, 0)[0]) << "rising points never make a falling curve";
        }
    }
}

// The first line passes through the plug-in's own points: 0.2 + 0.8 * 0.5 = 0.6. The bend has no
// formula, so it is held to its points and to not falling. The last case fixes the value up to
// 0.25 and from 0.75 on, and leaves the middle open.
INSTANTIATE_TEST_SUITE_P(
    Curves, PlainCurve,
    ::testing::Values(CurveCase{"the_plugins_line", {}, [](float v) { return 0.2f + 0.8f * v; }},
                      CurveCase{"one_point_is_flat", {{0.5, 0.7}}, [](float) { return 0.7f; }},
                      CurveCase{"a_bend_through_its_points", {{0.0, 0.0}, {0.5, 0.8}, {1.0, 1.0}}, nullptr},
                      CurveCase{"flat_beyond_the_ends",
                                {{0.25, 0.1}, {0.75, 0.9}},
                                [](float v) { return v <= 0.25f   ? 0.1f
                                                     : v >= 0.75f ? 0.9f
                                                                  : NAN; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlainNormalised, NormalisedDefaultsFollowTheProjectAndOldNormalisedValuesStayFractions) {
    Host host;
    auto instance = make_plain_instance(host, "Normalised");
    ASSERT_TRUE(instance);
    // Each of the three colour channels shows one threshold as a hard edge, tested at pixel
    // centres: with cx = 20, column 19 (19.5) is white in red and column 20 (20.5) is black.
    const auto expected = [](int width, int height, double cx, double cy, double edge) {
        return painted({0, 0, width, height}, kFloatRgba, [=](int x, int y) {
            return Rgba{x + 0.5 < cx ? 1.0f : 0.0f, y + 0.5 < cy ? 1.0f : 0.0f, x + 0.5 < edge ? 1.0f : 0.0f,
                        1.0f};
        });
    };
    // Half of 40 by 30 puts the centre at 20,15, and a quarter of the width puts the edge at 10.
    // value() must report both in pixels, not as fractions.
    instance->set_project_size(40, 30);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_TRUE(same_picture(instance->output(), expected(40, 30, 20, 15, 10), 0.0f));
    EXPECT_EQ(instance->value("centre"), (std::vector<double>{20, 15}));
    EXPECT_EQ(instance->value("edge"), (std::vector<double>{10}));

    // Untouched, the defaults follow the project; a value set stays where it was put (in pixels).
    instance->set_project_size(80, 60);
    instance->set_value("edge", {30});
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    EXPECT_TRUE(same_picture(instance->output(), expected(80, 60, 40, 30, 30), 1e-6f));
}

TEST(PlainTwins, APlugInThatFailsToLoadLeavesTheOtherOfItsBundleWorking) {
    Host host;
    // The steps are taken one by one here because make_plain_instance expects every load to
    // succeed and would report the broken plug-in as a test failure.
    ASSERT_TRUE(host.open_bundle(testing::plain_bundle("Twins")));
    ASSERT_EQ(host.plugin_count(), 2u);
    EXPECT_EQ(host.plugin(0).identifier(), "org.tamsolen.test.twins.broken");
    EXPECT_EQ(host.plugin(0).load(), kOfxStatFailed);
    Plugin& good = host.plugin(1);
    // Leaving the load to the host counts as success, so the chain goes on. Load, describe,
    // describe in context and create must follow in this order, each building on the one before.
    ASSERT_EQ(good.load(), kOfxStatReplyDefault);
    ASSERT_EQ(good.describe(), kOfxStatOK);
    ASSERT_EQ(good.describe_in_context(), kOfxStatOK);
    auto instance = good.create_instance();
    ASSERT_TRUE(instance);
    const Image source = ramp({0, 0, 10, 5});
    instance->set_clip_image("Source", &source);
    ASSERT_EQ(instance->render(0), kOfxStatOK);
    // The good plug-in copies its input, so the output must equal the source exactly, whatever
    // happened to its neighbour.
    EXPECT_TRUE(same_picture(instance->output(), source, 0.0f));
}

}  // namespace
}  // namespace tamsolen::host
