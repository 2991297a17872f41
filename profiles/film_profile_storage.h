#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "profiles/film_profile_info.h"
#include "profiles/sqlite.h"

namespace tamsolen::common::profile {

// A row of "profiles": one per revision of a profile; the whole record is MessagePack of its JSON.
struct ProfilesTable {
    std::int64_t index = 0;
    std::int64_t ordered_index = 0;
    std::int64_t updated_at = 0;
    std::string id;
    std::string caption;
    std::uint64_t hash = 0;
    std::uint16_t revision = 0;
    bool is_actual = true;
    sql::Blob data;
    std::int32_t db_version = 0;
    bool is_published = false;
    bool is_video_enabled = true;
    bool is_photo_enabled = true;
    std::int32_t color_type = 0;
    std::int32_t film_type = 0;
};

// The schema of the film and print databases.
sql::Schema profiles_schema();

// An open connection to the database. A writable store brings the schema up to date once per path
// and process when sync is asked for, keeping the rows; a read-only store opens the file read-only
// and never creates it.
sql::Database get_profiles_storage(const std::string& path, bool read_only, bool sync);

}  // namespace tamsolen::common::profile

namespace tamsolen::platform::film {

using tamsolen::common::profile::ProfileInfo;

// The offered list: actual, published (or test mode) rows at or above the minimum db_version, only
// video-enabled ones when video_only, ordered by identifier.
std::vector<common::profile::ProfilesTable> get_all(sql::Database& storage, int minimum, bool video_only);

// The user's film profiles (and, through print::ProfileStorage, print profiles) in one SQLite
// database: the offered list in order, lookups, and per effect instance the selected profile and
// profile key frames.
class ProfileStorage {
  public:
    explicit ProfileStorage(const std::string& storage_dir);
    ProfileStorage(const std::string& storage_dir, bool read_only);
    ProfileStorage(const std::string& storage_dir, const std::string& db_name, bool read_only);
    ProfileStorage(const ProfileStorage&) = delete;
    ProfileStorage& operator=(const ProfileStorage&) = delete;
    virtual ~ProfileStorage() = default;

    // The ids of the offered list, in list order; empty on any failure. The argument is not used.
    std::vector<std::string> get_ids(int min_db_version) const;
    nonstd::expected<ProfileInfo> get_by_id(const std::string& id, int min_db_version) const;
    nonstd::expected<ProfileInfo> get_by_hash(std::uint64_t hash, int min_db_version) const;
    // Position of the profile in the offered list; -1 when it has none.
    int get_index(const ProfileInfo& profile) const;
    nonstd::expected<ProfileInfo> get_by_index(int index, int min_db_version) const;
    std::int64_t get_last_update() const;

    // A newer revision replaces the older rows; an equal one is kept unless forced.
    Error add(const ProfileInfo& profile, bool force);

    Error set_for(int instance_id, const ProfileInfo& profile);
    nonstd::expected<ProfileInfo> get_for(int instance_id) const;
    Error delete_for(int instance_id);

    // Key times are host times in units of 1/10000, truncated. A time that has no key (negative,
    // not a number, or too far along) is refused with code 503.
    Error set_at(int instance_id, double time, const ProfileInfo& profile);
    nonstd::expected<ProfileInfo> get_at(int instance_id, double time) const;
    std::vector<double> get_keys(int instance_id) const;
    Error delete_keys(int instance_id);
    Error make_keys_updated(int instance_id);
    bool need_keys_update(int instance_id) const;

    // For callers that hold the store's lock.
    nonstd::expected<ProfileInfo> unsafe_get_by_hash(std::uint64_t hash, int min_db_version) const;
    nonstd::expected<ProfileInfo> unsafe_get_by_hash(sql::Database& storage, std::uint64_t hash,
                                                     int min_db_version) const;
    // Throws on database failures; the caller owns the transaction.
    Error unsafe_add(sql::Database& storage, const ProfileInfo& profile, bool force);

    bool is_read_only() const { return read_only_; }
    const std::string& get_db_path() const { return db_path_; }

  protected:
    sql::Database get_storage(bool sync) const;
    void check_profiles();

  private:
    void renumber(sql::Database& storage);

    bool read_only_;
    bool test_mode_;
    std::string storage_dir_;
    std::string db_name_;
    std::string db_path_;
    bool video_only_ = true;
    mutable std::shared_mutex mutex_;
};

}  // namespace tamsolen::platform::film

namespace tamsolen::platform::print {

class ProfileStorage : public film::ProfileStorage {
  public:
    ProfileStorage(const std::string& storage_dir, bool read_only);
};

}  // namespace tamsolen::platform::print
