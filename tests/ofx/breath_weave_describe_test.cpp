// The film breath and gate weave pages as the host sees them in the shipped plug-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx {
namespace {

using testing::DataHome;
using testing::describe;
using testing::find_param;

using BreathWeavePages = DataHome;

// Reads a property with many values in index order, which the check of the parameter order depends
// on.
std::vector<std::string> strings(const host::PropertySet& props, const char* name) {
    std::vector<std::string> out;
    for (int i = 0; i < props.dimension(name); ++i) out.push_back(props.get_string(name, i));
    return out;
}

// The numbers are doubles for integer parameters too, so one table serves both types; number()
// picks the matching getter.
struct Slider {
    const char* name;
    const char* type;
    const char* label;
    const char* hint;
    double value, min, max;
    bool secret;
};

// The combined gateWeaveOffset is the only secret slider: it stays defined but hidden, while the
// separate X and Y sliders are shown.
const Slider sliders[] = {
    {"filmBreathPeriod", kOfxParamTypeInteger, "Period", "Breath Duration In Frames", 3, 1, 120, false},
    {"filmBreathExposure", kOfxParamTypeDouble, "Exposure", "Exposure Breath", 10, 0, 100, false},
    {"filmBreathContrast", kOfxParamTypeDouble, "Tonal Contrast", "Tonal Contrast Breath", 10, 0, 100, false},
    {"filmBreathColor", kOfxParamTypeDouble, "Color", "Color Breath", 10, 0, 100, false},
    {"filmBreathImpact", kOfxParamTypeDouble, "Impact", "Total Impact Breath", 100, 0, 100, false},
    {"gateWeavePeriod", kOfxParamTypeInteger, "Period", "Gate Weave Duration In Frames", 3, 1, 120, false},
    {"gateWeaveOffset", kOfxParamTypeDouble, "Translation", "Translation Gate Weave Impact", 10, 0, 100,
     true},
    {"gateWeaveOffset_x", kOfxParamTypeDouble, "Translation X", "Horizontal translation Gate Weave Impact",
     10, 0, 100, false},
    {"gateWeaveOffset_y", kOfxParamTypeDouble, "Translation Y", "Vertical translation Gate Weave Impact", 10,
     0, 100, false},
    {"gateWeaveRotate", kOfxParamTypeDouble, "Rotation", "Rotation Gate Weave Impact", 5, 0, 100, false},
    {"gateWeaveImpact", kOfxParamTypeDouble, "Impact", "Total Impact Gate Weave", 100, 0, 100, false},
};

// The property is read with the getter for the parameter's own type. An integer is widened to
// double, which is exact, so the comparisons with the table need no tolerance.
double number(const host::PropertySet& p, const char* name, const char* type) {
    return std::string(type) == kOfxParamTypeInteger ? p.get_int(name) : p.get_double(name);
}

TEST_F(BreathWeavePages, SlidersTakeTheirDefaultsAndRangesFromTheDefaultState) {
    host::Host host;
    host::Plugin* plugin = describe(host, testing::plugin_bundle);
    ASSERT_NE(plugin, nullptr);
    for (const Slider& s : sliders) {
        // Adds the slider's name to every failure in this pass, since the checks below are the
        // same for all of them.
        SCOPED_TRACE(s.name);
        const host::PropertySet* p = find_param(*plugin, s.name);
        // Stops the whole test when a parameter is absent, because the lines below dereference the
        // pointer.
        ASSERT_NE(p, nullptr);
        for (const char* label : {kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel})
            EXPECT_EQ(p->get_string(label), s.label);
        EXPECT_EQ(p->get_string(kOfxParamPropHint), s.hint);
        EXPECT_EQ(number(*p, kOfxParamPropDefault, s.type), s.value);
        EXPECT_EQ(number(*p, kOfxParamPropMin, s.type), s.min);
        EXPECT_EQ(number(*p, kOfxParamPropMax, s.type), s.max);
        // The display range must equal the hard range, so the slider reaches every value that can
        // be typed.
        EXPECT_EQ(number(*p, kOfxParamPropDisplayMin, s.type), s.min);
        EXPECT_EQ(number(*p, kOfxParamPropDisplayMax, s.type), s.max);
        EXPECT_EQ(p->get_int(kOfxParamPropEvaluateOnChange), 1);
        EXPECT_EQ(p->get_int(kOfxParamPropSecret), s.secret ? 1 : 0);
        // Increment and double type are checked only on double parameters; the two period sliders
        // are integers and pass this block by.
        if (std::string(s.type) == kOfxParamTypeDouble) {
            EXPECT_EQ(p->get_double(kOfxParamPropIncrement), 1.0);
            EXPECT_EQ(p->get_string(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
        }
        const std::string name = s.name;
        // The prefix decides the group: filmBreathColor belongs to filmBreath, and every other
        // name in the table starts with gateWeave.
        EXPECT_EQ(p->get_string(kOfxParamPropParent), name.starts_with("film") ? "filmBreath" : "gateWeave");
    }
}

// The shipped second mask has both page bits, so both switches start on; auto zoom starts on in
// every configuration.
TEST_F(BreathWeavePages, SwitchesDoNotAnimateAndStartOn) {
    host::Host host;
    host::Plugin* plugin = describe(host, testing::plugin_bundle);
    ASSERT_NE(plugin, nullptr);
    // Two label texts are kept because the switches may show a short text in one place and a
    // longer one in the others. They differ only for gateWeaveKeepSize.
    struct Switch {
        const char* name;
        const char* label;
        const char* long_label;
        const char* parent;
    };
    for (const Switch& s :
         {Switch{"filmBreathEnabled", "Enabled", "Enabled", "filmBreath"},
          Switch{"gateWeaveKeepSize", "Auto Zoom", "Zoom and Keep Source Size", "gateWeave"},
          Switch{"gateWeaveEnabled", "Enabled", "Enabled", "gateWeave"}}) {
        SCOPED_TRACE(s.name);
        const host::PropertySet* p = find_param(*plugin, s.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->get_string(kOfxPropLabel), s.label);
        // The short label is expected to carry the long text as well; only the plain label uses
        // the brief one.
        EXPECT_EQ(p->get_string(kOfxPropShortLabel), s.long_label);
        EXPECT_EQ(p->get_string(kOfxPropLongLabel), s.long_label);
        EXPECT_EQ(p->get_int(kOfxParamPropDefault), 1);
        // Switches cannot be keyframed, so each holds a single value for the whole clip.
        EXPECT_EQ(p->get_int(kOfxParamPropAnimates), 0);
        EXPECT_EQ(p->get_int(kOfxParamPropEvaluateOnChange), 1);
        EXPECT_EQ(p->get_string(kOfxParamPropParent), s.parent);
    }
}

// Each group holds its parameters in order without being a child of the page itself.
TEST_F(BreathWeavePages, GroupsHoldTheirParametersInOrderOnTheMainPage) {
    host::Host host;
    host::Plugin* plugin = describe(host, testing::plugin_bundle);
    ASSERT_NE(plugin, nullptr);
    for (const char* name : {"filmBreath", "gateWeave"}) {
        const host::PropertySet* g = find_param(*plugin, name);
        ASSERT_NE(g, nullptr) << name;
        // One title serves all three labels and the hint of a group.
        const std::string title = std::string(name) == "filmBreath" ? "Film Breath" : "Gate Weave";
        for (const char* label : {kOfxPropLabel, kOfxPropShortLabel, kOfxPropLongLabel})
            EXPECT_EQ(g->get_string(label), title);
        EXPECT_EQ(g->get_string(kOfxParamPropHint), title);
    }

    const host::PropertySet* page = find_param(*plugin, "main_page");
    ASSERT_NE(page, nullptr);
    const auto children = strings(*page, kOfxParamPropPageChild);
    // The order matters, since the vectors are compared element by element. The secret
    // gateWeaveOffset is still listed, because hiding a parameter does not take it off the page.
    const std::vector<std::string> expected = {
        "filmBreathPeriod",  "filmBreathExposure", "filmBreathContrast", "filmBreathColor",
        "filmBreathImpact",  "filmBreathEnabled",  "gateWeavePeriod",    "gateWeaveOffset",
        "gateWeaveOffset_x", "gateWeaveOffset_y",  "gateWeaveRotate",    "gateWeaveImpact",
        "gateWeaveKeepSize", "gateWeaveEnabled"};
    std::vector<std::string> ours;
    // The page may hold children of other groups, so only names with these two prefixes are kept.
    // The copy preserves their order, which means the test fixes the order among them but not
    // their position on the page.
    std::copy_if(children.begin(), children.end(), std::back_inserter(ours), [](const std::string& c) {
        return c.starts_with("filmBreath") || c.starts_with("gateWeave");
    });
    EXPECT_EQ(ours, expected);
    // The bare group names would also pass the prefix filter and upset the comparison; counting
    // them separately makes it plain when a group itself was added to the page.
    EXPECT_EQ(std::count(children.begin(), children.end(), "filmBreath"), 0);
    EXPECT_EQ(std::count(children.begin(), children.end(), "gateWeave"), 0);
}

}  // namespace
}  // namespace tamsolen::ofx
