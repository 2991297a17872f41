#include "profiles/camera_profile_storage.h"

#include <unistd.h>

#include <type_traits>

#include "foundation/access.h"
#include "foundation/log.h"
#include "foundation/times.h"
#include "profiles/profile_store_support.h"
#include "profiles/user_library.h"

namespace tamsolen::platform::camera {
namespace {

using nlohmann::json;
namespace records = tamsolen::camera;

constexpr const char* db_name = "camera_profile_1_3.db";
constexpr const char* not_found_message = "Camera profile has not been found...";
constexpr const char* format_not_found_message = "Canera profile has not been found...";
constexpr const char* storage_dir_missing = "storage container dir is not created";

template <class Record>
sql::Blob record_data(const Record& record) {
    json out;
    record.dump(out);
    return profile_store::to_msgpack(out);
}

template <class Record>
Record record_from(const sql::Blob& data) {
    return Record(profile_store::from_msgpack(data));
}

// Runs a query whose first column is a row's data and builds a record from each row.
template <class Record, class... Values>
std::vector<Record> select_records(sql::Database& db, std::string_view query, const Values&... values) {
    sql::Statement statement = db.prepare(query);
    statement.bind_all(values...);
    std::vector<Record> records;
    while (statement.step()) records.push_back(record_from<Record>(statement.column_blob(0)));
    return records;
}

// The name the store's failures are logged under.
constexpr const char* kStoreName = "camera::ProfileStorage";

sql::Column text_column(const char* name, bool primary_key = false) {
    return {name, sql::ColumnType::text, primary_key, false, std::nullopt};
}
sql::Column integer_column(const char* name, std::optional<std::string> default_value) {
    return {name, sql::ColumnType::integer, false, false, std::move(default_value)};
}
sql::Column data_column() {
    return {"data", sql::ColumnType::blob, false, false, std::nullopt};
}

// The publication rule: published rows, or every row in test mode (the test mode is a bound value).
constexpr const char* published = "(is_published = 1 OR ?)";

void bind_row(sql::Statement& insert, const VendorTable& row) {
    insert.bind_all(row.id, row.name, row.is_published, row.updated_at, row.data);
}

template <class Row>
void bind_row(sql::Statement& insert, const Row& row) {
    insert.bind_all(row.id, row.name, row.vendor_id, row.is_published, row.updated_at, row.data);
}

// table is one of the catalogue tables named in this file, never outside text.
template <class Row, class Record>
void insert_first_of_each_id(sql::Database& db, const std::string& table,
                             const std::vector<Record>& records) {
    const bool with_vendor = !std::is_same_v<Row, VendorTable>;
    sql::Statement exists = db.prepare("SELECT 1 FROM " + table + " WHERE id = ?");
    sql::Statement insert = db.prepare(
        "INSERT OR REPLACE INTO " + table +
        (with_vendor ? " (id, name, vendor_id, is_published, updated_at, data) VALUES (?, ?, ?, ?, ?, ?)"
                     : " (id, name, is_published, updated_at, data) VALUES (?, ?, ?, ?, ?)"));
    for (const auto& record : records) {
        const Row row(record);
        const bool known = exists.bind(1, row.id).step();
        exists.reset();
        if (known) continue;
        bind_row(insert, row);
        insert.run();
        insert.reset();
    }
}

}  // namespace

void VendorTable::set_vendor(const records::Vendor& vendor) {
    id = vendor.id;
    name = vendor.name;
    updated_at = time::now();
    data = record_data(vendor);
}
records::Vendor VendorTable::get_vendor() const {
    return record_from<records::Vendor>(data);
}

void ModelTable::set_model(const records::Model& model) {
    id = model.id;
    name = model.name;
    vendor_id = model.vendor_id;
    updated_at = time::now();
    data = record_data(model);
}
records::Model ModelTable::get_model() const {
    return record_from<records::Model>(data);
}

void FormatTable::set_format(const records::Format& format) {
    id = format.id;
    name = format.name;
    vendor_id = format.vendor_id;
    updated_at = time::now();
    data = record_data(format);
}
records::Format FormatTable::get_format() const {
    return record_from<records::Format>(data);
}

void ProfileTable::set_profile(const records::ProfileInfo& profile) {
    id = profile.id;
    hash = network::ProfileInfoProtocol::get_hash(profile.id);
    caption = profile.caption;
    vendor_id = profile.vendor_id;
    model_id = profile.model_id;
    format_id = profile.format_id;
    updated_at = profile.updated_at;
    revision = profile.revision;
    is_published = profile.is_published;
    is_video_enabled = profile.is_video_enabled;
    is_photo_enabled = profile.is_photo_enabled;
    db_version = userlib::version();
    data = record_data(profile);
}
records::ProfileInfo ProfileTable::get_profile() const {
    return record_from<records::ProfileInfo>(data);
}

sql::Schema profiles_schema() {
    const std::string now = std::to_string(time::now());
    auto catalogue_table = [&](const char* name, bool with_vendor) {
        sql::Table table{name, {text_column("id", true), text_column("name")}};
        if (with_vendor) table.columns.push_back(text_column("vendor_id"));
        table.columns.push_back(integer_column("is_published", "0"));
        table.columns.push_back(integer_column("updated_at", now));
        table.columns.push_back(data_column());
        return table;
    };
    sql::Table profiles{"profiles",
                        {text_column("id", true), integer_column("hash", "0"), text_column("caption"),
                         integer_column("is_published", "0"), integer_column("is_video_enabled", "0"),
                         integer_column("is_photo_enabled", "0"), integer_column("db_version", "0"),
                         integer_column("updated_at", now), text_column("vendor_id"), text_column("model_id"),
                         text_column("format_id"), integer_column("revision", std::nullopt), data_column()}};
    return {{catalogue_table("vendors", false), catalogue_table("models", true),
             catalogue_table("formats", true), std::move(profiles)},
            {{"idx_vendor_name", "vendors", {"name"}, false},
             {"idx_model_name", "models", {"name"}, false},
             {"idx_model_vendor_id", "models", {"vendor_id"}, false},
             {"idx_format_name", "formats", {"name"}, false},
             {"idx_format_vendor_id", "formats", {"vendor_id"}, false},
             {"idx_profile_id", "profiles", {"vendor_id", "model_id", "format_id"}, true},
             {"idx_profile_caption", "profiles", {"caption"}, false},
             {"idx_profiles_table_hash", "profiles", {"hash"}, false}}};
}

sql::Database get_profiles_storage(const std::string& path, bool read_only) {
    if (read_only) return sql::Database(path, sql::OpenMode::read_only);
    sql::Database db(path, sql::OpenMode::read_write_create);
    profile_store::synchronise_once(
        path, [&] { sql::synchronise_schema(db, profiles_schema()); },
        [](const char* what) {
            log::error(true, " **** camera::ProfileStorage sync schema error: %s", what);
        });
    return db;
}

ProfileStorage::ProfileStorage(const std::string& storage_dir, bool read_only)
    : read_only_(read_only),
      storage_dir_(storage_dir),
      db_path_(storage_dir + "/" + db_name),
      test_mode_(profile_store::test_mode()) {
    if (platform::access(storage_dir_, R_OK)) {
        log::error(true, " **** camera::ProfileStorage Error: %s %s %s:%i", storage_dir_missing,
                   storage_dir_.c_str(), __FILE__, __LINE__);
    }
    if (!read_only_) fill_missing_hashes();
}

sql::Database ProfileStorage::get_storage() const {
    return get_profiles_storage(db_path_, read_only_);
}

// Rows written before the hash column was filled get their hash, so that lookups by id find them.
void ProfileStorage::fill_missing_hashes() {
    try {
        sql::Database db = get_storage();
        sql::Statement select =
            db.prepare("SELECT id FROM profiles WHERE hash = 0 AND db_version <= ? ORDER BY caption ASC");
        select.bind(1, userlib::version());
        std::vector<std::string> ids;
        while (select.step()) ids.push_back(select.column_text(0));
        if (ids.empty()) return;

        sql::Transaction transaction(db);
        sql::Statement update = db.prepare("UPDATE profiles SET hash = ? WHERE id = ?");
        for (const auto& id : ids) {
            update.bind_all(network::ProfileInfoProtocol::get_hash(id), id).run();
            update.reset();
        }
        transaction.commit();
    } catch (const std::exception& e) {
        log::error(true, " **** camera::ProfileStorage Error: %s %s:%i", e.what(), __FILE__, __LINE__);
    }
}

std::vector<records::Vendor> ProfileStorage::get_vendors() const {
    return profile_store::guarded_call(
        mutex_, kStoreName,
        [&] {
            sql::Database db = get_storage();
            return select_records<records::Vendor>(
                db, std::string("SELECT data FROM vendors WHERE ") + published + " ORDER BY name ASC",
                test_mode_);
        },
        std::vector<records::Vendor>{});
}

std::vector<records::Model> ProfileStorage::get_models(const std::string& vendor_id) const {
    return profile_store::guarded_call(
        mutex_, kStoreName,
        [&] {
            sql::Database db = get_storage();
            return select_records<records::Model>(db,
                                                  std::string("SELECT data FROM models WHERE ") + published +
                                                      " AND vendor_id = ? ORDER BY name ASC",
                                                  test_mode_, vendor_id);
        },
        std::vector<records::Model>{});
}

std::vector<std::string> ProfileStorage::get_ids() const {
    return profile_store::guarded_call(
        mutex_, kStoreName,
        [&] {
            sql::Database db = get_storage();
            std::vector<std::string> ids;
            for (const auto& profile : select_records<records::ProfileInfo>(
                     db,
                     std::string("SELECT data FROM profiles WHERE ") + published +
                         " AND is_video_enabled = 1 ORDER BY caption ASC",
                     test_mode_)) {
                ids.push_back(profile.id);
            }
            return ids;
        },
        std::vector<std::string>{});
}

std::vector<records::ProfileInfo> ProfileStorage::get_list(const std::string& vendor_id,
                                                           const std::string& model_id,
                                                           int min_db_version) const {
    return profile_store::guarded_call(
        mutex_, kStoreName,
        [&] {
            sql::Database db = get_storage();
            return select_records<records::ProfileInfo>(
                db,
                std::string("SELECT data FROM profiles WHERE ") + published +
                    " AND vendor_id = ? AND model_id = ? AND is_video_enabled = 1 AND db_version >= ?"
                    " ORDER BY caption ASC",
                test_mode_, vendor_id, model_id, min_db_version);
        },
        std::vector<records::ProfileInfo>{});
}

nonstd::expected<records::ProfileInfo> ProfileStorage::get_by_hash(std::uint64_t hash,
                                                                   int min_db_version) const {
    return profile_store::guarded_call(mutex_, {}, [&]() -> nonstd::expected<records::ProfileInfo> {
        sql::Database db = get_storage();
        auto found = select_records<records::ProfileInfo>(
            db,
            std::string("SELECT data FROM profiles WHERE hash = ? AND ") + published + " AND db_version >= ?",
            hash, test_mode_, min_db_version);
        if (found.empty()) return nonstd::make_unexpected(Error(CommonError::not_found, not_found_message));
        return std::move(found.front());
    });
}

nonstd::expected<records::ProfileInfo> ProfileStorage::get_by_id(const std::string& id,
                                                                 int min_db_version) const {
    return get_by_hash(network::ProfileInfoProtocol::get_hash(id), min_db_version);
}

nonstd::expected<records::ProfileInfo> ProfileStorage::get_by_format_id(const std::string& format_id,
                                                                        int min_db_version) const {
    return profile_store::guarded_call(mutex_, {}, [&]() -> nonstd::expected<records::ProfileInfo> {
        sql::Database db = get_storage();
        auto found = select_records<records::ProfileInfo>(
            db,
            std::string("SELECT data FROM profiles WHERE format_id = ? AND ") + published +
                " AND db_version >= ?",
            format_id, test_mode_, min_db_version);
        if (found.empty())
            return nonstd::make_unexpected(Error(CommonError::not_found, format_not_found_message));
        return std::move(found.front());
    });
}

Error ProfileStorage::add(const records::ProfileInfo& profile, bool /*flag*/) {
    if (read_only_) return Error(CommonError::not_valid, profile_store::read_only_message);
    return profile_store::guarded_call(mutex_, {}, [&]() -> Error {
        sql::Database db = get_storage();
        sql::Transaction transaction(db);
        const ProfileTable row(profile);
        db.prepare(
              "INSERT OR REPLACE INTO profiles (id, hash, caption, is_published, is_video_enabled, "
              "is_photo_enabled,"
              " db_version, updated_at, vendor_id, model_id, format_id, revision, data)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(row.id, row.hash, row.caption, row.is_published, row.is_video_enabled,
                      row.is_photo_enabled, row.db_version, row.updated_at, row.vendor_id, row.model_id,
                      row.format_id, row.revision, row.data)
            .run();
        update_is_published_vendors(db, false, profile.vendor_id);
        update_is_published_vendors(db, true, profile.vendor_id);
        update_is_published_models(db, false, profile.model_id);
        update_is_published_models(db, true, profile.model_id);
        transaction.commit();
        return Error::ok();
    });
}

bool ProfileStorage::update_is_published_vendors(sql::Database& storage, bool value,
                                                 const std::string& vendor_id) {
    if (read_only_) return false;
    try {
        sql::Statement select = storage.prepare(
            vendor_id.empty() ? "SELECT DISTINCT vendor_id FROM profiles WHERE (is_published = ? OR ?)"
                                " AND is_video_enabled = 1"
                              : "SELECT DISTINCT vendor_id FROM profiles WHERE (is_published = ? OR ?)"
                                " AND is_video_enabled = 1 AND vendor_id = ?");
        select.bind_all(value, test_mode_);
        if (!vendor_id.empty()) select.bind(3, vendor_id);
        std::vector<std::string> ids;
        while (select.step()) ids.push_back(select.column_text(0));

        sql::Statement vendors = storage.prepare("UPDATE vendors SET is_published = ? WHERE id = ?");
        sql::Statement formats = storage.prepare("UPDATE formats SET is_published = ? WHERE vendor_id = ?");
        for (const auto& id : ids) {
            vendors.bind_all(value, id).run();
            vendors.reset();
            formats.bind_all(value, id).run();
            formats.reset();
        }
        return ids.empty();
    } catch (const std::exception& e) {
        log::error(true, " **** camera::ProfileStorage Error: %s %s:%i", e.what(), __FILE__, __LINE__);
        return false;
    }
}

bool ProfileStorage::update_is_published_models(sql::Database& storage, bool value,
                                                const std::string& model_id) {
    if (read_only_) return false;
    try {
        sql::Statement select = storage.prepare(
            model_id.empty()
                ? "SELECT DISTINCT model_id FROM profiles WHERE (is_published = ? OR ?)"
                : "SELECT DISTINCT model_id FROM profiles WHERE (is_published = ? OR ?) AND model_id = ?");
        select.bind_all(value, test_mode_);
        if (!model_id.empty()) select.bind(3, model_id);
        std::vector<std::string> ids;
        while (select.step()) ids.push_back(select.column_text(0));

        sql::Statement models = storage.prepare("UPDATE models SET is_published = ? WHERE id = ?");
        for (const auto& id : ids) {
            models.bind_all(value, id).run();
            models.reset();
        }
        return ids.empty();
    } catch (const std::exception& e) {
        log::error(true, " **** camera::ProfileStorage Error: %s %s:%i", e.what(), __FILE__, __LINE__);
        return false;
    }
}

Error ProfileStorage::update_references(const records::References& references) {
    if (read_only_) return Error(CommonError::not_valid, profile_store::read_only_message);
    return profile_store::guarded_call(mutex_, {}, [&]() -> Error {
        sql::Database db = get_storage();
        sql::Transaction transaction(db);
        db.execute("DELETE FROM vendors");
        db.execute("DELETE FROM models");
        db.execute("DELETE FROM formats");

        // Of rows with one id the first wins; every row enters unpublished.
        insert_first_of_each_id<VendorTable>(db, "vendors", references.vendors);
        insert_first_of_each_id<ModelTable>(db, "models", references.models);
        insert_first_of_each_id<FormatTable>(db, "formats", references.formats);

        // A published profile whose format is gone is withdrawn; a format of a profile that is not for
        // video is withdrawn from a video-only catalogue.
        struct ProfileRow {
            std::string format_id;
            bool is_published;
            bool is_video_enabled;
        };
        std::vector<ProfileRow> profiles;
        sql::Statement rows = db.prepare("SELECT format_id, is_published, is_video_enabled FROM profiles");
        while (rows.step())
            profiles.push_back({rows.column_text(0), rows.column_bool(1), rows.column_bool(2)});
        for (const auto& profile : profiles) {
            sql::Statement format = db.prepare("SELECT 1 FROM formats WHERE id = ?");
            const bool has_format = format.bind(1, profile.format_id).step();
            if (!has_format && profile.is_published) {
                db.prepare("UPDATE profiles SET is_published = 0 WHERE format_id = ?")
                    .bind(1, profile.format_id)
                    .run();
            } else if (video_only_ && !profile.is_video_enabled) {
                db.prepare("UPDATE formats SET is_published = 0 WHERE id = ?")
                    .bind(1, profile.format_id)
                    .run();
            }
        }

        update_is_published_vendors(db, true, std::string());
        update_is_published_models(db, true, std::string());
        transaction.commit();
        return Error::ok();
    });
}

}  // namespace tamsolen::platform::camera
