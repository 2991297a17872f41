/*
 * Builds the colour chart and print profile lists and defines the name and value tables of the
 * other choices. A print list starts from the built-in entries, and downloaded profiles from a
 * user's store are slotted in before the last one. The process-wide list is a shared pointer to a
 * const list: a change copies the current list, edits the copy and swaps the pointer, so a
 * reader's snapshot never changes.
 */
#include "state/settings.h"

#include <unistd.h>

#include <array>

#include "foundation/access.h"
#include "gpu/installation.h"
#include "profiles/film_profile_info.h"
#include "profiles/profile_info_protocol.h"
#include "profiles/user.h"
#include "state/color_chart_tables.h"

namespace tamsolen::Settings::Main {

namespace ColorChecker {

cc_list::cc_list() {
    struct Chart {
        const std::vector<std::vector<arma::fvec3>>& colours;
        std::size_t rows, cols;
    };
    // The order must match `names` below, since one index picks from both. Rows times columns
    // gives the number in the name: 10 x 14 is 140, 8 x 12 is 96, 4 x 6 is 24.
    const Chart charts[] = {
        {SGColorChecker140R0::color_map, 10, 14},
        {SGColorChecker96R0::color_map, 8, 12},
        {CCPassport24R0::color_map, 4, 6},
    };
    for (const Chart& chart : charts)
        push_back(ColorCheckerHolder::Make(chart.colours, chart.rows, chart.cols));
}

nonstd::expected<std::shared_ptr<ColorCheckerHolder>> cc_list::chart(std::int32_t index) const {
    // With three charts, 0 to 2 pass while -1 and 3 fail. An empty holder is refused as well, so a
    // pointer handed out here is not null.
    if (index < 0 || std::size_t(index) >= size() || !(*this)[std::size_t(index)])
        return nonstd::make_unexpected(
            Error(CommonError::size_mismatch,
                  error_string("the colour chart %d is not one of the %zu charts", int(index), size())));
    return (*this)[std::size_t(index)];
}

const std::vector<std::string> names = {"SG140, R0 (Varno Lab)", "SG96, R0 (Varno Lab)", "CC24 Passport"};

}  // namespace ColorChecker

namespace Print {

namespace {

PrintProfile builtin(const char* id, const char* name, bool compensate_paper, bool normalize,
                     bool cineon_print_space) {
    PrintProfile entry;
    entry.id = id;
    entry.name = name;
    entry.is_builtin = true;
    entry.compensate_paper = compensate_paper;
    entry.normalize = normalize;
    entry.cineon_print_space = cineon_print_space;
    entry.user_storage = true;
    return entry;
}

std::array<PrintProfile, 3> base_entries() {
    // The order matters: State::update_print_profile takes the first entry's flags when the print
    // is off, and add() keeps the last entry last.
    return {
        builtin(line_id, "Line", false, true, false),
        builtin(cineon_film_log_id, "Cineon Film Log", true, false, true),
        builtin(kodak_endura_glossy_id, "Kodak Endura Glossy Paper", false, false, false),
    };
}

}  // namespace

film_print_list::film_print_list() {
    reload();
}

void film_print_list::reload() {
    clear();
    const std::string installation_path = get_installation_path();
    for (PrintProfile& entry : base_entries()) {
        if (auto taken = take(std::move(entry), installation_path)) push_back(std::move(*taken));
    }
}

std::optional<PrintProfile> film_print_list::take(PrintProfile entry, const std::string& installation_path) {
    if (!entry.is_builtin && !entry.file.empty()) {
        entry.file = installation_path + bundle_print_luts_folder + entry.file;
        if (platform::access(entry.file, R_OK)) return std::nullopt;
    }
    entry.id_hash = network::ProfileInfoProtocol::get_hash(entry.id);
    return entry;
}

void film_print_list::add(const common::profile::ProfileInfo& info) {
    PrintProfile entry;
    entry.id = info.id;
    entry.name = info.caption;
    entry.file = info.local_path;
    entry.id_hash = network::ProfileInfoProtocol::get_hash(info.id);
    entry.compensate_paper = true;
    entry.wb = true;
    entry.user_storage = true;
    // end() - 1 is not valid on an empty vector, hence the separate branch. Adding A and then B to
    // the built-ins gives line, film log, A, B, glossy paper.
    if (empty())
        push_back(std::move(entry));
    else
        insert(end() - 1, std::move(entry));
}

void film_print_list::load(const platform::User& user) {
    const auto& store = user.get_print_profile_storage();
    for (const std::string& id : store.get_ids(-1)) {
        if (auto record = store.get_by_id(id, -1)) add(*record);
    }
}

shared_film_print_list::shared_film_print_list() : list_(std::make_shared<const film_print_list>()) {}

std::shared_ptr<const film_print_list> shared_film_print_list::get() const {
    std::lock_guard lock(list_mutex_);
    return list_;
}

void shared_film_print_list::set(film_print_list list) {
    auto published = std::make_shared<const film_print_list>(std::move(list));
    std::lock_guard lock(list_mutex_);
    list_ = std::move(published);
}

void shared_film_print_list::update(const std::function<void(film_print_list&)>& change) {
    // Held from the copy to the swap, so a second change starts from the result of the first.
    // `change` must not call update(), reload() or load() on this object, because the mutex is not
    // recursive. If `change` throws, the published list stays as it was.
    std::lock_guard one_at_a_time(update_mutex_);
    film_print_list changed = *get();
    change(changed);
    set(std::move(changed));
}

void shared_film_print_list::reload() {
    update([](film_print_list& list) { list.reload(); });
}

void shared_film_print_list::load(const platform::User& user) {
    update([&user](film_print_list& list) { list.load(user); });
}

}  // namespace Print

namespace Expand::colorMode {
const std::vector<std::string> names = {"Normal", "Luma"};
const std::vector<std::int32_t> values = {0, 1};
}  // namespace Expand::colorMode

namespace Export {
const std::vector<std::string> names = {"Small (17x17x17)", "Normal (33x33x33)"};
const std::vector<std::int32_t> values = {0, 1};
}  // namespace Export

}  // namespace tamsolen::Settings::Main
