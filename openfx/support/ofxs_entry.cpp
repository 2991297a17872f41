// The binary's two exported entry points. Kept in an object of their own so that only plug-in
// binaries, which ask for them, pull them in.

#include <mutex>
#include <vector>

#include "openfx/support/ofxs_image_effect.h"

namespace {

struct Registry {
    std::vector<OFX::PluginFactory*> factories;
    std::vector<OfxPlugin> plugins;
};

void set_host(OfxHost* host) {
    OFX::Private::setHost(host);
}

// Never destroyed: plug-ins allocate factories they never free, and they must stay reachable for as
// long as the binary is loaded.
Registry& registry() {
    static Registry& r = *new Registry;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            OFX::Plugin::getPluginIDs(r.factories);
        } catch (...) {
            // A plug-in that cannot register offers nothing rather than taking the host down.
            r.factories.clear();
        }
        for (OFX::PluginFactory* factory : r.factories) {
            if (!factory) continue;
            r.plugins.push_back(OfxPlugin{kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion,
                                          factory->getID().c_str(), factory->getMajorVersion(),
                                          factory->getMinorVersion(), &set_host, factory->getMainEntry()});
        }
    });
    return r;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int OfxGetNumberOfPlugins(void) {
    return static_cast<int>(registry().plugins.size());
}

extern "C" __attribute__((visibility("default"))) OfxPlugin* OfxGetPlugin(int nth) {
    Registry& r = registry();
    if (nth < 0 || static_cast<std::size_t>(nth) >= r.plugins.size()) return nullptr;
    return &r.plugins[static_cast<std::size_t>(nth)];
}
