/*
 * Keeps film and print profiles in an SQLite file, along with the profile selected for an effect
 * instance and those set at key times. Public calls open their own connection and work under the
 * store's mutex, except the unsafe_ ones, whose caller must already hold it. Selections and key
 * times store only a profile hash, so reading one ends in a second lookup in the profiles table.
 * Constructing a writable store synchronises the schema, rechecks the profiles' files and
 * renumbers the offered list; a read-only store skips this and refuses writes.
 */
#include "profiles/film_profile_storage.h"

#include <unistd.h>

#include <mutex>
#include <optional>

#include "foundation/access.h"
#include "foundation/log.h"
#include "foundation/times.h"
#include "profiles/mlut_xmp.h"
#include "profiles/profile_store_support.h"
#include "profiles/user_library.h"

namespace tamsolen::common::profile {
namespace {

// The UPDATE statements address single rows by this column, while the INSERT statements leave it
// out, so the database has to fill it in.
sql::Column key_column() {
    return {"index", sql::ColumnType::integer, true, true, std::nullopt};
}
sql::Column column(const char* name, sql::ColumnType type,
                   std::optional<std::string> default_value = std::nullopt) {
    return {name, type, false, false, std::move(default_value)};
}

}  // namespace

// The tables are linked by hash alone. A row in instance or time_keys can therefore name a profile
// that is not stored, and the lookup behind it then ends in not_found. unsafe_add names every
// profiles column except "index", so the defaults matter only to rows that were not written by it.
sql::Schema profiles_schema() {
    using sql::ColumnType;
    sql::Table profiles{
        "profiles",
        {key_column(), column("ordered_index", ColumnType::integer),
         column("updated_at", ColumnType::integer), column("id", ColumnType::text),
         column("caption", ColumnType::text), column("hash", ColumnType::integer),
         column("revision", ColumnType::integer), column("is_actual", ColumnType::integer, "1"),
         column("data", ColumnType::blob), column("db_version", ColumnType::integer, "0"),
         column("is_published", ColumnType::integer, "0"),
         column("is_video_enabled", ColumnType::integer, "1"),
         column("is_photo_enabled", ColumnType::integer, "1"), column("color_type", ColumnType::integer, "0"),
         column("film_type", ColumnType::integer, "0")}};
    // The time column holds the scaled whole number from key_time, not the host's floating-point
    // time, so a key can be matched with a plain equality test.
    sql::Table time_keys{
        "time_keys",
        {key_column(), column("instance_id", ColumnType::integer), column("updated_at", ColumnType::integer),
         column("hash", ColumnType::integer), column("time", ColumnType::integer)}};
    sql::Table instance{"instance",
                        {key_column(), column("instance_id", ColumnType::integer),
                         column("updated_at", ColumnType::integer), column("hash", ColumnType::integer)}};
    return {{std::move(profiles), std::move(time_keys), std::move(instance)},
            {{"idx_profiles_table_id", "profiles", {"id", "revision"}, true},
             {"idx_profiles_table_ordered_index", "profiles", {"ordered_index"}, false},
             {"idx_profiles_table_hash", "profiles", {"hash"}, false},
             {"idx_profiles_table_db_version", "profiles", {"db_version"}, false},
             {"idx_profiles_actual", "profiles", {"hash", "is_actual", "db_version"}, false},
             {"idx_time_keys_time", "time_keys", {"instance_id", "time"}, false},
             {"idx_instance", "instance", {"index"}, false},
             {"idx_instance_hash", "instance", {"hash"}, false}}};
}

sql::Database get_profiles_storage(const std::string& path, bool read_only, bool sync) {
    // Leaves before the schema step, which has to write and could not work on this connection.
    if (read_only) return sql::Database(path, sql::OpenMode::read_only);
    sql::Database db(path, sql::OpenMode::read_write_create);
    if (sync) {
        // The callback uses the connection just opened, the same one that is returned to the
        // caller.
        profile_store::synchronise_once(
            path,
            [&] {
                log::print(" **** ProfileStorage sync schema: %s", path.c_str());
                sql::synchronise_schema(db, profiles_schema());
            },
            [](const char* what) { log::error(true, " **** ProfileStorage sync schema error: %s", what); });
    }
    return db;
}

}  // namespace tamsolen::common::profile

namespace tamsolen::platform::film {
namespace {

// The name the store's failures are logged under.
std::string store_name(const std::string& db_name) {
    return "ProfileStorage[" + db_name + "]";
}

using common::profile::ProfilesTable;

constexpr const char* film_db_name = "film_profiles_1_3.db";
constexpr const char* print_db_name = "print_profiles_1_3.db";
constexpr const char* not_found_message = "Film profile has not been found...";
constexpr const char* key_not_found_message = "Profile has not been found...";
constexpr const char* storage_dir_missing = "storage container dir is not created";
// Stored units per unit of host time: 0.5 is kept as 5000, and get_keys divides by the same
// factor. Changing it would alter the meaning of keys already in a database.
constexpr double key_time_scale = 10000.0;
constexpr const char* bad_key_time_message = "Key time %g is not a time of the time line";

// read_row picks the values out by position, so this order and its column numbers have to change
// together. The quotes around "index" are needed because INDEX is an SQL keyword.
constexpr const char* profile_columns =
    "\"index\", ordered_index, updated_at, id, caption, hash, revision, is_actual, data, db_version,"
    " is_published, is_video_enabled, is_photo_enabled, color_type, film_type";

ProfilesTable read_row(const sql::Statement& statement) {
    ProfilesTable row;
    row.index = statement.column_int64(0);
    row.ordered_index = statement.column_int64(1);
    row.updated_at = statement.column_int64(2);
    row.id = statement.column_text(3);
    row.caption = statement.column_text(4);
    row.hash = statement.column_uint64(5);
    row.revision = static_cast<std::uint16_t>(statement.column_int64(6));
    row.is_actual = statement.column_bool(7);
    row.data = statement.column_blob(8);
    row.db_version = static_cast<std::int32_t>(statement.column_int64(9));
    row.is_published = statement.column_bool(10);
    row.is_video_enabled = statement.column_bool(11);
    row.is_photo_enabled = statement.column_bool(12);
    row.color_type = static_cast<std::int32_t>(statement.column_int64(13));
    row.film_type = static_cast<std::int32_t>(statement.column_int64(14));
    return row;
}

// The where text is appended to the statement as it is, and the values fill its question marks
// from left to right. The rows are collected before returning, so callers can go on to change the
// table through the same connection without a read still in progress.
template <class... Values>
std::vector<ProfilesTable> select_rows(sql::Database& db, const std::string& where, const Values&... values) {
    sql::Statement statement =
        db.prepare(std::string("SELECT ") + profile_columns + " FROM profiles " + where);
    statement.bind_all(values...);
    std::vector<ProfilesTable> rows;
    while (statement.step()) rows.push_back(read_row(statement));
    return rows;
}

// Only the data blob feeds the record. The other columns serve filtering and sorting, so updating
// one of them, as check_profiles does with is_actual, does not change the ProfileInfo that a
// reader gets.
ProfileInfo record_of(const ProfilesTable& row) {
    return ProfileInfo(profile_store::from_msgpack(row.data));
}

// The stored key of a host time, truncated; a negative time, NaN, or one past the largest key has none.
std::optional<std::uint64_t> key_time(double time) {
    constexpr double keys_end = 18446744073709551616.0;  // 2^64
    const double scaled = time * key_time_scale;
    // The test is written in the negative so that NaN, which fails both comparisons, is refused as
    // well. The upper bound is strict because converting a double of 2^64 or more to uint64_t is
    // undefined.
    if (!(scaled >= 0.0 && scaled < keys_end)) return std::nullopt;
    return static_cast<std::uint64_t>(scaled);
}

Error key_time_error(double time) {
    return Error(CommonError::size_mismatch, error_string(bad_key_time_message, time));
}

Error read_only_error() {
    return Error(CommonError::not_valid, profile_store::read_only_message);
}

}  // namespace

// The first question mark takes the minimum and the second takes the test mode, which lets
// unpublished rows through when it is true. Sorting by id matters beyond display: renumber turns
// this order into the stored positions.
std::vector<ProfilesTable> get_all(sql::Database& storage, int minimum, bool video_only) {
    return select_rows(storage,
                       video_only ? "WHERE is_actual = 1 AND db_version >= ? AND is_video_enabled = 1"
                                    " AND (is_published = 1 OR ?) ORDER BY id ASC"
                                  : "WHERE is_actual = 1 AND db_version >= ? AND (is_published = 1 OR ?)"
                                    " ORDER BY id ASC",
                       minimum, profile_store::test_mode());
}

// Without the flag a store is read-only, so writers have to use one of the other constructors.
ProfileStorage::ProfileStorage(const std::string& storage_dir)
    : ProfileStorage(storage_dir, film_db_name, true) {}

ProfileStorage::ProfileStorage(const std::string& storage_dir, bool read_only)
    : ProfileStorage(storage_dir, film_db_name, read_only) {}

// Standard exceptions from the body are logged and not passed on, so a constructed object does not
// prove that the database can be used. Later calls report that themselves. An unreadable folder is
// only logged too, and the work carries on.
ProfileStorage::ProfileStorage(const std::string& storage_dir, const std::string& db_name, bool read_only)
    : read_only_(read_only),
      test_mode_(profile_store::test_mode()),
      storage_dir_(storage_dir),
      db_name_(db_name),
      db_path_(storage_dir + "/" + db_name) {
    try {
        if (platform::access(storage_dir_, R_OK)) {
            log::error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", db_name_.c_str(),
                       storage_dir_missing, storage_dir_.c_str(), __FILE__, __LINE__);
        }
        // The check changes rows and the schema, so it is left to writable stores. It calls
        // unsafe_ methods, hence the lock taken first.
        if (!read_only_) {
            std::unique_lock lock(mutex_);
            check_profiles();
        }
    } catch (const std::exception& e) {
        log::error(true, " **** ProfileStorage[%s] Error: %s %s:%i", db_name_.c_str(), e.what(), __FILE__,
                   __LINE__);
    }
}

// A new connection for each call. Only check_profiles asks for the schema step here; the other
// methods rely on it having run in the constructor.
sql::Database ProfileStorage::get_storage(bool sync) const {
    return common::profile::get_profiles_storage(db_path_, read_only_, sync);
}

// Uses the same filter and order as renumber, so the place of an id in the result matches the
// ordered_index that the last renumbering gave it, provided the test mode is the same.
std::vector<std::string> ProfileStorage::get_ids(int) const {
    return profile_store::guarded_call(
        mutex_, store_name(db_name_),
        [&] {
            sql::Database db = get_storage(false);
            std::vector<std::string> ids;
            for (const auto& row : get_all(db, -1, video_only_)) ids.push_back(row.id);
            return ids;
        },
        std::vector<std::string>{});
}

// The id column is not searched. The lookup works because the hash computed from the id is
// expected to equal the one that profile.get_hash() gave when the row was stored.
nonstd::expected<ProfileInfo> ProfileStorage::get_by_id(const std::string& id, int min_db_version) const {
    return get_by_hash(network::ProfileInfoProtocol::get_hash(id), min_db_version);
}

nonstd::expected<ProfileInfo> ProfileStorage::get_by_hash(std::uint64_t hash, int min_db_version) const {
    std::unique_lock lock(mutex_);
    return unsafe_get_by_hash(hash, min_db_version);
}

// Opens a connection of its own, which cannot see what another connection has not yet committed.
// Inside a transaction, use the overload that takes the database.
nonstd::expected<ProfileInfo> ProfileStorage::unsafe_get_by_hash(std::uint64_t hash,
                                                                 int min_db_version) const {
    try {
        sql::Database db = get_storage(false);
        return unsafe_get_by_hash(db, hash, min_db_version);
    } catch (...) {
        return nonstd::make_unexpected(current_exception_error());
    }
}

nonstd::expected<ProfileInfo> ProfileStorage::unsafe_get_by_hash(sql::Database& storage, std::uint64_t hash,
                                                                 int min_db_version) const {
    try {
        // With several revisions stored, the highest one wins: for revisions 3 and 5, the front
        // row is 5.
        const auto rows = select_rows(
            storage, "WHERE hash = ? AND is_actual = 1 AND db_version >= ? ORDER BY revision DESC", hash,
            min_db_version);
        // This also covers a profile that is stored but is no longer actual or lies below
        // min_db_version; the caller cannot tell these cases apart.
        if (rows.empty()) return nonstd::make_unexpected(Error(CommonError::not_found, not_found_message));
        // Decoding happens inside the try, so an exception from a blob that cannot be read becomes
        // an error value too.
        return record_of(rows.front());
    } catch (...) {
        return nonstd::make_unexpected(current_exception_error());
    }
}

// Reads the stored ordered_index and does not count rows. The result is -1 both when no actual row
// has the hash and when the call fails.
int ProfileStorage::get_index(const ProfileInfo& profile) const {
    return profile_store::guarded_call(
        mutex_, {},
        [&]() -> int {
            sql::Database db = get_storage(false);
            const auto rows = select_rows(db, "WHERE hash = ? AND is_actual = 1", profile.get_hash());
            return rows.empty() ? -1 : static_cast<int>(rows.front().ordered_index);
        },
        -1);
}

// Positions were given out with a minimum of -1, so a stricter min_db_version does not close the
// gaps: an older row left out by it does not move the later ones up.
nonstd::expected<ProfileInfo> ProfileStorage::get_by_index(int index, int min_db_version) const {
    return profile_store::guarded_call(mutex_, {}, [&]() -> nonstd::expected<ProfileInfo> {
        sql::Database db = get_storage(false);
        const auto rows = select_rows(db, "WHERE ordered_index = ? AND is_actual = 1 AND db_version >= ?",
                                      index, min_db_version);
        if (rows.empty()) return nonstd::make_unexpected(Error(CommonError::not_found, not_found_message));
        return record_of(rows.front());
    });
}

std::int64_t ProfileStorage::get_last_update() const {
    // Without a profile, or when the store cannot be read, the profiles are as new as now.
    const std::optional<std::int64_t> newest = profile_store::guarded_call(
        mutex_, {},
        [&]() -> std::optional<std::int64_t> {
            sql::Database db = get_storage(false);
            // No filter is applied, so rows that are not actual or not offered count as well.
            sql::Statement rows =
                db.prepare("SELECT updated_at FROM profiles ORDER BY updated_at DESC LIMIT 1");
            if (!rows.step()) return std::nullopt;
            return rows.column_int64(0);
        },
        std::nullopt);
    return newest ? *newest : time::now();
}

Error ProfileStorage::add(const ProfileInfo& profile, bool force) {
    if (read_only_) return read_only_error();
    return profile_store::guarded_call(mutex_, {}, [&]() -> Error {
        sql::Database db = get_storage(false);
        // Deleting the old rows, inserting the new one and renumbering form one unit, so other
        // connections do not see a list with the profile missing or with positions half assigned.
        sql::Transaction transaction(db);
        const Error result = unsafe_add(db, profile, force);
        transaction.commit();
        return result;
    });
}

// Repeats the read-only check because it can be called directly, without add. It opens no
// transaction, since check_profiles calls it in the middle of its own.
Error ProfileStorage::unsafe_add(sql::Database& storage, const ProfileInfo& profile, bool force) {
    if (read_only_) return read_only_error();
    const std::uint64_t hash = profile.get_hash();
    const auto current =
        select_rows(storage, "WHERE hash = ? AND is_actual = 1 ORDER BY revision DESC", hash);
    // Nothing is written only if the revision is not newer, the row was stored at the current
    // library version or later, and the published flag is the same. With revision 4 stored, adding
    // 4 again changes nothing, but adding 5, or 4 with the flag flipped, writes. Rows that are not
    // actual are not looked at, so adding such a profile again brings it back.
    if (!force && !current.empty() && current.front().revision >= profile.revision &&
        current.front().db_version >= userlib::version() &&
        current.front().is_published == profile.is_published) {
        log::print(" **** ProfileStorage[%s] profile %s is actual", db_name_.c_str(), profile.id.c_str());
        return Error::ok();
    }

    nlohmann::json json;
    profile.dump(json);
    const sql::Blob data = profile_store::to_msgpack(json);
    const auto revision = static_cast<std::uint16_t>(profile.revision);
    // Removes the equal revision too, leaving one row per id and revision, and takes rows that are
    // not actual along. With 2 and 3 stored, adding 3 deletes both. With 5 stored, a forced 3
    // leaves 5 in place, and an actual 5 is still the one that lookups by hash return.
    storage.prepare("DELETE FROM profiles WHERE id = ? AND revision <= ?")
        .bind_all(profile.id, int{revision})
        .run();
    // The 0 for ordered_index is a placeholder until renumber runs below; the 1 marks the row as
    // actual.
    storage
        .prepare(
            "INSERT INTO profiles (ordered_index, updated_at, id, caption, hash, revision, is_actual, data,"
            " db_version, is_published, is_video_enabled, is_photo_enabled, color_type, film_type)"
            " VALUES (0, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(time::now(), profile.id, profile.caption, hash, int{revision}, data, userlib::version(),
                  profile.is_published, profile.is_video_enabled, profile.is_photo_enabled,
                  static_cast<int>(profile.color_type), static_cast<int>(profile.film_type))
        .run();
    // A new id can land in the middle of the list: with "a" and "c" at 0 and 1, an offered "b"
    // takes 1 and moves "c" to 2.
    renumber(storage);
    log::print(" **** ProfileStorage[%s] profile %s is updated", db_name_.c_str(), profile.id.c_str());
    return Error::ok();
}

// Gives the offered rows the positions 0, 1, 2 and so on in id order. The caller must hold a
// transaction, or readers could see two rows sharing a position halfway through.
void ProfileStorage::renumber(sql::Database& storage) {
    sql::Statement update = storage.prepare("UPDATE profiles SET ordered_index = ? WHERE \"index\" = ?");
    std::int64_t position = 0;
    for (const auto& row : get_all(storage, -1, video_only_)) {
        update.bind_all(position++, row.index).run();
        // SQLite refuses new values on a statement that has been run and not reset.
        update.reset();
    }
}

// Brings a writable store into line with the folder: marks which rows are actual, completes older
// records and then renumbers. It takes no lock itself, so the caller has to hold the mutex.
void ProfileStorage::check_profiles() {
    sql::Database db = get_storage(true);
    try {
        const auto rows = select_rows(db, "ORDER BY id ASC");
        // An empty store has nothing to mark or number, so this leaves the whole method and not
        // just the block.
        if (rows.empty()) return;
        sql::Transaction transaction(db);
        sql::Statement mark = db.prepare("UPDATE profiles SET is_actual = ? WHERE \"index\" = ?");
        for (const auto& row : rows) {
            // Looks up by hash and not by row, so each revision is judged by the newest actual
            // one. Using the same connection makes changes from earlier rounds of this loop
            // visible.
            auto record = unsafe_get_by_hash(db, row.hash, -1);
            // access returns 0 on success, hence the negation. The folder and local_path are
            // joined without a separator, so local_path has to bring its own slash. An empty
            // local_path tests the folder itself.
            const bool actual = record && !platform::access(storage_dir_ + record->local_path, R_OK);
            mark.bind_all(actual, row.index).run();
            mark.reset();
            // A negative expand_mode stands for a missing value. Records without a file of their
            // own are skipped, as there is nothing to read the value from.
            if (record && actual && !record->local_path.empty() && record->expand_mode < 0) {
                // Older records lack the expand attributes; their LUT file has them.
                if (const auto lut = MLutXmp::Open(storage_dir_ + record->local_path)) {
                    // The revision is unchanged here, so the call below has to be forced;
                    // otherwise unsafe_add could treat the row as current and drop the new values.
                    record->expand_mode = static_cast<std::int32_t>(lut->get_expand_mode());
                    record->expand_impact = lut->get_expand_impact();
                    (void)unsafe_add(db, *record, true);
                }
            }
        }
        transaction.commit();
    } catch (const std::exception& e) {
        log::error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", db_name_.c_str(), e.what(), "",
                   __FILE__, __LINE__);
    }
    // Separate from the first block, so the list is renumbered even if marking the rows ended in
    // an exception.
    try {
        sql::Transaction transaction(db);
        renumber(db);
        transaction.commit();
    } catch (const std::exception& e) {
        log::error(true, " **** ProfileStorage[%s] Error: %s", db_name_.c_str(), e.what());
    }
}

// Only the hash is saved, not the record or its revision, so an instance follows later revisions
// of its profile. The profile is not checked to be in the store.
Error ProfileStorage::set_for(int instance_id, const ProfileInfo& profile) {
    if (read_only_) return read_only_error();
    return profile_store::guarded_call(mutex_, {}, [&]() -> Error {
        sql::Database db = get_storage(false);
        sql::Transaction transaction(db);
        // Deleting first keeps one row per instance, which get_for depends on because it reads
        // just the first. The transaction keeps the old choice from being lost if the insert
        // fails.
        db.prepare("DELETE FROM instance WHERE instance_id = ?").bind(1, instance_id).run();
        db.prepare("INSERT INTO instance (instance_id, updated_at, hash) VALUES (?, ?, ?)")
            .bind_all(instance_id, time::now(), profile.get_hash())
            .run();
        transaction.commit();
        return Error::ok();
    });
}

// Reads the hash first and then the newest actual record for it. An instance without a choice and
// a choice whose profile is gone give the same not_found message.
nonstd::expected<ProfileInfo> ProfileStorage::get_for(int instance_id) const {
    return profile_store::guarded_call(mutex_, {}, [&]() -> nonstd::expected<ProfileInfo> {
        sql::Database db = get_storage(false);
        sql::Statement rows = db.prepare("SELECT hash FROM instance WHERE instance_id = ?");
        if (!rows.bind(1, instance_id).step()) {
            return nonstd::make_unexpected(Error(CommonError::not_found, not_found_message));
        }
        // The unsafe_ overload takes no lock of its own, which suits a call already guarded by the
        // mutex, and it reuses the open connection.
        return unsafe_get_by_hash(db, rows.column_uint64(0), -1);
    });
}

// Succeeds when there is nothing to delete. The key times of the instance stay; delete_keys
// removes those.
Error ProfileStorage::delete_for(int instance_id) {
    if (read_only_) return read_only_error();
    return profile_store::guarded_call(mutex_, {}, [&]() -> Error {
        sql::Database db = get_storage(false);
        db.prepare("DELETE FROM instance WHERE instance_id = ?").bind(1, instance_id).run();
        return Error::ok();
    });
}

Error ProfileStorage::set_at(int instance_id, double time, const ProfileInfo& profile) {
    if (read_only_) return read_only_error();
    // Checked before the database is opened, so a refused time costs no lock or connection.
    const std::optional<std::uint64_t> key = key_time(time);
    if (!key) return key_time_error(time);
    return profile_store::guarded_call(mutex_, {}, [&]() -> Error {
        sql::Database db = get_storage(false);
        sql::Transaction transaction(db);
        // Times that truncate to the same key replace each other: 1.00001 and 1.00009 both become
        // 10000, and the later call wins.
        db.prepare("DELETE FROM time_keys WHERE instance_id = ? AND time = ?")
            .bind_all(instance_id, *key)
            .run();
        // The parameter called time does not get in the way of time::now(), because a name in
        // front of :: is looked up only among namespaces and types.
        db.prepare("INSERT INTO time_keys (instance_id, updated_at, hash, time) VALUES (?, ?, ?, ?)")
            .bind_all(instance_id, time::now(), profile.get_hash(), *key)
            .run();
        transaction.commit();
        return Error::ok();
    });
}

// Finds exact keys only and does not fall back to the nearest one: with a key at 1.0, stored as
// 10000, asking for 1.00015 looks for 10001 and finds nothing.
nonstd::expected<ProfileInfo> ProfileStorage::get_at(int instance_id, double time) const {
    const std::optional<std::uint64_t> key = key_time(time);
    if (!key) return nonstd::make_unexpected(key_time_error(time));
    return profile_store::guarded_call(mutex_, {}, [&]() -> nonstd::expected<ProfileInfo> {
        sql::Database db = get_storage(false);
        sql::Statement rows = db.prepare("SELECT hash FROM time_keys WHERE instance_id = ? AND time = ?");
        if (!rows.bind_all(instance_id, *key).step()) {
            // This message differs from the one for a key whose profile is gone, which comes from
            // the lookup below.
            return nonstd::make_unexpected(Error(CommonError::not_found, key_not_found_message));
        }
        return unsafe_get_by_hash(db, rows.column_uint64(0), -1);
    });
}

// The query sets no order, so callers that need the times ascending have to sort them. The values
// are the truncated ones: a key set at 2.00019 comes back as 2.0001.
std::vector<double> ProfileStorage::get_keys(int instance_id) const {
    return profile_store::guarded_call(
        mutex_, store_name(db_name_),
        [&] {
            sql::Database db = get_storage(false);
            sql::Statement rows = db.prepare("SELECT time FROM time_keys WHERE instance_id = ?");
            rows.bind(1, instance_id);
            std::vector<double> keys;
            while (rows.step()) keys.push_back(static_cast<double>(rows.column_uint64(0)) / key_time_scale);
            return keys;
        },
        std::vector<double>{});
}

// Leaves the selected profile in the instance table untouched.
Error ProfileStorage::delete_keys(int instance_id) {
    if (read_only_) return read_only_error();
    return profile_store::guarded_call(mutex_, "film::ProfileStorage", [&]() -> Error {
        sql::Database db = get_storage(false);
        db.prepare("DELETE FROM time_keys WHERE instance_id = ?").bind(1, instance_id).run();
        return Error::ok();
    });
}

// Marks the instance and its keys as up to date by renewing their timestamps alone; the hashes
// stay as they are. need_keys_update then returns false until a profile is stored with a later
// time.
Error ProfileStorage::make_keys_updated(int instance_id) {
    if (read_only_) return read_only_error();
    return profile_store::guarded_call(mutex_, "film::ProfileStorage", [&]() -> Error {
        sql::Database db = get_storage(false);
        sql::Transaction transaction(db);
        // Read once so that both tables carry the same timestamp.
        const std::int64_t now = time::now();
        db.prepare("UPDATE time_keys SET updated_at = ? WHERE instance_id = ?")
            .bind_all(now, instance_id)
            .run();
        db.prepare("UPDATE instance SET updated_at = ? WHERE instance_id = ?")
            .bind_all(now, instance_id)
            .run();
        transaction.commit();
        return Error::ok();
    });
}

// Compares timestamps against the newest row in the whole profiles table, so storing a profile
// that the instance does not use counts as well. A failed call returns false.
bool ProfileStorage::need_keys_update(int instance_id) const {
    return profile_store::guarded_call(
        mutex_, {},
        [&]() -> bool {
            sql::Database db = get_storage(false);
            auto newest = [&](const char* query, bool with_instance) -> std::optional<std::int64_t> {
                sql::Statement statement = db.prepare(query);
                // The profiles query has no question mark, and SQLite rejects a value for a
                // parameter that does not exist.
                if (with_instance) statement.bind(1, instance_id);
                if (!statement.step()) return std::nullopt;
                return statement.column_int64(0);
            };
            const auto profile =
                newest("SELECT updated_at FROM profiles ORDER BY updated_at DESC LIMIT 1", false);
            const auto instance = newest(
                "SELECT updated_at FROM instance WHERE instance_id = ? ORDER BY updated_at DESC LIMIT 1",
                true);
            // Without a profile or a selected one there is nothing to compare, even if the
            // instance has keys.
            if (!profile || !instance) return false;
            // Equal times count as up to date. With the newest profile at 200, an instance at 150
            // is enough for true; an instance at 200 leaves the decision to the newest key, and
            // without keys the answer is false.
            if (*instance < *profile) return true;
            const auto key = newest(
                "SELECT updated_at FROM time_keys WHERE instance_id = ? ORDER BY updated_at DESC LIMIT 1",
                true);
            return key && *key < *profile;
        },
        false);
}

}  // namespace tamsolen::platform::film

namespace tamsolen::platform::print {

// Print profiles differ only in the database file. Its name sits in an unnamed namespace, so this
// constructor has to stay in the same source file.
ProfileStorage::ProfileStorage(const std::string& storage_dir, bool read_only)
    : film::ProfileStorage(storage_dir, film::print_db_name, read_only) {}

}  // namespace tamsolen::platform::print
