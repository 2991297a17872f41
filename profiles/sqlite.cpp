#include "profiles/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace tamsolen::sql {
namespace {

// Writers in other processes (the profile fetcher) hold the file for short moments.
constexpr int busy_timeout_ms = 5000;

std::string quoted(const std::string& identifier) {
    std::string text = "\"";
    for (char c : identifier) {
        if (c == '"') text += '"';
        text += c;
    }
    return text + "\"";
}

const char* type_name(ColumnType type) {
    switch (type) {
        case ColumnType::integer:
            return "INTEGER";
        case ColumnType::real:
            return "REAL";
        case ColumnType::text:
            return "TEXT";
        case ColumnType::blob:
            return "BLOB";
    }
    return "BLOB";
}

const char* zero_value(ColumnType type) {
    switch (type) {
        case ColumnType::integer:
            return "0";
        case ColumnType::real:
            return "0.0";
        case ColumnType::text:
            return "''";
        case ColumnType::blob:
            return "X''";
    }
    return "X''";
}

struct ExistingColumn {
    std::string name;
    std::string type;
    bool not_null;
    bool primary_key;
};

std::vector<ExistingColumn> existing_columns(Database& db, const std::string& table) {
    // pragma_table_info takes the table name as a bound value.
    Statement statement = db.prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
    statement.bind(1, table);
    std::vector<ExistingColumn> columns;
    while (statement.step()) {
        columns.push_back({statement.column_text(0), statement.column_text(1), statement.column_bool(2),
                           statement.column_int64(3) != 0});
    }
    return columns;
}

bool same_columns(const std::vector<ExistingColumn>& existing, const Table& table) {
    if (existing.size() != table.columns.size()) return false;
    for (std::size_t i = 0; i < existing.size(); ++i) {
        const Column& wanted = table.columns[i];
        if (existing[i].name != wanted.name || existing[i].type != type_name(wanted.type) ||
            !existing[i].not_null || existing[i].primary_key != wanted.primary_key) {
            return false;
        }
    }
    return true;
}

void rebuild_table(Database& db, const Table& table, const std::vector<ExistingColumn>& existing) {
    const std::string fresh = table.name + "_tamsolen_sync";
    db.execute("DROP TABLE IF EXISTS " + quoted(fresh));
    db.execute(create_table_sql(table, fresh));
    std::string targets;
    std::string sources;
    for (const Column& column : table.columns) {
        bool shared = false;
        for (const auto& old : existing) shared = shared || old.name == column.name;
        // A default fills the column; an integer key is assigned by SQLite.
        if (!shared && (column.default_value || (column.primary_key && column.type == ColumnType::integer)))
            continue;
        if (!targets.empty()) {
            targets += ", ";
            sources += ", ";
        }
        targets += quoted(column.name);
        sources += shared ? quoted(column.name) : std::string(zero_value(column.type));
    }
    if (!targets.empty()) {
        db.execute("INSERT INTO " + quoted(fresh) + " (" + targets + ") SELECT " + sources + " FROM " +
                   quoted(table.name));
    }
    db.execute("DROP TABLE " + quoted(table.name));
    db.execute("ALTER TABLE " + quoted(fresh) + " RENAME TO " + quoted(table.name));
}

}  // namespace

Database::Database(const std::string& path, OpenMode mode) : path_(path) {
    const int flags =
        mode == OpenMode::read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int result = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
        sqlite3_close(db_);
        db_ = nullptr;
        throw Exception(result, message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busy_timeout_ms);
}

Database::Database(Database&& other) noexcept
    : path_(std::move(other.path_)), db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        path_ = std::move(other.path_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Database::~Database() {
    sqlite3_close(db_);
}

Statement Database::prepare(std::string_view sql) {
    return Statement(db_, sql);
}

void Database::execute(const std::string& sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        throw Exception(result, text);
    }
}

bool Database::in_transaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr));
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

void Statement::check(int result) const {
    if (result != SQLITE_OK) throw Exception(result, sqlite3_errmsg(db_));
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::uint64_t value) {
    return bind(index, static_cast<std::int64_t>(value));
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(statement_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    check(sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, const Blob& value) {
    // A zero-length blob must still be a blob, not NULL: the columns are NOT NULL.
    if (value.empty()) {
        check(sqlite3_bind_zeroblob(statement_, index, 0));
    } else {
        check(sqlite3_bind_blob64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT));
    }
    return *this;
}

bool Statement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw Exception(result, sqlite3_errmsg(db_));
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::column_int64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::column_double(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string Statement::column_text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string();
}

Blob Statement::column_blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? Blob(data, data + size) : Blob();
}

Transaction::Transaction(Database& db) : db_(db), outermost_(!db.in_transaction()) {
    // IMMEDIATE takes the write lock up front, so that a reader turning writer never deadlocks
    // against another process.
    db_.execute(outermost_ ? "BEGIN IMMEDIATE" : "SAVEPOINT tamsolen_nested");
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        if (outermost_) {
            db_.execute("ROLLBACK");
        } else {
            db_.execute("ROLLBACK TO tamsolen_nested");
            db_.execute("RELEASE tamsolen_nested");
        }
    } catch (...) {
        // Nothing more can be done; SQLite rolls back an unfinished transaction when the connection closes.
    }
}

void Transaction::commit() {
    db_.execute(outermost_ ? "COMMIT" : "RELEASE tamsolen_nested");
    done_ = true;
}

std::string create_table_sql(const Table& table, const std::string& name) {
    std::string sql = "CREATE TABLE " + quoted(name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        if (i > 0) sql += ", ";
        sql += quoted(column.name) + " " + type_name(column.type);
        if (column.primary_key) sql += " PRIMARY KEY";
        if (column.autoincrement) sql += " AUTOINCREMENT";
        sql += " NOT NULL";
        if (column.default_value) sql += " DEFAULT " + *column.default_value;
    }
    return sql + ")";
}

void synchronise_schema(Database& db, const Schema& schema) {
    Transaction transaction(db);
    for (const Table& table : schema.tables) {
        const auto existing = existing_columns(db, table.name);
        if (existing.empty()) {
            db.execute(create_table_sql(table, table.name));
        } else if (!same_columns(existing, table)) {
            rebuild_table(db, table, existing);
        }
    }
    for (const Index& index : schema.indexes) {
        std::string columns;
        for (const auto& column : index.columns) columns += (columns.empty() ? "" : ", ") + quoted(column);
        db.execute(std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                   quoted(index.name) + " ON " + quoted(index.table) + " (" + columns + ")");
    }
    transaction.commit();
}

}  // namespace tamsolen::sql
