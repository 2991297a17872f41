#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamsolen {

namespace metal {
class gpu_device_cache;
}

// The GPU devices of the machine, each with 16 command queues lent to renders.
class gpu_device_cache {
  public:
    gpu_device_cache();

    virtual std::vector<void*> get_device_list();
    // Every device in the system's order; the argument is not consulted.
    virtual std::vector<void*> get_device_list(int kind);
    virtual void* get_device(uint64_t registry_id);
    virtual void* get_default_device();
    // A queue not lent out, now lent; null when all 16 are lent or no device has the id.
    virtual void* get_command_queue(uint64_t registry_id);
    virtual void* get_default_command_queue();
    // Lends the queue out again; a queue the cache never made is ignored.
    virtual void return_command_queue(const void* command_queue);
    virtual ~gpu_device_cache();

  private:
    std::shared_ptr<metal::gpu_device_cache> impl_;
};

namespace device {
constexpr int kMetalDeviceType = 2;
constexpr uint64_t kNoDeviceId = static_cast<uint64_t>(-1);
// The registry id, kNoDeviceId (-1) for a null device.
uint64_t get_id(const void* device);
// The device's name, "unknown" for a null device.
std::string get_name(const void* device);
int get_type(const void* device);
}  // namespace device

}  // namespace tamsolen
