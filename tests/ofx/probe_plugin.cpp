// A probe of the plug-in library for the tests: the plug-in's factory under an identifier of its
// own, registered the way the plug-in registers, with parameters that show what its load recorded
// and what the definition and selector helpers do.
//
// TAMSOLEN_PROBE_FAULT makes one thing fail: "user" the user object, "factory" the factory after
// its user object exists, "selector" the definition of a selector without a parent group.

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ofx/factory.h"
#include "ofx/registration.h"
#include "openfx/support/ofxs.h"
#include "profiles/camera_profile_info.h"
#include "state/defaults.h"

namespace {

using tamsolen::ofx::EffectContext;
using tamsolen::ofx::TamsolenBreathMetal_x86_64::v6::Factory;
namespace registration = tamsolen::ofx::registration;

// Passed to the Factory base as its identifier; the label, version text and groups come from the
// same registration constants.
constexpr const char* probe_id = "com.tamsolen.test.probe";

// Read again at each call, so the value in force is the one set when a factory is built, a user is
// made or a context is described. The test must therefore set the variable before it opens the
// bundle. An unset variable gives a null pointer, from which a std::string must not be built.
std::string fault() {
    const char* value = std::getenv("TAMSOLEN_PROBE_FAULT");
    return value ? value : "";
}

// Works for a default-constructible T with assignable id and caption, the two fields that the
// selector tests rely on.
template <class T>
T record(const std::string& id, const std::string& caption) {
    T r;
    r.id = id;
    r.caption = caption;
    return r;
}

// What "probeRecords" chooses: 1 vendors, 2 models, 3 camera profiles, anything else none.
const std::vector<tamsolen::camera::Vendor> vendors = {
    record<tamsolen::camera::Vendor>("a", "Alpha"),
    record<tamsolen::camera::Vendor>("b", "Beta"),
    record<tamsolen::camera::Vendor>("b", "Gamma"),
};
// The shared caption makes reading ambiguous: "m2" can be filled in, but its caption leads back to
// "m1". The empty id of the last record gives a search for an empty id something to match.
const std::vector<tamsolen::camera::Model> models = {
    record<tamsolen::camera::Model>("m1", "Same"),
    record<tamsolen::camera::Model>("m2", "Same"),
    record<tamsolen::camera::Model>("", "Nameless"),
};
// A third record type, so that the selector helpers are also instantiated for ProfileInfo.
const std::vector<tamsolen::camera::ProfileInfo> profiles = {
    record<tamsolen::camera::ProfileInfo>("p1", "Profile One"),
};

// Fixes the two group arguments and makes fetch_param public here, so that ProbeEffect can call it
// from outside the context.
class ProbeContext : public EffectContext {
  public:
    ProbeContext(std::shared_ptr<tamsolen::platform::User> user, OFX::ImageEffect* effect)
        : EffectContext(registration::group, registration::group2, std::move(user), effect) {}
    using EffectContext::fetch_param;
};

// Driven entirely through its parameters: a test sets probeRecords and probeId, presses a button,
// and changedParam runs one helper. What a read returns goes into probeResult, where the test
// picks it up.
class ProbeEffect : public OFX::ImageEffect {
  public:
    // The ImageEffect base is complete before context_ receives this pointer, and the parameters
    // are fetched last because they need the finished context. The user is null when the factory
    // could not make one.
    ProbeEffect(OfxImageEffectHandle handle, std::shared_ptr<tamsolen::platform::User> user)
        : OFX::ImageEffect(handle), context_(std::move(user), this) {
        selector_ = context_.fetch_param<OFX::ChoiceParam>("probeSelector");
        records_ = context_.fetch_param<OFX::IntParam>("probeRecords");
        id_ = context_.fetch_param<OFX::StringParam>("probeId");
        result_ = context_.fetch_param<OFX::StringParam>("probeResult");
        // No parameter of this name is defined in describeInContext, so the pointer records what
        // fetch_param gives for an unknown name; probeMissing reports it.
        missing_ = context_.fetch_param<OFX::DoubleParam>("probeNoSuchParameter");
    }

    void render(const OFX::RenderArguments&) override {}

    // Only the four buttons act. A change of probeResult, probeRecords or probeId matches no
    // branch, so writing the result here cannot set off another fill or read.
    void changedParam(const OFX::InstanceChangedArgs&, const std::string& name) override {
        if (name == "probeFill") {
            fill(id_->getValue());
        } else if (name == "probeRead") {
            result_->setValue(read());
        } else if (name == "probeReset") {
            // The false argument leaves the selector disabled, which the reset test checks by its
            // enabled property.
            context_.reset_selector(selector_, false);
        } else if (name == "probeMissing") {
            result_->setValue(missing_ ? "fetched" : "null");
        }
    }

  private:
    // The lists have different element types, so each case calls its own instantiation of the
    // helper instead of picking a list first.
    void fill(const std::string& id) {
        switch (records_->getValue()) {
            case 1:
                return context_.set_current_selector_id(id, selector_, vendors);
            case 2:
                return context_.set_current_selector_id(id, selector_, models);
            case 3:
                return context_.set_current_selector_id(id, selector_, profiles);
            default:
                // The empty list still needs an element type; Vendor serves, as there is no record
                // to look at. This is also the case for 0, the default of probeRecords.
                return context_.set_current_selector_id(id, selector_,
                                                        std::vector<tamsolen::camera::Vendor>{});
        }
    }

    // Uses the value of probeRecords at the time of the press, which need not be the list the
    // selector was filled from. The tests use that to read a selector against a foreign list.
    std::string read() {
        switch (records_->getValue()) {
            case 1:
                return context_.get_input_selector_id(selector_, vendors);
            case 2:
                return context_.get_input_selector_id(selector_, models);
            case 3:
                return context_.get_input_selector_id(selector_, profiles);
            default:
                return context_.get_input_selector_id(selector_, std::vector<tamsolen::camera::Vendor>{});
        }
    }

    // Declared before the pointers below, whose null initialisers therefore run after it and
    // before the constructor body fetches them.
    ProbeContext context_;
    OFX::ChoiceParam* selector_ = nullptr;
    OFX::IntParam* records_ = nullptr;
    OFX::StringParam* id_ = nullptr;
    OFX::StringParam* result_ = nullptr;
    OFX::DoubleParam* missing_ = nullptr;
};

// Adds to the description and creates its own effect; the remaining actions stay with Factory.
class ProbeFactory : public Factory {
  public:
    explicit ProbeFactory(const UserMaker& make_user)
        : Factory(probe_id, registration::identifier_prefix, registration::label, registration::description,
                  registration::version_text, registration::group, registration::group2, make_user) {
        // The Factory base is complete at this point, so the throw runs its destructor and
        // releases the user it holds. The destructor of ProbeFactory itself does not run.
        if (fault() == "factory") throw std::runtime_error("probe factory fault");
    }

    void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum context) override {
        using namespace tamsolen::ofx;
        using tamsolen::Defaults;
        // The plug-in's own parameters come first; the probe's are then added to the same
        // descriptor.
        Factory::describeInContext(d, context);
        // The Support library returns the page already defined under a name, so the probe's
        // parameters join the plug-in's page.
        OFX::PageParamDescriptor* page = d.definePageParam(names::main_page);
        OFX::GroupParamDescriptor* group = d.defineGroupParam("probeGroup");

        // What the load action recorded, as defaults the host can read.
        define_int_value(d, "probeCameraSupported", "Camera", "", page, group,
                         Defaults::is_camera_supported(), false);
        define_int_value(d, "probeAcesSupported", "ACES", "", page, group, Defaults::is_aces_supported(),
                         false);
        define_int_value(d, "probeOverlayType", "Overlay", "", page, group,
                         static_cast<int>(Defaults::get_overlay_type()), false);
        define_int_value(d, "probeHostKind", "Host", "", page, group, static_cast<int>(Defaults::get_host()),
                         false);
        // A bool passed as an int: 1 with a user, 0 when making it failed.
        define_int_value(d, "probeHasUser", "User", "", page, group, get_user() != nullptr, false);

        // The numbers are default 25, range 0 to 100 and increment 0.01; the final false turns off
        // evaluation on change.
        define_slider(d, "probeSlider", "Slider", "Slider hint", page, group, 25, 0, 100, 0.01, false);
        // Null page and group are accepted for a slider: it is defined on no page and with no
        // parent.
        define_slider(d, "probeLooseSlider", "Loose", "Loose hint", nullptr, nullptr, 1, -1, 2, 0.5, true);
        define_int_slider(d, "probeIntSlider", "Int Slider", "Int slider hint", page, group, 3, 1, 120, true);
        define_int_value(d, "probeIntValue", "Int Value", "Int value hint", page, group, 7, true);
        // Gives 0.5 to red, green and blue only; the test expects alpha to default to 1.
        define_rgba(d, "probeColor", "Color", "Color hint", page, group, 0.5, -1, 2);
        // Filled from records like the profile selectors, and with fixed options.
        define_selector(d, "probeSelector", "Selector", "Selector hint", page, group,
                        SelectorOptions::profiles);
        define_string_selector(d, "probeStrSelector", "Strings", "Strings hint", page, group,
                               SelectorOptions::profiles);
        // Without the SelectorOptions argument the choice counts as one of fixed options, which is
        // saved with the project.
        define_selector(d, "probeFixedSelector", "Fixed", "Fixed hint", page, group);
        define_string_selector(d, "probeFixedStrSelector", "Fixed Strings", "Fixed strings hint", page,
                               group);
        // The null group makes this call fail, and with it the describe-in-context action; load
        // and describe have succeeded by then.
        if (fault() == "selector") define_selector(d, "probeOrphan", "Orphan", "", page, nullptr);

        define_int_value(d, "probeRecords", "Records", "", page, group, 0, false);
        d.defineStringParam("probeId")->setDefault("");
        d.defineStringParam("probeResult")->setDefault("");
        // Defined on the descriptor directly, not by a helper, so each button has to be added to
        // the page here.
        for (const char* button : {"probeFill", "probeRead", "probeReset", "probeMissing"})
            page->addChild(*d.definePushButtonParam(button));
    }

    // The Support library takes ownership of the returned effect and deletes it when the instance
    // is destroyed.
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
        return new ProbeEffect(handle, get_user());
    }
};

}  // namespace

// The outer function builds the factory and the inner one the user, so the two faults end
// differently. A throw from the inner one still leaves a registered factory without a user; a
// throw from the ProbeFactory constructor leaves nothing registered.
void OFX::Plugin::getPluginIDs(std::vector<OFX::PluginFactory*>& ids) {
    tamsolen::ofx::register_factory(ids, [] {
        return new ProbeFactory([](const std::string& app_id) {
            // This text reaches the host at the end of its warning, so the test that compares the
            // whole message depends on it.
            if (fault() == "user") throw std::runtime_error("profile folder unreadable");
            return std::make_shared<tamsolen::platform::User>(app_id, registration::user_permission_mask);
        });
    });
}
