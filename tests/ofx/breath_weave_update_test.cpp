// What the film breath and gate weave pages write into the state on an instance, seen through the
// pages probe: its instance runs both pages' update_state on a state of marked values.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

constexpr const char* pages_probe_bundle = TAMSOLEN_TEST_PAGES_PROBE_BUNDLE;

using Fields = std::map<std::string, std::string>;

class BreathWeaveUpdate : public DataHome {
  protected:
    void TearDown() override {
        ::unsetenv("TAMSOLEN_PAGES_PROBE_GROUP2");
        ::unsetenv("TAMSOLEN_PAGES_PROBE_PARAMS");
        instance_.reset();
        DataHome::TearDown();
    }

    // Loads the probe, with the instance lacking all but `params` when some are named.
    void open(const std::string& params = "", const std::string& group2 = "") {
        if (!params.empty()) ::setenv("TAMSOLEN_PAGES_PROBE_PARAMS", params.c_str(), 1);
        if (!group2.empty()) ::setenv("TAMSOLEN_PAGES_PROBE_GROUP2", group2.c_str(), 1);
        plugin_ = describe(host_, pages_probe_bundle);
        ASSERT_NE(plugin_, nullptr);
        instance_ = plugin_->create_instance();
        ASSERT_TRUE(instance_);
    }

    // The state fields after both pages' update_state at the host's current time.
    Fields update() {
        instance_->press("probeUpdate");
        Fields fields;
        std::istringstream in(instance_->text("probeResult"));
        for (std::string token; in >> token;) {
            const auto eq = token.find('=');
            if (eq != std::string::npos) fields[token.substr(0, eq)] = token.substr(eq + 1);
        }
        return fields;
    }

    int default_of(const std::string& name) const {
        const host::PropertySet* p = find_param(*plugin_, name);
        return p ? p->get_int(kOfxParamPropDefault) : -1;
    }

    host::Host host_;
    host::Plugin* plugin_ = nullptr;
    std::unique_ptr<host::Instance> instance_;
};

TEST_F(BreathWeaveUpdate, EveryParameterReachesItsFieldAndTheRangesStay) {
    open();
    instance_->set_value("filmBreathEnabled", {0});
    instance_->set_value("filmBreathPeriod", {7});
    instance_->set_value("filmBreathExposure", {21});
    instance_->set_value("filmBreathContrast", {22});
    instance_->set_value("filmBreathColor", {23});
    instance_->set_value("filmBreathImpact", {24});
    instance_->set_value("gateWeaveKeepSize", {0});
    instance_->set_value("gateWeavePeriod", {9});
    instance_->set_value("gateWeaveOffset_x", {31});
    instance_->set_value("gateWeaveOffset_y", {32});
    instance_->set_value("gateWeaveRotate", {33});
    instance_->set_value("gateWeaveImpact", {34});
    const Fields f = update();
    const Fields expected = {
        {"breath.enabled", "0"},
        {"breath.period", "7"},
        {"breath.length", "24"},
        {"breath.exposure", "21"},
        {"breath.exposure.max", "100"},
        {"breath.exposure.normalized_max", "0.2"},
        {"breath.contrast", "22"},
        {"breath.contrast.normalized_max", "4"},
        {"breath.color", "23"},
        {"breath.color.normalized_max", "5"},
        {"breath.impact", "24"},
        {"breath.impact.min", "0"},
        {"weave.enabled", "1"},
        {"weave.auto_zoom", "0"},
        {"weave.period", "9"},
        {"weave.length", "24"},
        {"weave.x", "31"},
        {"weave.x.normalized_max", "0.0025"},
        {"weave.y", "32"},
        {"weave.rotate", "33"},
        {"weave.rotate.normalized_max", "0.01"},
        {"weave.impact", "34"},
        {"weave.scale", "1"},
        {"weave.translate_x", "0"},
        {"weave.angle", "0"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(f.at(key), value) << key;
}

// Sliders animate: the values are those at the render time.
TEST_F(BreathWeaveUpdate, SlidersAreReadAtTheRenderTime) {
    open();
    instance_->set_key("filmBreathExposure", 0, {10});
    instance_->set_key("filmBreathExposure", 10, {60});
    instance_->set_key("gateWeaveRotate", 0, {0});
    instance_->set_key("gateWeaveRotate", 10, {40});
    instance_->set_time(5);
    Fields f = update();
    EXPECT_EQ(f.at("breath.exposure"), "35");
    EXPECT_EQ(f.at("weave.rotate"), "20");
    instance_->set_time(10);
    f = update();
    EXPECT_EQ(f.at("breath.exposure"), "60");
    EXPECT_EQ(f.at("weave.rotate"), "40");
}

// With both visible translations present the hidden one changes nothing.
TEST_F(BreathWeaveUpdate, VisibleTranslationsOverrideTheHiddenOne) {
    open();
    instance_->set_value("gateWeaveOffset", {90});
    instance_->set_value("gateWeaveOffset_x", {20});
    instance_->set_value("gateWeaveOffset_y", {30});
    const Fields f = update();
    EXPECT_EQ(f.at("weave.x"), "20");
    EXPECT_EQ(f.at("weave.y"), "30");
}

TEST_F(BreathWeaveUpdate, TheHiddenTranslationSetsBothWhereTheVisibleOnesAreMissing) {
    open("gateWeaveOffset");
    const Fields f = update();
    EXPECT_EQ(f.at("weave.x"), "77");
    EXPECT_EQ(f.at("weave.y"), "77");
}

// A missing switch turns its feature off; a missing slider keeps the value the state had.
TEST_F(BreathWeaveUpdate, MissingSwitchesTurnOffAndMissingSlidersKeepTheState) {
    open("filmBreathExposure,gateWeaveRotate");
    const Fields f = update();
    EXPECT_EQ(f.at("breath.enabled"), "0");
    EXPECT_EQ(f.at("weave.enabled"), "0");
    EXPECT_EQ(f.at("weave.auto_zoom"), "0");
    EXPECT_EQ(f.at("breath.exposure"), "77");
    EXPECT_EQ(f.at("weave.rotate"), "77");
    EXPECT_EQ(f.at("breath.period"), "11");
    EXPECT_EQ(f.at("breath.contrast"), "42");
    EXPECT_EQ(f.at("breath.color"), "43");
    EXPECT_EQ(f.at("breath.impact"), "44");
    EXPECT_EQ(f.at("weave.period"), "12");
    EXPECT_EQ(f.at("weave.x"), "51");
    EXPECT_EQ(f.at("weave.y"), "52");
    EXPECT_EQ(f.at("weave.impact"), "54");
}

// The second mask alone decides whether the two switches start on; auto zoom always starts on. The
// probe registers once per process, and every test runs in a process of its own.
struct MaskCase {
    const char* group2;
    int breath, weave;
};

class SecondMask : public BreathWeaveUpdate, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(SecondMask, SetsWhichSwitchesStartOn) {
    open("", GetParam().group2);
    EXPECT_EQ(default_of("filmBreathEnabled"), GetParam().breath);
    EXPECT_EQ(default_of("gateWeaveEnabled"), GetParam().weave);
    EXPECT_EQ(default_of("gateWeaveKeepSize"), 1);
}

INSTANTIATE_TEST_SUITE_P(Masks, SecondMask,
                         ::testing::Values(MaskCase{"0", 0, 0}, MaskCase{"4000", 1, 0},
                                           MaskCase{"8000", 0, 1}, MaskCase{"c0a0", 1, 1}),
                         [](const auto& info) { return std::string("group2_") + info.param.group2; });

}  // namespace
}  // namespace tamsolen::ofx::testing
