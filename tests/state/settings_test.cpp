/*
 * Checks the option lists behind the settings: the film print list, the colour charts, and the
 * parallel lists of names and values. The print list starts with three built-in entries, takes
 * downloaded profiles before its last entry, and returns to the built-in ones on reload. The
 * shared form of that list is read and rebuilt from several threads to show that a reader holds
 * one whole list throughout. Bundled LUT files are tried in a temporary folder laid out like an
 * installation.
 */
#include "state/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/singleton.h"
#include "profiles/film_profile_info.h"
#include "profiles/profile_info_protocol.h"

namespace tamsolen::Settings::Main {
namespace {

using Print::film_print_list;
using Print::PrintProfile;

// Keeps the list's order, so comparing the result checks the sequence as well as the contents.
std::vector<std::string> ids(const film_print_list& list) {
    std::vector<std::string> result;
    for (const PrintProfile& entry : list) result.push_back(entry.id);
    return result;
}

// Fills in the identifier, caption and path and leaves the other members at their defaults. The
// entry's flags are therefore those that add gives to a user profile.
common::profile::ProfileInfo downloaded(const std::string& id, const std::string& caption) {
    common::profile::ProfileInfo info;
    info.id = id;
    info.caption = caption;
    info.local_path = "/LUTs/print/" + std::to_string(network::ProfileInfoProtocol::get_hash(id)) + ".mlut";
    return info;
}

struct BuiltinRow {
    const char* id;
    const char* name;
    bool compensate_paper, normalize, cineon_print_space;
};

TEST(PrintList, FreshListHoldsTheThreeBuiltInEntriesInOrder) {
    const std::vector<BuiltinRow> rows = {
        {"line", "Line", false, true, false},
        {"cineon:film-log", "Cineon Film Log", true, false, true},
        {"kodak:endura-glossy:paper", "Kodak Endura Glossy Paper", false, false, false},
    };
    const film_print_list list;
    ASSERT_EQ(list.size(), rows.size());
    // The position matters: with the print page off, a state takes its flags from the first entry.
    EXPECT_EQ(list.front().id, Print::line_id);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        const PrintProfile& entry = list[i];
        EXPECT_EQ(entry.id, rows[i].id);
        EXPECT_EQ(entry.name, rows[i].name);
        EXPECT_EQ(entry.file, "");
        EXPECT_EQ(entry.id_hash, network::ProfileInfoProtocol::get_hash(rows[i].id));
        EXPECT_TRUE(entry.is_builtin);
        EXPECT_EQ(entry.compensate_paper, rows[i].compensate_paper);
        EXPECT_EQ(entry.normalize, rows[i].normalize);
        EXPECT_FALSE(entry.wb);
        EXPECT_EQ(entry.cineon_print_space, rows[i].cineon_print_space);
        EXPECT_TRUE(entry.user_storage);
    }
}

TEST(PrintList, UserProfilesGoBeforeTheLastEntryInTheOrderAdded) {
    film_print_list list;
    const auto first = downloaded("fuji:3513", "Fuji 3513");
    const auto second = downloaded("kodak:2383", "Kodak 2383");
    list.add(first);
    list.add(second);
    // Insertion goes before the last entry, not after the second. The first call gives line, film
    // log, 3513, paper; the second puts 2383 between 3513 and paper, so the order of the calls is
    // kept.
    EXPECT_EQ(ids(list), (std::vector<std::string>{"line", "cineon:film-log", "fuji:3513", "kodak:2383",
                                                   "kodak:endura-glossy:paper"}));
    const PrintProfile& entry = list[2];
    EXPECT_EQ(entry.name, "Fuji 3513");
    EXPECT_EQ(entry.file, first.local_path);
    EXPECT_EQ(entry.id_hash, network::ProfileInfoProtocol::get_hash("fuji:3513"));
    EXPECT_FALSE(entry.is_builtin);
    EXPECT_TRUE(entry.compensate_paper);
    EXPECT_FALSE(entry.normalize);
    EXPECT_TRUE(entry.wb);
    EXPECT_FALSE(entry.cineon_print_space);
    EXPECT_TRUE(entry.user_storage);

    // Reload replaces the contents. The user's entries are gone and the built-in ones are not
    // there twice.
    list.reload();
    EXPECT_EQ(ids(list), (std::vector<std::string>{"line", "cineon:film-log", "kodak:endura-glossy:paper"}));
}

TEST(PrintList, AddingToAnEmptyListAppends) {
    film_print_list list;
    // An empty list has no last entry to insert before, so add has to append.
    list.clear();
    list.add(downloaded("fuji:3513", "Fuji 3513"));
    EXPECT_EQ(ids(list), std::vector<std::string>{"fuji:3513"});
}

TEST(PrintList, ProcessWideListIsMadeWithTheBuiltInEntries) {
    EXPECT_EQ(ids(*SimpleSingleton<Print::shared_film_print_list>::Instance().get()),
              (std::vector<std::string>{"line", "cineon:film-log", "kodak:endura-glossy:paper"}));
}

// One instance rebuilds the process-wide list over and over while others read it: every reader
// sees a whole list, and the list it holds stays as it was while the rebuilds go on.
TEST(PrintList, ReadersHoldWholeListsWhileAnotherInstanceRebuildsIt) {
    // A list of its own and not the process-wide one, which another test expects to hold just the
    // built-in entries.
    Print::shared_film_print_list shared;
    const std::vector<std::string> built_in = {"line", "cineon:film-log", "kodak:endura-glossy:paper"};
    const std::vector<std::string> with_user = {"line", "cineon:film-log", "fuji:3513", "kodak:2383",
                                                "kodak:endura-glossy:paper"};
    constexpr int kRebuilds = 2000;
    std::atomic<bool> done{false};
    std::thread rebuilder([&] {
        for (int i = 0; i < kRebuilds; ++i) {
            // The reload and both additions happen inside one update, so readers see them as one
            // change. Done as separate updates, a list with 3513 but not 2383 could be seen, which
            // matches neither expected list and counts as torn.
            shared.update([&](film_print_list& list) {
                list.reload();
                // The last pass has i = 1999, which is odd and adds nothing. That is why the final
                // check expects the built-in entries.
                if (i % 2 == 0) {
                    list.add(downloaded("fuji:3513", "Fuji 3513"));
                    list.add(downloaded("kodak:2383", "Kodak 2383"));
                }
            });
        }
        done = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> torn{0}, changed{0}, reads{0};
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            // Reading goes on until the rebuilds have ended and at least 100 reads were made, so
            // the final count holds even if the rebuilder finishes first.
            while (!done || reads < 100) {
                // Keeps this list alive and unchanged while newer ones take its place. The yield
                // gives the rebuilder time to run before the same list is read a second time.
                const auto held = shared.get();
                const std::vector<std::string> seen = ids(*held);
                if (seen != built_in && seen != with_user) ++torn;
                std::this_thread::yield();
                if (ids(*held) != seen) ++changed;
                ++reads;
            }
        });
    }
    rebuilder.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(changed, 0);
    EXPECT_GE(reads, 100);
    // The last rebuild's list is the one that stays.
    EXPECT_EQ(ids(*shared.get()), built_in);
}

class BundledPrintLut : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsolen-bundle-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        installation = pattern;
        // The folder is made from the constant, while the first test spells the path out. If the
        // two disagreed, the file could not be created and the entry would be dropped.
        std::filesystem::create_directories(installation + Print::bundle_print_luts_folder);
    }
    void TearDown() override { std::filesystem::remove_all(installation); }

    // The hash is left unset, so the one found after take was worked out by take. is_builtin keeps
    // its default, which sends the entry through the file lookup.
    PrintProfile bundled(const std::string& file) {
        PrintProfile entry;
        entry.id = "bundled:print";
        entry.file = file;
        return entry;
    }

    std::string installation;
};

TEST_F(BundledPrintLut, EntryWithAReadableFileGetsItsFullPath) {
    const std::string path = installation + "/Contents/Resources/mlut/print.mlut";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before take looks for it.
    std::ofstream(path) << "lut";
    const auto taken = film_print_list::take(bundled("print.mlut"), installation);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->file, path);
    EXPECT_EQ(taken->id_hash, network::ProfileInfoProtocol::get_hash("bundled:print"));
}

TEST_F(BundledPrintLut, EntryWithoutItsFileIsDropped) {
    EXPECT_FALSE(film_print_list::take(bundled("missing.mlut"), installation).has_value());
}

TEST_F(BundledPrintLut, BuiltInEntryStaysAsItIs) {
    PrintProfile entry = bundled("missing.mlut");
    // The file does not exist, yet the entry is kept and its name is not extended to a full path:
    // for built-in entries the lookup is skipped.
    entry.is_builtin = true;
    const auto taken = film_print_list::take(entry, installation);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->file, "missing.mlut");
}

TEST(ColorChartList, ChartsAreIndexedLikeTheirNames) {
    const ColorChecker::cc_list charts;
    EXPECT_EQ(ColorChecker::names,
              (std::vector<std::string>{"SG140, R0 (Varno Lab)", "SG96, R0 (Varno Lab)", "CC24 Passport"}));
    ASSERT_EQ(charts.size(), ColorChecker::names.size());
    struct Shape {
        std::size_t rows, cols;
    };
    // Rows times columns gives the count in the chart's name: 10 x 14 = 140, 8 x 12 = 96, 4 x 6 =
    // 24. The colour map holds three numbers for each patch, so the first chart has 420.
    const Shape shapes[] = {{10, 14}, {8, 12}, {4, 6}};
    for (std::size_t i = 0; i < charts.size(); ++i) {
        SCOPED_TRACE(ColorChecker::names[i]);
        ASSERT_NE(charts[i], nullptr);
        EXPECT_EQ(charts[i]->get_rows(), shapes[i].rows);
        EXPECT_EQ(charts[i]->get_cols(), shapes[i].cols);
        EXPECT_EQ(charts[i]->get_color_map().size(), shapes[i].rows * shapes[i].cols * 3);
    }
}

TEST(ColorChartList, AnIndexOutsideTheListIsAnError) {
    const ColorChecker::cc_list charts;
    for (std::int32_t index : {0, 1, 2}) {
        const auto chart = charts.chart(index);
        ASSERT_TRUE(chart.has_value()) << index;
        EXPECT_EQ(*chart, charts[std::size_t(index)]);
    }
    // -1 and 3 lie just outside the valid range of 0 to 2. The smallest 32-bit value has no
    // positive counterpart, so a check that negated the index would overflow on it.
    for (std::int32_t index : {-1, 3, 1000, std::numeric_limits<std::int32_t>::min()}) {
        const auto chart = charts.chart(index);
        ASSERT_FALSE(chart.has_value()) << index;
        EXPECT_EQ(chart.error().code().value(), 503) << index;
        EXPECT_EQ(chart.error().message(), "Tamsolen error: the colour chart " + std::to_string(index) +
                                               " is not one of the 3 charts");
    }
}

TEST(OptionLists, NamesAndValuesRunParallel) {
    // A name belongs to the value at the same position, so an entry added to one list needs its
    // partner in the other.
    EXPECT_EQ(Expand::colorMode::names, (std::vector<std::string>{"Normal", "Luma"}));
    EXPECT_EQ(Expand::colorMode::values, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(Export::names, (std::vector<std::string>{"Small (17x17x17)", "Normal (33x33x33)"}));
    EXPECT_EQ(Export::values, (std::vector<std::int32_t>{0, 1}));
}

}  // namespace
}  // namespace tamsolen::Settings::Main
