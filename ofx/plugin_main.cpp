// The plug-in binary's registration: the support layer asks for the factories once.

#include "ofx/factory.h"
#include "ofx/registration.h"

void OFX::Plugin::getPluginIDs(std::vector<OFX::PluginFactory*>& ids) {
    using namespace tamsolen::ofx;
    // Allocated once and never freed: the factory lives as long as the process.
    register_factory(ids, [] {
        return new TamsolenBreathMetal_x86_64::v6::Factory(
            registration::identifier, registration::identifier_prefix, registration::label,
            registration::description, registration::version_text, registration::group, registration::group2);
    });
}
