#pragma once

// The one plug-in factory: registration values, the shared user object, the descriptor-side
// contexts, and the load, describe and create-instance actions.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ofx/effect_context.h"
#include "ofx/group.h"
#include "openfx/support/ofxs.h"
#include "profiles/user.h"

namespace tamsolen::ofx {

// Whether camera profiles work in a host: DaVinci Resolve before major version 16 cannot, whatever
// the letter case of its name; every other host keeps `supported`.
bool camera_supported_by_host(const std::string& host_name, int host_major_version, bool supported);

namespace TamsolenBreathMetal_x86_64::v6 {

class Factory : public OFX::PluginFactoryHelper<Factory> {
  public:
    // Makes the user object for the plug-in identifier.
    using UserMaker = std::function<std::shared_ptr<platform::User>(const std::string& app_id)>;

    Factory(const std::string& identifier, const std::string& prefix, const std::string& label,
            const std::string& description, const std::string& version_text, plugin::Group group,
            plugin::Group group2);
    // A user object that cannot be made leaves the factory without one: it still registers and
    // tells the host at load, and the pages work without profiles.
    Factory(const std::string& identifier, const std::string& prefix, const std::string& label,
            const std::string& description, const std::string& version_text, plugin::Group group,
            plugin::Group group2, const UserMaker& make_user);

    void load() override;
    void unload() override;
    void describe(OFX::ImageEffectDescriptor& descriptor) override;
    void describeInContext(OFX::ImageEffectDescriptor& descriptor, OFX::ContextEnum context) override;
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum context) override;

    const std::string& get_prefix() const { return prefix_; }
    const std::string& get_label() const { return label_; }
    plugin::Group get_group() const { return group_; }
    plugin::Group get_group2() const { return group2_; }
    // Null when it could not be made; get_user_error() then says why.
    const std::shared_ptr<platform::User>& get_user() const { return user_; }
    const std::string& get_user_error() const { return user_error_; }

  private:
    void make_user(const UserMaker& make);
    void report_user_error() const;

    std::string identifier_;
    std::string prefix_;
    std::string label_;
    std::string description_;
    std::string version_text_;
    plugin::Group group_;
    plugin::Group group2_;
    std::shared_ptr<platform::User> user_;
    std::string user_error_;
    std::shared_ptr<EffectContext> input_;
    std::shared_ptr<EffectContext> film_profile_;
    std::shared_ptr<EffectContext> film_expand_;
    std::shared_ptr<EffectContext> film_print_;
    std::shared_ptr<EffectContext> film_compression_;
    std::shared_ptr<EffectContext> monitor_colors_;
    std::shared_ptr<EffectContext> grain_;
    std::shared_ptr<EffectContext> halation_;
    std::shared_ptr<EffectContext> bloom_;
    std::shared_ptr<EffectContext> vignette_;
    std::shared_ptr<EffectContext> film_breath_;
    std::shared_ptr<EffectContext> gate_weave_;
    std::shared_ptr<EffectContext> export_;
    std::shared_ptr<EffectContext> output_;
    std::shared_ptr<EffectContext> blur_;
    std::shared_ptr<EffectContext> color_checker_;
};

}  // namespace TamsolenBreathMetal_x86_64::v6

// Appends the factory that `make` builds. Whatever building it throws stays here: the host then
// sees no plug-in rather than a crash.
void register_factory(std::vector<OFX::PluginFactory*>& ids,
                      const std::function<TamsolenBreathMetal_x86_64::v6::Factory*()>& make);

}  // namespace tamsolen::ofx
