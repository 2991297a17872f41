#pragma once

// The base of every page of the plug-in. A page defines its parameters on the descriptor, fetches
// them on an instance, reacts to their changes and writes them into the effect state. The factory
// makes one context per page with no effect, which only describes; every instance makes its own.

#include <memory>
#include <string>
#include <vector>

#include "ofx/definitions.h"
#include "ofx/group.h"
#include "openfx/support/ofxs.h"
#include "profiles/user.h"
#include "state/state.h"

namespace tamsolen::ofx {

class EffectContext {
  public:
    EffectContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* effect);
    EffectContext(const EffectContext&) = delete;
    EffectContext& operator=(const EffectContext&) = delete;
    virtual ~EffectContext();

    virtual void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                          OFX::ContextEnum context);
    // Each takes a copy of the instance state and hands back the state the instance keeps.
    virtual State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    virtual State update_selectors(State state, const OFX::InstanceChangedArgs& args,
                                   const std::string& name);
    virtual State update_state(State state, const OFX::RenderArguments& args);
    // The default state every page takes its parameter defaults and ranges from; shared by all
    // contexts and never changed.
    virtual const State& default_state() const;

    const std::shared_ptr<platform::User>& get_user() const { return user; }

    // Leaves the single option "Select..." chosen by default, enabled or not; null stays null.
    OFX::ChoiceParam* reset_selector(OFX::ChoiceParam* param, bool enabled);
    // The id of the record whose caption the chosen option shows; empty for option 0, a value out
    // of range or a caption no record has. Records: camera vendors, models and profiles.
    template <class T>
    std::string get_input_selector_id(OFX::ChoiceParam* param, const std::vector<T>& items);
    // Fills the choice with "Select..." and the records' captions and chooses the first record
    // whose id is `id`; option 0 then reads "Deselect".
    template <class T>
    void set_current_selector_id(const std::string& id, OFX::ChoiceParam* param, const std::vector<T>& items);

  protected:
    // A parameter of the instance when it has one by that name, else null: a page never assumes a
    // parameter exists. P is one of the support layer's parameter classes.
    template <class P>
    P* fetch_param(const std::string& name) const;

    OFX::ImageEffect* effect;
    plugin::Group group;
    plugin::Group group2;
    std::shared_ptr<platform::User> user;
};

}  // namespace tamsolen::ofx
