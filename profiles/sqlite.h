#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A thin layer over the SQLite C API. SQL text comes only from the code's own constants; every value
// is bound to a prepared statement. Failures throw sql::Exception with SQLite's message.
namespace tamsolen::sql {

using Blob = std::vector<std::uint8_t>;

class Exception : public std::runtime_error {
  public:
    Exception(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

enum class OpenMode {
    read_only,          // never creates or changes the file; a missing file fails to open
    read_write_create,  // SQLite's default mode
};

class Statement;

class Database {
  public:
    Database(const std::string& path, OpenMode mode);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    Statement prepare(std::string_view sql);
    // Runs statements that take no values (schema and transaction control).
    void execute(const std::string& sql);

    bool in_transaction() const;
    const std::string& path() const { return path_; }
    sqlite3* handle() const { return db_; }

  private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters count from 1, as in SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::uint64_t value);  // stored as the signed integer of the same bits
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const Blob& value);

    // Binds the values to parameters 1, 2, ... in order.
    template <class... Values>
    Statement& bind_all(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // True while a row is available.
    bool step();
    // Steps to the end.
    void run();
    void reset();

    std::int64_t column_int64(int column) const;
    std::uint64_t column_uint64(int column) const { return static_cast<std::uint64_t>(column_int64(column)); }
    bool column_bool(int column) const { return column_int64(column) != 0; }
    double column_double(int column) const;
    std::string column_text(int column) const;
    Blob column_blob(int column) const;

  private:
    void check(int result) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Commits only when asked; a transaction left by an exception is rolled back. Inside another
// transaction it becomes a savepoint of it.
class Transaction {
  public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

  private:
    Database& db_;
    bool outermost_;
    bool done_ = false;
};

enum class ColumnType { integer, real, text, blob };

struct Column {
    std::string name;
    ColumnType type;
    bool primary_key = false;
    bool autoincrement = false;
    std::optional<std::string> default_value;  // SQL literal, from the code's constants
};

struct Table {
    std::string name;
    std::vector<Column> columns;  // every column is NOT NULL
};

struct Index {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    bool unique = false;
};

struct Schema {
    std::vector<Table> tables;
    std::vector<Index> indexes;
};

std::string create_table_sql(const Table& table, const std::string& name);

// Brings the file to the schema without losing rows: a missing table is created; a table whose
// columns differ (names, order, types, NOT NULL, primary key) is rebuilt and its rows copied into
// the columns both share, new NOT NULL columns without a default taking their type's zero value;
// missing indexes are created. Runs in one transaction: on failure the file is unchanged.
void synchronise_schema(Database& db, const Schema& schema);

}  // namespace tamsolen::sql
