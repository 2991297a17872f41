// The support layer's parameter instances against the host's parameter suite.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/host_objects.h"
#include "openfx/support/ofxs_param.h"

namespace {

namespace detail = tamsolen::host::detail;

// Points the support layer's global suite pointers at the host's own suites, so the OFX wrappers
// call the host code directly, without a plug-in being loaded. The pointers are process-wide,
// hence the reset after each test.
class SupportParams : public ::testing::Test {
  protected:
    void SetUp() override {
        OFX::Private::gPropSuite = tamsolen::host::property_suite();
        OFX::Private::gParamSuite = detail::parameter_suite();
        effect_.core = &core_;
        effect_.is_instance = true;
    }
    void TearDown() override {
        OFX::Private::gPropSuite = nullptr;
        OFX::Private::gParamSuite = nullptr;
    }

    // Returns a handle that is the parameter's own address. `effect_` owns the parameter, so the
    // handle stays valid for the whole test, and it has to be taken before the move empties `p`.
    OfxParamHandle add(const char* type, const char* name) {
        auto p = detail::make_param(type, name);
        p->effect = &effect_;
        OfxParamHandle handle = reinterpret_cast<OfxParamHandle>(p.get());
        effect_.params.push_back(std::move(p));
        return handle;
    }

    // Declared before `effect_`, which points to it, so that it is destroyed after it.
    detail::Core core_;
    detail::Effect effect_;
};

TEST_F(SupportParams, ChoiceOptionsCanBeRebuiltAndRenamed) {
    OFX::ChoiceParam choice("selector", add(kOfxParamTypeChoice, "selector"));
    choice.appendOption("Select...");
    choice.appendOption("first", "First One");
    choice.appendOption("second");
    EXPECT_EQ(choice.getNOptions(), 3);
    std::string text;
    // For a ChoiceParam getOption gives the option's value; the label sits in a property of its
    // own at the same index.
    choice.getOption(1, text);
    EXPECT_EQ(text, "first");
    EXPECT_EQ(choice.getPropertySet().propGetString(kOfxParamPropChoiceLabelOption, 1), "First One");
    choice.setOption(0, "Deselect");
    choice.getOption(0, text);
    EXPECT_EQ(text, "Deselect");
    choice.setValue(2);
    EXPECT_EQ(choice.getValue(), 2);

    choice.resetOptions();
    EXPECT_EQ(choice.getNOptions(), 0);
    // The labels must be emptied with the options, since both lists are matched by index and a
    // leftover label would attach to the next option added.
    EXPECT_EQ(choice.getPropertySet().propGetDimension(kOfxParamPropChoiceLabelOption), 0);
    choice.appendOption("Select...");
    EXPECT_EQ(choice.getNOptions(), 1);
    choice.setEnabled(false);
    EXPECT_FALSE(choice.getIsEnable());
}

TEST_F(SupportParams, StringChoiceStoresValuesAndShowsLabels) {
    OFX::StrChoiceParam choice("precision", add(kOfxParamTypeStrChoice, "precision"));
    choice.appendOption("half", "Normal - fast");
    choice.appendOption("normal", "High - slow");
    choice.setValue("normal");
    EXPECT_EQ(choice.getValue(), "normal");
    std::string value, label;
    choice.getEnum(0, value);
    // Here getOption gives the label and getEnum the stored value, unlike ChoiceParam, whose
    // getOption gives the value.
    choice.getOption(0, label);
    EXPECT_EQ(value, "half");
    EXPECT_EQ(label, "Normal - fast");
    choice.resetOptions();
    EXPECT_EQ(choice.getNOptions(), 0);
}

TEST_F(SupportParams, KeyframedValuesInterpolateByTime) {
    OFX::DoubleParam amount("amount", add(kOfxParamTypeDouble, "amount"));
    amount.setValueAtTime(0, 1.0);
    amount.setValueAtTime(10, 3.0);
    EXPECT_EQ(amount.getNumKeys(), 2u);
    // Halfway between the keys: 1 + (3 − 1) · 5/10 = 2. Past the last key its value holds.
    EXPECT_EQ(amount.getValueAtTime(5), 2.0);
    EXPECT_EQ(amount.getValueAtTime(20), 3.0);
    EXPECT_EQ(amount.getValue(), 1.0);  // at the host's current time, 0
    EXPECT_TRUE(amount.getIsAnimating());
    amount.deleteAllKeys();
    EXPECT_EQ(amount.getNumKeys(), 0u);

    OFX::IntParam period("period", add(kOfxParamTypeInteger, "period"));
    period.setValueAtTime(0, 1);
    period.setValueAtTime(4, 4);
    // 1 + (4 − 1) · 2/4 = 2.5, interpolated as a real number before it is rounded.
    EXPECT_EQ(period.getValueAtTime(2), 3);  // 2.5 rounds away from zero

    OFX::BooleanParam flag("flag", add(kOfxParamTypeBoolean, "flag"));
    flag.setValueAtTime(0, false);
    flag.setValueAtTime(10, true);
    EXPECT_FALSE(flag.getValueAtTime(9.5));  // booleans step
    EXPECT_TRUE(flag.getValueAtTime(10));
}

TEST_F(SupportParams, MultiComponentAndTextValuesRoundTrip) {
    OFX::Double2DParam position("position", add(kOfxParamTypeDouble2D, "position"));
    position.setValue(-0.5, 0.25);
    OfxPointD p = position.getValue();
    EXPECT_EQ(p.x, -0.5);
    EXPECT_EQ(p.y, 0.25);

    OFX::RGBAParam colour("colour", add(kOfxParamTypeRGBA, "colour"));
    colour.setValue(0.1, 0.2, 0.3, 1.0);
    OfxRGBAColourD c = colour.getValue();
    EXPECT_EQ(c.g, 0.2);
    EXPECT_EQ(c.a, 1.0);

    OFX::StringParam id("id", add(kOfxParamTypeString, "id"));
    // The `%s` has to come back as it went in, so the text must never be used as a format string.
    id.setValue("vendor-42 %s");
    EXPECT_EQ(id.getValue(), "vendor-42 %s");

    // A push button carries no value, so the test goes through its properties alone.
    OFX::PushButtonParam button("button", add(kOfxParamTypePushButton, "button"));
    EXPECT_FALSE(button.getIsSecret());
    button.setIsSecret(true);
    EXPECT_TRUE(button.getIsSecret());
    EXPECT_FALSE(button.getHostHasNativeOverlayHandle());
}

}  // namespace
