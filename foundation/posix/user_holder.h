#pragma once

// The Linux user environment behind platform::UserHolder. Private to foundation.

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/error.h"

namespace tamsolen::platform::posix {

// Serialises every preferences access and every construction in the process.
extern std::mutex mutex;

// Holds an exclusive advisory lock on a file for its lifetime; a missing file gives no lock.
class file_guard {
  public:
    explicit file_guard(const std::string& path);
    ~file_guard();
    file_guard(const file_guard&) = delete;
    file_guard& operator=(const file_guard&) = delete;

  private:
    int fd_;
};

// The whole preferences document at path: null when the file is missing or empty. Makes the
// storage folder dir (mode 0700) unless read_only.
nonstd::expected<nlohmann::json> read_pref(const std::string& path, const std::string& dir, bool read_only);

class UserHolder {
  public:
    UserHolder(const std::string& app_id, const std::string& old_app_id, bool read_only);
    // Destroyed only as the concrete class that made it.
    ~UserHolder() = default;
    UserHolder(const UserHolder&) = delete;
    UserHolder& operator=(const UserHolder&) = delete;

    virtual std::string get_host_uuid() const;
    virtual const std::string& get_app_id() const { return app_id_; }
    virtual const std::string& get_id() const { return user_id_; }
    virtual const std::string& get_name() const { return user_name_; }
    virtual const std::string& get_storage_dir() const { return storage_dir_; }
    virtual const std::string& get_preference_path() const { return preference_path_; }
    virtual nonstd::expected<nlohmann::json> get_defaults(const std::string& key) const;
    virtual Error set_defaults(const nlohmann::json& value, const std::string& key);
    virtual Error reload();

  private:
    void migrate(const std::string& base_dir, const std::string& old_app_id);

    std::string app_id_;
    std::string user_id_;
    std::string user_name_;
    std::string storage_dir_;
    std::string preference_path_;
    bool read_only_;

    // 36 characters of hyphenated UUID and a NUL, or 37 NULs when the host has no identifier.
    static std::string host_id_;
};

}  // namespace tamsolen::platform::posix

namespace tamsolen::platform::impl {

class UserHolder final : public posix::UserHolder {
  public:
    using posix::UserHolder::UserHolder;
};

}  // namespace tamsolen::platform::impl
