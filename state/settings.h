#pragma once

// The fixed choice lists the pages and the state share: colour charts, print profiles, expand colour
// modes and export LUT sizes.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "state/color_checker_holder.h"

namespace tamsolen {

namespace common::profile {
class ProfileInfo;
}
namespace platform {
class User;
}

namespace Settings::Main {

namespace ColorChecker {

// The reference charts, indexed like `names` and by the colour-chart page's choice.
class cc_list : public std::vector<std::shared_ptr<ColorCheckerHolder>> {
  public:
    cc_list();
    // The chart at a chosen index; an index from elsewhere than the page (a preset, another host)
    // may lie outside the list, which is error 503.
    nonstd::expected<std::shared_ptr<ColorCheckerHolder>> chart(std::int32_t index) const;
};

extern const std::vector<std::string> names;

}  // namespace ColorChecker

namespace Print {

// The built-in entries of the print list. The first one, a straight line, means "no print LUT";
// code that asks for it compares with `line_id`.
inline constexpr const char* line_id = "line";
inline constexpr const char* cineon_film_log_id = "cineon:film-log";
inline constexpr const char* kodak_endura_glossy_id = "kodak:endura-glossy:paper";

// The folder of the bundle, below its installation path, that holds the bundled print LUTs.
inline constexpr const char* bundle_print_luts_folder = "/Contents/Resources/mlut/";

// One entry of the print list.
struct PrintProfile {
    std::string id;
    std::string name;  // shown to the user
    // The LUT file: a name in the bundle's print folder for a bundled entry, else the local path
    // of a downloaded profile (relative to the user's storage folder when `user_storage` is set).
    std::string file;
    std::uint64_t id_hash = 0;  // the identifier hash of `id`
    bool is_builtin = false;    // no LUT file
    bool compensate_paper = false;
    bool normalize = false;  // of the film LUT
    bool wb = false;         // the print's white target may be adjusted
    bool cineon_print_space = false;
    bool user_storage = false;

    bool operator==(const PrintProfile&) const = default;
};

// The print profiles offered to the user: the built-in entries with the user's downloaded print
// profiles before the last one. A list is a plain value; the process-wide one is
// `shared_film_print_list` below.
class film_print_list : public std::vector<PrintProfile> {
  public:
    film_print_list();

    // Back to the built-in entries.
    void reload();
    // A downloaded print profile, inserted before the last entry (appended to an empty list).
    void add(const common::profile::ProfileInfo& info);
    // Adds the user's print profiles in the store's order; profiles the store cannot give are skipped.
    void load(const platform::User& user);

    // A built-in entry as the list takes it: a bundled entry gets the full path of its file below
    // `installation_path` and is dropped when that file is not readable; the others stay as they are.
    static std::optional<PrintProfile> take(PrintProfile entry, const std::string& installation_path);
};

// The process-wide print list, SimpleSingleton<shared_film_print_list>::Instance(). One instance
// may rebuild it (when it is created, or after the profile fetcher ran) while another one renders:
// readers take the list as it stands, which no later change touches, and every change builds a
// new list that replaces the old one whole.
class shared_film_print_list {
  public:
    shared_film_print_list();  // the built-in entries

    std::shared_ptr<const film_print_list> get() const;
    void set(film_print_list list);
    // Changes a copy of the list as it stands and publishes it; changes are made one at a time,
    // so none is lost.
    void update(const std::function<void(film_print_list&)>& change);
    void reload();
    void load(const platform::User& user);

  private:
    mutable std::mutex list_mutex_;  // held only to read or replace the pointer
    std::mutex update_mutex_;
    std::shared_ptr<const film_print_list> list_;
};

}  // namespace Print

namespace Expand::colorMode {
extern const std::vector<std::string> names;
extern const std::vector<std::int32_t> values;  // the state's expand mode numbers, indexed like `names`
}  // namespace Expand::colorMode

namespace Export {
extern const std::vector<std::string> names;
extern const std::vector<std::int32_t> values;  // the state's export resolution numbers, indexed like `names`
}  // namespace Export

}  // namespace Settings::Main

}  // namespace tamsolen
