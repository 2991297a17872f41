// The factory's load, its failures, and the definition and selector helpers, through the probe
// plug-in built on the plug-in library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx {
namespace {

using testing::describe;
using testing::find_param;

// The probe is loaded into the test's own process, so an environment variable set here is seen by
// its code. Call fail() before the bundle is opened, because the factory and its user are made
// from then on.
class Probe : public testing::DataHome {
  protected:
    // Clears the fault so that a later test in the same process does not inherit it.
    void TearDown() override {
        ::unsetenv("TAMSOLEN_PROBE_FAULT");
        DataHome::TearDown();
    }
    static void fail(const char* what) { ::setenv("TAMSOLEN_PROBE_FAULT", what, 1); }

    // A function that returns a value cannot use ASSERT, so a missing parameter is recorded as a
    // failure and -1 is returned. No flag is expected to be -1, so the caller's comparison fails
    // too instead of crashing.
    static int default_of(const host::Plugin& plugin, const std::string& name) {
        const host::PropertySet* p = find_param(plugin, name);
        EXPECT_NE(p, nullptr) << name;
        return p ? p->get_int(kOfxParamPropDefault) : -1;
    }
};

// Collects a property of several values in index order; a dimension of 0 gives an empty vector.
std::vector<std::string> strings(const host::PropertySet& props, const char* name) {
    std::vector<std::string> out;
    for (int i = 0; i < props.dimension(name); ++i) out.push_back(props.get_string(name, i));
    return out;
}

struct HostCase {
    const char* name;
    int major;
    int camera_supported;
};

// Support is expected to be 0 only where the name begins with "DaVinciResolve", in any case and
// with any ending, and the major version is below 16. So "davinciresolvestudio" 14 gives 0, while
// "TheDaVinciResolve" 15 and the shorter "DaVinci" 15 give 1.
const HostCase host_cases[] = {
    {"DaVinciResolve", 15, 0},    {"DaVinciResolve", 16, 1}, {"davinciresolvestudio", 14, 0},
    {"TheDaVinciResolve", 15, 1}, {"DaVinci", 15, 1},        {"org.tamsolen.render", 1, 1},
};

// The baseline under default host options and without a fault: a user exists and the host has been
// told nothing.
TEST_F(Probe, LoadRecordsTheHostFlags) {
    host::Host host;
    host::Plugin* plugin = describe(host, testing::probe_bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(default_of(*plugin, "probeCameraSupported"), 1);
    EXPECT_EQ(default_of(*plugin, "probeAcesSupported"), 0);
    EXPECT_EQ(default_of(*plugin, "probeOverlayType"), 1000);
    EXPECT_EQ(default_of(*plugin, "probeHostKind"), 0);
    EXPECT_EQ(default_of(*plugin, "probeHasUser"), 1);
    EXPECT_TRUE(host.records().messages.empty());
    EXPECT_EQ(plugin->unload(), kOfxStatOK);
}

// One process per host, as the flags are process-wide in the binary.
class ProbeHost : public Probe, public ::testing::WithParamInterface<HostCase> {};

// The name and version go into the options before the host is built, since the probe records its
// flags during load.
TEST_P(ProbeHost, CameraProfilesFollowTheHostName) {
    host::HostOptions options;
    options.name = GetParam().name;
    options.version_major = GetParam().major;
    host::Host host(options);
    host::Plugin* plugin = describe(host, testing::probe_bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(default_of(*plugin, "probeCameraSupported"), GetParam().camera_supported);
    EXPECT_EQ(plugin->unload(), kOfxStatOK);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ProbeHost, ::testing::ValuesIn(host_cases),
                         [](const ::testing::TestParamInfo<HostCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "org.tamsolen.render" with major 1 becomes
                             // "org_tamsolen_render_1". The major version keeps the two
                             // DaVinciResolve rows apart, as duplicate names are refused.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::to_string(info.param.major);
                         });

// Each run of the command is a process of its own, so one test can try both versions although the
// flags are process-wide.
TEST_F(Probe, CommandPassesTheHostNameAndVersion) {
    for (int major : {15, 16}) {
        testing::CommandResult r =
            testing::run({TAMSOLEN_RENDER_COMMAND, "--bundle", testing::probe_bundle, "--describe",
                          "--host-name", "DaVinciResolve", "--host-version", std::to_string(major)});
        // Must stop the test here: the output of a failed command need not be JSON, and parse
        // throws on anything else.
        ASSERT_EQ(r.status, 0);
        const nlohmann::json json = nlohmann::json::parse(r.out);
        // Stays empty if the parameter is not listed. An empty optional equals neither 0 nor 1, so
        // a missing parameter cannot pass for an unsupported camera.
        std::optional<int> camera;
        for (const auto& p : json["params"])
            if (p["name"] == "probeCameraSupported") camera = p["default"].get<int>();
        EXPECT_EQ(camera, major >= 16 ? 1 : 0) << major;
    }
}

// Losing the user costs only the profiles: the plug-in still registers, describes itself, creates
// an instance and unloads, and the host gets one warning.
TEST_F(Probe, AUserObjectThatCannotBeMadeStillRegistersAndTellsTheHost) {
    fail("user");
    host::Host host;
    host::Plugin* plugin = describe(host, testing::probe_bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(default_of(*plugin, "probeHasUser"), 0);
    const auto& messages = host.records().messages;
    // Asserted, not just expected, because the next lines index the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, kOfxMessageWarning);
    EXPECT_EQ(messages[0].text, "Tamsolen error: profiles are unavailable: profile folder unreadable");
    EXPECT_EQ(messages[0].id, messages[0].text);
    // Instances get no user either, and still work.
    auto instance = plugin->create_instance();
    ASSERT_NE(instance, nullptr);
    // The instance goes before the unload, as its destruction still runs the plug-in's code.
    instance.reset();
    EXPECT_EQ(plugin->unload(), kOfxStatOK);
}

TEST_F(Probe, AFactoryThatCannotBeBuiltRegistersNothing) {
    // Under the leak checker this also shows that the half-built factory and its user are freed.
    fail("factory");
    host::Host host;
    // Opening the bundle succeeds even so; the failure shows only in the plug-in count.
    ASSERT_TRUE(host.open_bundle(testing::probe_bundle).has_value());
    EXPECT_EQ(host.plugin_count(), 0u);
}

// Goes through the actions one by one instead of using describe(), to show that only the
// description in context fails and that the plug-in can still be unloaded afterwards.
TEST_F(Probe, ASelectorWithoutItsGroupFailsTheDescription) {
    fail("selector");
    host::Host host;
    ASSERT_TRUE(host.open_bundle(testing::probe_bundle).has_value());
    ASSERT_EQ(host.plugin_count(), 1u);
    host::Plugin& plugin = host.plugin(0);
    ASSERT_EQ(plugin.load(), kOfxStatOK);
    ASSERT_EQ(plugin.describe(), kOfxStatOK);
    EXPECT_EQ(plugin.describe_in_context(), kOfxStatFailed);
    EXPECT_EQ(plugin.unload(), kOfxStatOK);
}

TEST_F(Probe, DefinitionHelpersSetTheirPropertiesAndPlaceTheParameter) {
    host::Host host;
    host::Plugin* plugin = describe(host, testing::probe_bundle);
    ASSERT_NE(plugin, nullptr);
    // Returns a reference, so a missing parameter needs an object that outlives the call: the
    // static empty set. The failure is recorded and the checks that follow run against empty
    // properties.
    auto props = [&](const char* name) -> const host::PropertySet& {
        const host::PropertySet* p = find_param(*plugin, name);
        EXPECT_NE(p, nullptr) << name;
        static const host::PropertySet none;
        return p ? *p : none;
    };
    // The helpers are given one caption and are expected to write it to all three label
    // properties.
    auto labels = [](const host::PropertySet& p) {
        return std::vector<std::string>{p.get_string(kOfxPropLabel), p.get_string(kOfxPropShortLabel),
                                        p.get_string(kOfxPropLongLabel)};
    };
    // The page lists its children, while a child has no property naming its page, so placement is
    // checked by searching this list.
    const std::vector<std::string> children = strings(props("main_page"), kOfxParamPropPageChild);
    auto on_page = [&](const std::string& name) {
        return std::find(children.begin(), children.end(), name) != children.end();
    };

    const host::PropertySet& slider = props("probeSlider");
    EXPECT_EQ(labels(slider), (std::vector<std::string>{"Slider", "Slider", "Slider"}));
    EXPECT_EQ(slider.get_string(kOfxParamPropHint), "Slider hint");
    EXPECT_EQ(slider.get_double(kOfxParamPropDefault), 25);
    EXPECT_EQ(slider.get_double(kOfxParamPropMin), 0);
    EXPECT_EQ(slider.get_double(kOfxParamPropMax), 100);
    // A fine increment does not narrow what the host shows: the display range is the range.
    EXPECT_EQ(slider.get_double(kOfxParamPropDisplayMin), 0);
    EXPECT_EQ(slider.get_double(kOfxParamPropDisplayMax), 100);
    // Exact comparison is sound here: the same literal is written by the probe and read back
    // without arithmetic.
    EXPECT_EQ(slider.get_double(kOfxParamPropIncrement), 0.01);
    EXPECT_EQ(slider.get_string(kOfxParamPropDoubleType), kOfxParamDoubleTypeScale);
    EXPECT_EQ(slider.get_int(kOfxParamPropEvaluateOnChange), 0);
    EXPECT_EQ(slider.get_int(kOfxParamPropAnimates), 1);
    EXPECT_EQ(slider.get_string(kOfxParamPropParent), "probeGroup");
    EXPECT_TRUE(on_page("probeSlider"));

    // The counterpart of the slider above: null page and group leave the parent empty and the page
    // without it, and the final true turns evaluation on change on.
    const host::PropertySet& loose = props("probeLooseSlider");
    EXPECT_EQ(loose.get_string(kOfxParamPropParent), "");
    EXPECT_EQ(loose.get_int(kOfxParamPropEvaluateOnChange), 1);
    EXPECT_FALSE(on_page("probeLooseSlider"));

    const host::PropertySet& int_slider = props("probeIntSlider");
    EXPECT_EQ(labels(int_slider), (std::vector<std::string>{"Int Slider", "Int Slider", "Int Slider"}));
    EXPECT_EQ(int_slider.get_int(kOfxParamPropDefault), 3);
    EXPECT_EQ(int_slider.get_int(kOfxParamPropMin), 1);
    EXPECT_EQ(int_slider.get_int(kOfxParamPropMax), 120);
    EXPECT_EQ(int_slider.get_int(kOfxParamPropDisplayMin), 1);
    EXPECT_EQ(int_slider.get_int(kOfxParamPropDisplayMax), 120);
    EXPECT_TRUE(on_page("probeIntSlider"));

    const host::PropertySet& int_value = props("probeIntValue");
    EXPECT_EQ(int_value.get_int(kOfxParamPropDefault), 7);
    EXPECT_EQ(int_value.get_string(kOfxParamPropHint), "Int value hint");
    EXPECT_EQ(int_value.get_int(kOfxParamPropEvaluateOnChange), 1);

    const host::PropertySet& color = props("probeColor");
    EXPECT_EQ(color.get_string(kOfxPropLabel), "Color");
    // A colour default has four components although the helper gets one number; asserted before
    // the loop reads index 3.
    ASSERT_EQ(color.dimension(kOfxParamPropDefault), 4);
    for (int i = 0; i < 4; ++i) {
        // Indices 0 to 2 hold the given 0.5 and index 3, alpha, holds 1; the display range of -1
        // to 2 covers all four.
        EXPECT_EQ(color.get_double(kOfxParamPropDefault, i), i < 3 ? 0.5 : 1.0) << i;
        EXPECT_EQ(color.get_double(kOfxParamPropDisplayMin, i), -1) << i;
        EXPECT_EQ(color.get_double(kOfxParamPropDisplayMax, i), 2) << i;
    }
    EXPECT_TRUE(on_page("probeColor"));

    const host::PropertySet& selector = props("probeSelector");
    EXPECT_EQ(labels(selector), (std::vector<std::string>{"Selector", "Selector", "Selector"}));
    EXPECT_EQ(selector.get_int(kOfxParamPropAnimates), 1);
    EXPECT_EQ(selector.get_int(kOfxParamPropEvaluateOnChange), 1);
    EXPECT_EQ(selector.get_int(kOfxParamPropPersistant), 0);
    EXPECT_EQ(selector.get_int(kOfxParamPropDefault), 0);
    EXPECT_EQ(selector.get_string(kOfxParamPropParent), "probeGroup");
    EXPECT_TRUE(on_page("probeSelector"));

    const host::PropertySet& strs = props("probeStrSelector");
    EXPECT_EQ(labels(strs), (std::vector<std::string>{"Strings", "Strings", "Strings"}));
    // The string choice does not animate, unlike the plain choice above.
    EXPECT_EQ(strs.get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(strs.get_int(kOfxParamPropEvaluateOnChange), 1);
    EXPECT_EQ(strs.get_int(kOfxParamPropPersistant), 0);
    EXPECT_TRUE(on_page("probeStrSelector"));

    // A choice of fixed options is saved with the project; one filled from the profile stores is
    // not, whichever kind of choice it is.
    struct Saved {
        const char* name;
        int animates;
        int persistent;
    };
    // Two independent properties: animation follows the kind of choice, persistence follows where
    // the options come from. The four rows cover every combination.
    for (const Saved& s : {Saved{"probeSelector", 1, 0}, Saved{"probeStrSelector", 0, 0},
                           Saved{"probeFixedSelector", 1, 1}, Saved{"probeFixedStrSelector", 0, 1}}) {
        const host::PropertySet& p = props(s.name);
        EXPECT_EQ(p.get_int(kOfxParamPropAnimates), s.animates) << s.name;
        EXPECT_EQ(p.get_int(kOfxParamPropEvaluateOnChange), 1) << s.name;
        EXPECT_EQ(p.get_int(kOfxParamPropPersistant), s.persistent) << s.name;
        EXPECT_EQ(p.get_string(kOfxParamPropParent), "probeGroup") << s.name;
        EXPECT_TRUE(on_page(s.name)) << s.name;
    }
}

// Fills and reads the probe's selector on an instance.
class Selector : public Probe {
  protected:
    // An ASSERT that fails in SetUp keeps the test body from running, so the tests can use
    // instance_ without checking it.
    void SetUp() override {
        Probe::SetUp();
        plugin_ = describe(host_, testing::probe_bundle);
        ASSERT_NE(plugin_, nullptr);
        instance_ = plugin_->create_instance();
        ASSERT_NE(instance_, nullptr);
    }
    void TearDown() override {
        // Destroys the instance while the host and its plug-in still exist.
        instance_.reset();
        Probe::TearDown();
    }

    // The button is pressed last, because its handler reads both parameters at that moment.
    void fill(int records, const std::string& id) {
        instance_->set_value("probeRecords", {double(records)});
        instance_->set_text("probeId", id);
        instance_->press("probeFill");
    }
    // Sets the record list anew, so a test may read against another list than it filled from.
    std::string read(int records) {
        instance_->set_value("probeRecords", {double(records)});
        instance_->press("probeRead");
        return instance_->text("probeResult");
    }
    // Taken from the instance's properties and not from the description, as filling changes the
    // options of this instance.
    std::vector<std::string> options() {
        return strings(instance_->param_props("probeSelector"), kOfxParamPropChoiceOption);
    }
    int value() { return int(instance_->value("probeSelector").at(0)); }

    // Declared before instance_, so that it is destroyed after it.
    host::Host host_;
    host::Plugin* plugin_ = nullptr;
    std::unique_ptr<host::Instance> instance_;
};

// With no records the id "a" finds nothing, and the leading entry alone remains at index 0.
TEST_F(Selector, EmptyListLeavesSelectOnly) {
    fill(0, "a");
    EXPECT_EQ(options(), std::vector<std::string>{"Select..."});
    EXPECT_EQ(value(), 0);
    EXPECT_EQ(read(0), "");
}

// Entry 0 is the leading one, so the record at position i is option i + 1. "b" first matches Beta
// at position 1, which gives 2; Gamma has the same id but comes later. With a choice made, entry 0
// reads "Deselect".
TEST_F(Selector, FirstMatchIsChosenAndOfferedForDeselection) {
    fill(1, "b");
    EXPECT_EQ(options(), (std::vector<std::string>{"Deselect", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(value(), 2);
    EXPECT_EQ(read(1), "b");
}

// The second fill drops the earlier choice instead of keeping index 2, and entry 0 turns back into
// "Select...".
TEST_F(Selector, UnknownIdChoosesNothing) {
    fill(1, "b");
    fill(1, "zz");
    EXPECT_EQ(options(), (std::vector<std::string>{"Select...", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(value(), 0);
    EXPECT_EQ(read(1), "");
}

// The empty id matches Nameless at position 2, so the value is 3. Entry 0 still says "Select...",
// because its caption depends on the id being non-empty and not on whether a record was found.
TEST_F(Selector, ARecordWithAnEmptyIdIsChosenWithoutDeselect) {
    fill(2, "");
    EXPECT_EQ(options(), (std::vector<std::string>{"Select...", "Same", "Same", "Nameless"}));
    EXPECT_EQ(value(), 3);
}

// The way back goes by the shown caption: option 2 is "Same", and the first model with that
// caption is "m1". Captions that are not unique therefore do not return the id that was filled in.
TEST_F(Selector, ReadingMatchesByCaptionAndTakesTheFirstRecord) {
    fill(2, "m2");
    EXPECT_EQ(value(), 2);
    EXPECT_EQ(read(2), "m1");  // both show "Same"
    fill(3, "p1");
    EXPECT_EQ(read(3), "p1");
    EXPECT_EQ(read(1), "");  // no vendor shows "Profile One"
}

TEST_F(Selector, ResetLeavesADisabledSelectAndReadsNothing) {
    // Chooses option 1 first, so that the reset has a value to leave out of range.
    fill(1, "a");
    ASSERT_EQ(value(), 1);
    instance_->press("probeReset");
    EXPECT_EQ(options(), std::vector<std::string>{"Select..."});
    EXPECT_EQ(instance_->param_props("probeSelector").get_int(kOfxParamPropEnabled), 0);
    EXPECT_EQ(instance_->param_props("probeSelector").get_int(kOfxParamPropDefault), 0);
    // The value left beyond the only option reads as nothing.
    EXPECT_EQ(read(1), "");
}

// The button reports the pointer fetched in the effect's constructor, so this also shows that a
// missing parameter does not stop an instance from being created.
TEST_F(Selector, MissingParametersAreNotFetched) {
    instance_->press("probeMissing");
    EXPECT_EQ(instance_->text("probeResult"), "null");
}

}  // namespace
}  // namespace tamsolen::ofx
