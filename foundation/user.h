#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "foundation/error.h"

namespace tamsolen::platform {

namespace impl {
class UserHolder;
}

// The user the plug-in runs for: identity, the application's storage folder, a small preferences
// file of JSON values by key, and the host's identifier.
class UserHolder : public std::enable_shared_from_this<UserHolder> {
  public:
    using PermissionMask = int;
    // Bits of the mask; no other bit has a meaning.
    static constexpr PermissionMask preferences_read_only = 2;  // also: the storage folder is never made
    static constexpr PermissionMask film_stores_read_only = 4;
    static constexpr PermissionMask camera_store_read_only = 8;

    UserHolder(const std::string& app_id, const std::string& old_app_id, PermissionMask mask);
    virtual ~UserHolder();

    virtual std::string get_host_uuid() const;
    virtual const std::string& get_app_id() const;
    virtual const std::string& get_id() const;
    virtual const std::string& get_name() const;
    virtual const std::string& get_storage_dir() const;
    virtual const std::string& get_preference_path() const;
    // The value kept under key; null when there is none.
    virtual nonstd::expected<nlohmann::json> get_defaults(const std::string& key) const;
    virtual Error set_defaults(const nlohmann::json& value, const std::string& key);
    // Reads the preferences file again and says whether it could be read.
    virtual Error reload();

    PermissionMask get_permission_mask() const { return permission_mask_; }

  private:
    PermissionMask permission_mask_;
    std::shared_ptr<impl::UserHolder> impl_;
};

}  // namespace tamsolen::platform
