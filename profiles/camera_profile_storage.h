#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "profiles/camera_profile_info.h"
#include "profiles/sqlite.h"

namespace tamsolen::platform::camera {

// Rows of the camera database. Each keeps a few searchable columns and the whole record as
// MessagePack of its JSON; queries always rebuild the record from that data.
struct VendorTable {
    VendorTable() = default;
    explicit VendorTable(const tamsolen::camera::Vendor& vendor) { set_vendor(vendor); }
    void set_vendor(const tamsolen::camera::Vendor& vendor);
    tamsolen::camera::Vendor get_vendor() const;

    std::string id;
    std::string name;
    bool is_published = false;
    std::int64_t updated_at = -1;
    sql::Blob data;
};

struct ModelTable {
    ModelTable() = default;
    explicit ModelTable(const tamsolen::camera::Model& model) { set_model(model); }
    void set_model(const tamsolen::camera::Model& model);
    tamsolen::camera::Model get_model() const;

    std::string id;
    std::string name;
    std::string vendor_id;
    bool is_published = false;
    std::int64_t updated_at = -1;
    sql::Blob data;
};

struct FormatTable {
    FormatTable() = default;
    explicit FormatTable(const tamsolen::camera::Format& format) { set_format(format); }
    void set_format(const tamsolen::camera::Format& format);
    tamsolen::camera::Format get_format() const;

    std::string id;
    std::string name;
    std::string vendor_id;
    bool is_published = false;
    std::int64_t updated_at = -1;
    sql::Blob data;
};

struct ProfileTable {
    ProfileTable() = default;
    explicit ProfileTable(const tamsolen::camera::ProfileInfo& profile) { set_profile(profile); }
    void set_profile(const tamsolen::camera::ProfileInfo& profile);
    tamsolen::camera::ProfileInfo get_profile() const;

    std::string id;
    std::uint64_t hash = 0;
    std::string caption;
    bool is_published = false;
    bool is_video_enabled = false;
    bool is_photo_enabled = false;
    std::int32_t db_version = 0;
    std::int64_t updated_at = 0;
    std::string vendor_id;
    std::string model_id;
    std::string format_id;
    std::int32_t revision = 0;
    sql::Blob data;
};

// The schema of "camera_profile_1_3.db".
sql::Schema profiles_schema();

// An open connection to the database. A writable store brings the schema up to date once per path
// and process, keeping the rows; a read-only store opens the file read-only and never creates it.
sql::Database get_profiles_storage(const std::string& path, bool read_only);

// The catalogue of camera input profiles: vendors, models, formats and profiles, in one SQLite
// database in the user's storage folder.
class ProfileStorage {
  public:
    ProfileStorage(const std::string& storage_dir, bool read_only);
    ProfileStorage(const ProfileStorage&) = delete;
    ProfileStorage& operator=(const ProfileStorage&) = delete;

    sql::Database get_storage() const;

    // Lists are empty when there is nothing or on any failure. Unpublished rows count only in test
    // mode (the environment variable TAMSOLEN_TEST_MODE_PROFILES exists).
    std::vector<tamsolen::camera::Vendor> get_vendors() const;
    std::vector<tamsolen::camera::Model> get_models(const std::string& vendor_id) const;
    std::vector<std::string> get_ids() const;
    std::vector<tamsolen::camera::ProfileInfo> get_list(const std::string& vendor_id,
                                                        const std::string& model_id,
                                                        int min_db_version) const;

    nonstd::expected<tamsolen::camera::ProfileInfo> get_by_hash(std::uint64_t hash, int min_db_version) const;
    nonstd::expected<tamsolen::camera::ProfileInfo> get_by_id(const std::string& id,
                                                              int min_db_version) const;
    nonstd::expected<tamsolen::camera::ProfileInfo> get_by_format_id(const std::string& format_id,
                                                                     int min_db_version) const;

    // Writes run in one transaction each: a failure leaves the database as it was.
    Error add(const tamsolen::camera::ProfileInfo& profile, bool flag);
    Error update_references(const tamsolen::camera::References& references);

    // Publication maintenance inside the caller's transaction; true when no id matched.
    bool update_is_published_vendors(sql::Database& storage, bool value, const std::string& vendor_id);
    bool update_is_published_models(sql::Database& storage, bool value, const std::string& model_id);

    bool is_read_only() const { return read_only_; }
    const std::string& get_db_path() const { return db_path_; }

  private:
    void fill_missing_hashes();

    bool read_only_;
    std::string storage_dir_;
    std::string db_path_;
    bool video_only_ = true;
    mutable std::mutex mutex_;
    bool test_mode_;
};

}  // namespace tamsolen::platform::camera
