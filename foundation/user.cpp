/*
 * Forwards identity, storage and preference requests to an implementation object made in the
 * constructor, so the header needs only a forward declaration of it. The one decision taken here
 * is about writing: with the read-only bit set, set_defaults returns an error before the
 * implementation is reached. Reading and reloading pass through whatever the mask says.
 */
#include "foundation/user.h"

#include <nlohmann/json.hpp>

#include "foundation/posix/user_holder.h"

namespace tamsolen::platform {

namespace {

constexpr const char* read_only_preferences_message = "Preference db is read only";

}  // namespace

// The implementation is told about the read-only bit as well: a mask of 6 contains bit 2 and
// passes true, a mask of 4 passes false.
UserHolder::UserHolder(const std::string& app_id, const std::string& old_app_id, PermissionMask mask)
    : permission_mask_(mask),
      impl_(std::make_shared<impl::UserHolder>(app_id, old_app_id, (mask & preferences_read_only) != 0)) {}

UserHolder::~UserHolder() = default;

std::string UserHolder::get_host_uuid() const {
    return impl_->get_host_uuid();
}
const std::string& UserHolder::get_app_id() const {
    return impl_->get_app_id();
}
const std::string& UserHolder::get_id() const {
    return impl_->get_id();
}
const std::string& UserHolder::get_name() const {
    return impl_->get_name();
}
const std::string& UserHolder::get_storage_dir() const {
    return impl_->get_storage_dir();
}
const std::string& UserHolder::get_preference_path() const {
    return impl_->get_preference_path();
}

nonstd::expected<nlohmann::json> UserHolder::get_defaults(const std::string& key) const {
    return impl_->get_defaults(key);
}

Error UserHolder::set_defaults(const nlohmann::json& value, const std::string& key) {
    if (permission_mask_ & preferences_read_only)
        return Error(CommonError::not_valid, read_only_preferences_message);
    return impl_->set_defaults(value, key);
}

Error UserHolder::reload() {
    return impl_->reload();
}

}  // namespace tamsolen::platform
