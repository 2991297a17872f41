// The plug-in registered as it ships, on a software GPU that the tests configure through the
// environment before the first render:
//   TAMSOLEN_RENDER_PROBE_DEVICES  number of devices (default 1)
//   TAMSOLEN_RENDER_PROBE_BUDGET   memory budget of each device in bytes (default unlimited)
//   TAMSOLEN_RENDER_PROBE_LENT     queues of the first device lent out for good
//   TAMSOLEN_RENDER_PROBE_TIME     the clock of the memory-warning throttle, in seconds, read at
//                                  every warning
// The tests load it into their own process, so the clock follows setenv between renders.

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "gpu/device_cache.h"
#include "mtl/device.h"
#include "ofx/factory.h"
#include "ofx/processor.h"
#include "ofx/registration.h"

namespace {

long long number(const char* name, long long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoll(value) : fallback;
}

std::time_t probe_clock() {
    return static_cast<std::time_t>(number("TAMSOLEN_RENDER_PROBE_TIME", 0));
}

void configure() {
    const long long count = number("TAMSOLEN_RENDER_PROBE_DEVICES", 1);
    const long long budget = number("TAMSOLEN_RENDER_PROBE_BUDGET", -1);
    std::vector<tamsolen::mtl::DeviceDescription> devices;
    for (long long i = 0; i < count; ++i) {
        tamsolen::mtl::DeviceDescription d = tamsolen::mtl::default_device_description();
        d.name += " " + std::to_string(i);
        d.registry_id = static_cast<uint64_t>(0x100 + i);
        if (budget >= 0) d.memory_budget = static_cast<size_t>(budget);
        devices.push_back(d);
    }
    tamsolen::mtl::configure_devices(devices);
    tamsolen::ofx::Processor::set_clock(&probe_clock);

    auto& cache = tamsolen::SimpleSingleton<tamsolen::gpu_device_cache>::Instance();
    const auto list = cache.get_device_list(tamsolen::device::kMetalDeviceType);
    for (long long i = 0; !list.empty() && i < number("TAMSOLEN_RENDER_PROBE_LENT", 0); ++i)
        cache.get_command_queue(tamsolen::device::get_id(list.front()));
}

}  // namespace

void OFX::Plugin::getPluginIDs(std::vector<OFX::PluginFactory*>& ids) {
    using namespace tamsolen::ofx;
    configure();
    register_factory(ids, [] {
        return new TamsolenBreathMetal_x86_64::v6::Factory(
            registration::identifier, registration::identifier_prefix, registration::label,
            registration::description, registration::version_text, registration::group, registration::group2);
    });
}
