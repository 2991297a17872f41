#pragma once

// One effect instance: its pages, its effect state and the state's animator. Every parameter
// change and every render passes the state through the pages in a fixed order; the render entry
// then hands the animated state and the frame to a render processor.

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ofx/effect_context.h"
#include "ofx/group.h"
#include "ofx/helpers.h"
#include "openfx/support/ofxs.h"
#include "processing/film.h"
#include "processing/state_processor.h"
#include "profiles/user.h"
#include "state/state.h"

namespace tamsolen::ofx {

class Interaction : public OFX::ImageEffect {
  public:
    // Taken only by the position overlay interact.
    static std::recursive_mutex mutex;

    Interaction(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, const std::string& label,
                plugin::Group group, plugin::Group group2, const std::string& prefix,
                SeedSource seed_source = system_seed_source());
    ~Interaction() override;

    bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& identity_clip,
                    double& identity_time) override;
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;

    // Rebuilds the state from the parameters at the render time and animates it by one sample.
    void update_state(const OFX::RenderArguments& args);
    // Rebuilds the state like update_state and returns the state of a thumbnail of the frame: the
    // switches a thumbnail goes without are cleared before the animation, so that it shows the
    // values the pages hold. The instance's own state keeps its switches.
    State thumbnail_state(const OFX::RenderArguments& args);
    // Animates the state by one sample without asking the pages.
    void render_state(const OFX::RenderArguments& args);
    // True when the host has the precision choice and it reads exactly "half" (or, as a plain
    // choice, holds the half option).
    bool get_precision() const;

    // The helper applications of the bundle, each waited for; failures reach the host as error
    // messages.
    void open_lut_generator();
    void open_profile_fetcher();

    const State& get_state() const { return state; }
    plugin::Group get_group() const { return group; }

  protected:
    // The pages' values at the render time, not animated.
    void rebuild_state(const OFX::RenderArguments& args);
    // The installed bundle's helpers, started with this instance's messages.
    helpers::Environment helper_environment();

    OFX::Clip* output_clip = nullptr;
    OFX::Clip* source_clip = nullptr;
    plugin::Group group;
    plugin::Group group2;
    State state;
    // The pages in the order they are processed; an empty entry for a page that does not exist.
    std::vector<std::shared_ptr<EffectContext>> contexts;
    StateProcessor state_processor;
    std::string label;
    std::shared_ptr<platform::User> user;
    std::string prefix;
    // The precision choice: of strings, or by index in hosts without string choices.
    OFX::StrChoiceParam* precision = nullptr;
    OFX::ChoiceParam* precision_index = nullptr;
};

class Plugin : public Interaction {
  public:
    Plugin(OfxImageEffectHandle handle, const std::shared_ptr<platform::User>& user);
    // Tests seed the animation.
    Plugin(OfxImageEffectHandle handle, const std::shared_ptr<platform::User>& user, SeedSource seed_source);
    // An instance of a factory registered with its own label, masks and identifier prefix.
    Plugin(OfxImageEffectHandle handle, const std::shared_ptr<platform::User>& user, const std::string& label,
           plugin::Group group, plugin::Group group2, const std::string& prefix);
    ~Plugin() override;

    void render(const OFX::RenderArguments& args) override;
    // False for the two render windows some hosts ask for while building their interface.
    static bool check_rendering(const OFX::RenderArguments& args);

  private:
    // Hands the frame's state and images to a render processor; the status of a failure it handled.
    OfxStatus render_frame(const State& frame, const OFX::RenderArguments& args);

    // The film chain of the last render, for the next.
    processor::KeptFilm kept_film;
};

}  // namespace tamsolen::ofx
