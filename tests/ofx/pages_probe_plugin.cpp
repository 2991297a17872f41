// A probe of the film breath and gate weave pages for the tests: the plug-in's factory under an
// identifier of its own, whose instance runs the two pages' update_state on a state of marked values
// when "probeUpdate" is pressed and shows the result in "probeResult".
//
// TAMSOLEN_PAGES_PROBE_GROUP2 (hexadecimal) replaces the second mask. TAMSOLEN_PAGES_PROBE_PARAMS, when
// set, replaces the pages' own describe: only the listed parameters (comma-separated) are defined,
// each of the kind its page fetches, so that the pages meet an instance that lacks the others.

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ofx/factory.h"
#include "ofx/pages/film_breath.h"
#include "ofx/pages/gate_weave.h"
#include "ofx/registration.h"
#include "openfx/support/ofxs.h"

namespace {

using tamsolen::State;
using tamsolen::ofx::FilmBreathContext;
using tamsolen::ofx::GateWeaveContext;
using tamsolen::ofx::TamsolenBreathMetal_x86_64::v6::Factory;
namespace registration = tamsolen::ofx::registration;
namespace plugin = tamsolen::plugin;

constexpr const char* probe_id = "com.tamsolen.test.pages";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

plugin::Group group2() {
    const std::string value = environment("TAMSOLEN_PAGES_PROBE_GROUP2");
    return value.empty() ? registration::group2 : static_cast<plugin::Group>(std::stoul(value, nullptr, 16));
}

std::vector<std::string> listed_params() {
    std::vector<std::string> names;
    std::stringstream list(environment("TAMSOLEN_PAGES_PROBE_PARAMS"));
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) names.push_back(name);
    return names;
}

// A state whose every field the pages write differs from its default, so that a field the pages
// leave alone shows.
State marked_state() {
    State s;
    s.film_breath.enabled = true;
    s.film_breath.period = 11;
    s.film_breath.exposure.impact.value = 41;
    s.film_breath.contrast.impact.value = 42;
    s.film_breath.color.impact.value = 43;
    s.film_breath.impact.value = 44;
    s.gate_weave.enabled = true;
    s.gate_weave.auto_zoom = true;
    s.gate_weave.period = 12;
    s.gate_weave.translate_curve_x.impact.value = 51;
    s.gate_weave.translate_curve_y.impact.value = 52;
    s.gate_weave.rotate.impact.value = 53;
    s.gate_weave.impact.value = 54;
    return s;
}

void write_limits(std::ostream& out, const char* name, const State::Limits& l) {
    out << name << '=' << l.value << ' ' << name << ".min=" << l.min << ' ' << name << ".max=" << l.max << ' '
        << name << ".normalized_max=" << l.normalized_max << ' ';
}

std::string describe_state(const State& s) {
    std::ostringstream out;
    const auto& b = s.film_breath;
    const auto& w = s.gate_weave;
    out << "breath.enabled=" << b.enabled << " breath.period=" << b.period << " breath.length=" << b.length
        << ' ';
    write_limits(out, "breath.exposure", b.exposure.impact);
    write_limits(out, "breath.contrast", b.contrast.impact);
    write_limits(out, "breath.color", b.color.impact);
    write_limits(out, "breath.impact", b.impact);
    out << "weave.enabled=" << w.enabled << " weave.auto_zoom=" << w.auto_zoom << " weave.period=" << w.period
        << " weave.length=" << w.length << ' ';
    write_limits(out, "weave.x", w.translate_curve_x.impact);
    write_limits(out, "weave.y", w.translate_curve_y.impact);
    write_limits(out, "weave.rotate", w.rotate.impact);
    write_limits(out, "weave.impact", w.impact);
    out << "weave.scale=" << w.scale << " weave.translate_x=" << w.translate_x << " weave.angle=" << w.angle;
    return out.str();
}

class PagesProbeEffect : public OFX::ImageEffect {
  public:
    PagesProbeEffect(OfxImageEffectHandle handle, plugin::Group group2)
        : OFX::ImageEffect(handle),
          breath_(registration::group, group2, nullptr, this),
          weave_(registration::group, group2, nullptr, this),
          result_(fetchStringParam("probeResult")) {}

    void render(const OFX::RenderArguments&) override {}

    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
        if (name != "probeUpdate") return;
        OFX::RenderArguments render_args;
        render_args.time = args.time;
        State state = breath_.update_state(marked_state(), render_args);
        state = weave_.update_state(state, render_args);
        result_->setValue(describe_state(state));
    }

  private:
    FilmBreathContext breath_;
    GateWeaveContext weave_;
    OFX::StringParam* result_;
};

class PagesProbeFactory : public Factory {
  public:
    PagesProbeFactory()
        : Factory(probe_id, registration::identifier_prefix, registration::label, registration::description,
                  registration::version_text, registration::group, group2(),
                  [](const std::string&) { return std::shared_ptr<tamsolen::platform::User>(); }) {}

    void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum context) override {
        const std::vector<std::string> only = listed_params();
        if (only.empty()) {
            Factory::describeInContext(d, context);
        } else {
            d.defineClip(tamsolen::ofx::names::source_clip);
            d.defineClip(tamsolen::ofx::names::output_clip);
            for (const std::string& name : only) define_like_the_page(d, name);
        }
        d.defineStringParam("probeResult")->setDefault("");
        d.definePushButtonParam("probeUpdate");
    }

    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
        return new PagesProbeEffect(handle, get_group2());
    }

  private:
    static void define_like_the_page(OFX::ImageEffectDescriptor& d, const std::string& name) {
        const auto kind = kind_on_the_pages(name);
        if (kind == tamsolen::ofx::pages::Kind::toggle)
            d.defineBooleanParam(name)->setDefault(true);
        else if (kind == tamsolen::ofx::pages::Kind::int_slider)
            d.defineIntParam(name)->setDefault(5);
        else
            d.defineDoubleParam(name)->setDefault(77);
    }

    // The kind the film breath or gate weave page gives the parameter; an amount for other names.
    static tamsolen::ofx::pages::Kind kind_on_the_pages(const std::string& name) {
        for (const auto& table : {FilmBreathContext::parameters(), GateWeaveContext::parameters()})
            for (const auto& p : table)
                if (name == p.name) return p.kind;
        return tamsolen::ofx::pages::Kind::amount;
    }
};

}  // namespace

void OFX::Plugin::getPluginIDs(std::vector<OFX::PluginFactory*>& ids) {
    tamsolen::ofx::register_factory(ids, [] { return new PagesProbeFactory(); });
}
