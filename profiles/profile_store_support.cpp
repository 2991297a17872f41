#include "profiles/profile_store_support.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/log.h"

namespace tamsolen::profile_store {

bool test_mode() {
    return std::getenv(test_mode_variable) != nullptr;
}

sql::Blob to_msgpack(const nlohmann::json& json) {
    return nlohmann::json::to_msgpack(json);
}

nlohmann::json from_msgpack(const sql::Blob& data) {
    return nlohmann::json::from_msgpack(data, true, true);
}

void synchronise_once(const std::string& path, const std::function<void()>& synchronise,
                      const std::function<void(const char* what)>& on_error) {
    static std::mutex init_flag_mutex;
    static std::map<std::string, std::unique_ptr<std::once_flag>> init_flags;
    std::once_flag* flag = nullptr;
    {
        std::lock_guard lock(init_flag_mutex);
        auto& slot = init_flags[path];
        if (!slot) slot = std::make_unique<std::once_flag>();
        flag = slot.get();
    }
    std::call_once(*flag, [&] {
        try {
            synchronise();
        } catch (const std::exception& e) {
            on_error(e.what());
        } catch (...) {
            on_error("unknown");
        }
    });
}

void log_current_exception(std::string_view store) {
    if (store.empty()) return;
    const std::string name(store);
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(true, " **** %s Error: %s", name.c_str(), e.what());
    } catch (...) {
        log::error(true, " **** %s Error: %s", name.c_str(), "unknown");
    }
}

}  // namespace tamsolen::profile_store
