/*
 * Runs the sql wrapper against real database files, with each test in the fresh folder that
 * TemporaryFolder makes for it. Tests write through execute or prepared statements, then read back
 * through the column accessors, and a step that returns true means a row is ready to be read. The
 * last two tests bring a file to the shape given by schema_of_today, once from an empty database
 * and once from an older table that already holds rows.
 */
#include "profiles/sqlite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "store_test_support.h"

namespace {

using namespace tamsolen;
using SqlLayer = tamsolen::testing::TemporaryFolder;

// The table name is joined into the SQL because SQLite can bind values but not identifiers, so
// pass only fixed names. The check is an EXPECT because gtest's ASSERT macros need a function that
// returns void.
std::int64_t count_rows(sql::Database& db, const char* table) {
    sql::Statement count = db.prepare(std::string("SELECT COUNT(*) FROM ") + table);
    EXPECT_TRUE(count.step());
    return count.column_int64(0);
}

TEST_F(SqlLayer, BoundTextWithQuotesAndSqlIsStoredAsText) {
    sql::Database db(path("t.db"), sql::OpenMode::read_write_create);
    db.execute("CREATE TABLE t (name TEXT NOT NULL, data BLOB NOT NULL)");
    // Spliced into the statement, the quote in "it's" would end the string literal early and the
    // rest would be parsed as SQL. Bound as a parameter, the text has to come back unchanged and
    // also match itself in the WHERE clause.
    const std::string hostile = "it's \"x\"'); DROP TABLE t; --";
    db.prepare("INSERT INTO t (name, data) VALUES (?, ?)").bind_all(hostile, sql::Blob{}).run();

    sql::Statement select = db.prepare("SELECT name, length(data), typeof(data) FROM t WHERE name = ?");
    ASSERT_TRUE(select.bind(1, hostile).step());
    EXPECT_EQ(select.column_text(0), hostile);
    // An empty Blob has to arrive as a blob of length 0 and not as NULL, which the NOT NULL column
    // would refuse.
    EXPECT_EQ(select.column_int64(1), 0);
    EXPECT_EQ(select.column_text(2), "blob");
    EXPECT_EQ(count_rows(db, "t"), 1);
}

TEST_F(SqlLayer, UnsignedValuesKeepTheirBits) {
    sql::Database db(path("t.db"), sql::OpenMode::read_write_create);
    db.execute("CREATE TABLE t (hash INTEGER NOT NULL)");
    // The top bit is set, so the value is above the largest signed 64-bit integer, which is all an
    // SQLite INTEGER can hold. It has to be stored as the negative number with the same bits,
    // found again by the same binding, and turned back by column_uint64.
    const std::uint64_t hash = 0x9ae16a3b2f90404fULL;
    db.prepare("INSERT INTO t (hash) VALUES (?)").bind(1, hash).run();
    sql::Statement select = db.prepare("SELECT hash FROM t WHERE hash = ?");
    ASSERT_TRUE(select.bind(1, hash).step());
    EXPECT_EQ(select.column_uint64(0), hash);
}

TEST_F(SqlLayer, TransactionLeftByAnExceptionIsRolledBack) {
    sql::Database db(path("t.db"), sql::OpenMode::read_write_create);
    db.execute("CREATE TABLE t (x INTEGER NOT NULL)");
    db.prepare("INSERT INTO t (x) VALUES (1)").run();
    try {
        sql::Transaction transaction(db);
        db.execute("DELETE FROM t");
        {
            sql::Transaction nested(db);
            // This row is committed by the nested transaction but must still disappear with the
            // outer one.
            db.prepare("INSERT INTO t (x) VALUES (2)").run();
            nested.commit();
        }
        // The throw comes before the outer commit, so unwinding destroys transaction uncommitted.
        // Both the DELETE and the inserted 2 have to be undone, which leaves the single row 1
        // checked below.
        db.prepare("INSERT INTO missing (x) VALUES (3)").run();
        transaction.commit();
        FAIL() << "the insert into a missing table succeeded";
    } catch (const sql::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no such table"), std::string::npos);
    }
    sql::Statement select = db.prepare("SELECT x FROM t");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.column_int64(0), 1);
    EXPECT_FALSE(select.step());
}

TEST_F(SqlLayer, ReadOnlyOpenOfAMissingFileFailsAndCreatesNothing) {
    EXPECT_THROW(sql::Database(path("missing.db"), sql::OpenMode::read_only), sql::Exception);
    EXPECT_FALSE(std::filesystem::exists(path("missing.db")));
}

TEST_F(SqlLayer, ReadOnlyConnectionRefusesWrites) {
    {
        // The temporary Database is destroyed at the end of this statement, so the table exists
        // and the writing connection is gone before the read-only one opens.
        sql::Database(path("t.db"), sql::OpenMode::read_write_create)
            .execute("CREATE TABLE t (x INTEGER NOT NULL)");
    }
    sql::Database db(path("t.db"), sql::OpenMode::read_only);
    EXPECT_THROW(db.execute("INSERT INTO t (x) VALUES (1)"), sql::Exception);
}

// Of the two integer columns after name, count declares the default 7 and weight declares none,
// which lets the tests tell a declared default from a filled-in zero. The name index is an SQL
// keyword, so statements that mention that column have to quote it.
sql::Schema schema_of_today() {
    using sql::ColumnType;
    return {{{"items",
              {{"index", ColumnType::integer, true, true, std::nullopt},
               {"name", ColumnType::text, false, false, std::nullopt},
               {"count", ColumnType::integer, false, false, "7"},
               {"weight", ColumnType::integer, false, false, std::nullopt},
               {"data", ColumnType::blob, false, false, std::nullopt}}}},
            {{"idx_items_name", "items", {"name"}, true}}};
}

TEST_F(SqlLayer, SynchronisationCreatesMissingTablesAndIndexes) {
    sql::Database db(path("t.db"), sql::OpenMode::read_write_create);
    sql::synchronise_schema(db, schema_of_today());
    // The statement leaves out index and count, so the read below shows the generated key 1 and
    // the default 7.
    db.prepare("INSERT INTO items (name, weight, data) VALUES (?, ?, ?)")
        .bind_all("a", 2, sql::Blob{1})
        .run();
    EXPECT_THROW(db.prepare("INSERT INTO items (name, weight, data) VALUES (?, ?, ?)")
                     .bind_all("a", 3, sql::Blob{1})
                     .run(),
                 sql::Exception);  // the unique index exists
    sql::Statement select = db.prepare("SELECT \"index\", count FROM items");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.column_int64(0), 1);
    EXPECT_EQ(select.column_int64(1), 7);
}

TEST_F(SqlLayer, SynchronisationKeepsTheRowsOfAnOlderTable) {
    sql::Database db(path("t.db"), sql::OpenMode::read_write_create);
    // This older table lacks count and weight, has data before name, and carries an extra NOT NULL
    // column. Rows copied by position instead of by column name would end up with blob and text
    // swapped.
    db.execute(
        R"(CREATE TABLE "items" ("index" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "data" BLOB NOT NULL,)"
        R"( "name" TEXT NOT NULL, "obsolete" TEXT NOT NULL))");
    for (const char* name : {"x", "y'z"}) {
        db.prepare("INSERT INTO items (data, name, obsolete) VALUES (?, ?, 'gone')")
            .bind_all(sql::Blob{9}, name)
            .run();
    }
    sql::synchronise_schema(db, schema_of_today());
    sql::synchronise_schema(db, schema_of_today());  // a second run changes nothing

    sql::Statement select =
        db.prepare("SELECT \"index\", name, count, weight, data FROM items ORDER BY \"index\"");
    // Keys 1 and 2 come from the original inserts and have to survive both runs, since other data
    // could refer to them.
    for (const auto& [index, name] : {std::pair{1, "x"}, std::pair{2, "y'z"}}) {
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.column_int64(0), index);
        EXPECT_EQ(select.column_text(1), name);
        EXPECT_EQ(select.column_int64(2), 7);  // the default
        EXPECT_EQ(select.column_int64(3), 0);  // NOT NULL without a default: zero
        EXPECT_EQ(select.column_blob(4), sql::Blob{9});
    }
    EXPECT_FALSE(select.step());
    // SQLite resolves column names while it compiles a statement, so prepare itself throws and no
    // step is needed.
    EXPECT_THROW(db.prepare("SELECT obsolete FROM items"), sql::Exception);
}

}  // namespace
