/*
 * Resolves the film, print and camera profile references of a State into LUT file paths and flags,
 * and moves whole states to and from preset documents. update() runs the three resolving steps in
 * turn; film and camera profiles come from the user's stores, print profiles from the process-wide
 * print list. store() and restore() work on a copy, which restore() assigns back once it is
 * resolved. Exceptions inside update(), store() and restore() come back as an Error, while the
 * single steps let them through.
 */
#include "state/state.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "foundation/access.h"
#include "foundation/error.h"
#include "foundation/singleton.h"
#include "profiles/profile_info_protocol.h"
#include "profiles/user.h"
#include "state/settings.h"
#include "state/state_json.h"
#include "state/stream_input.h"

namespace tamsolen {

namespace {

constexpr const char* no_stream_inputs_message = "A state cannot be restored without the input stream spaces";

bool readable(const std::string& path) {
    return !platform::access(path, R_OK);
}

// Points the reference at the user's folders and at the file of the store's record; a profile the
// store does not hold leaves it without a file.
template <class Store>
Error resolve(State::CLutFile& profile, const std::string& cache_dir, const std::string& storage_dir,
              const Store& store, const std::string& id) {
    // The folders are set before the lookup, so they are current even when the store has no such
    // profile.
    profile.set_cache_dir(cache_dir);
    profile.set_storage_dir(storage_dir);
    auto record = store.get_by_id(id, -1);
    if (!record) {
        profile.drop_file();
        return record.error();
    }
    profile.set(*record);
    // Must follow set(), since get_path() joins the storage folder and the local path as they are:
    // "/u/" and "a.lut" give "/u/a.lut". An unreadable file is not an error here; it only leaves
    // is_exist false.
    profile.is_exist = readable(profile.get_path());
    return Error::ok();
}

}  // namespace

State::CLutFile& State::CLutFile::operator=(const CLutFile& other) {
    if (this == &other) return *this;
    id = other.id;
    is_exist = other.is_exist;
    normalize = other.normalize;
    local_path = other.local_path;
    cache_dir_path = other.cache_dir_path;
    storage_dir_path = other.storage_dir_path;
    id_hash = network::ProfileInfoProtocol::get_hash(id);
    return *this;
}

void State::CLutFile::set(const std::string& new_id, const std::string& new_local_path) {
    set_id(new_id);
    local_path = new_local_path;
}

void State::CLutFile::set(const network::ProfileInfoProtocol& info) {
    set(info.id, info.local_path);
}

void State::CLutFile::set_id(const std::string& new_id) {
    id = new_id;
    id_hash = network::ProfileInfoProtocol::get_hash(id);
}

void State::CLutFile::drop_file() {
    local_path.clear();
    is_exist = false;
    id_hash = id.empty() ? CLutFile().id_hash : network::ProfileInfoProtocol::get_hash(id);
}

// The defaulted assignment goes through CLutFile::operator=, which rebuilds each hash, so the
// three hashes are copied again afterwards. Another CLutFile member in State would need a line
// here and a place in clear_caches().
void State::assign_with_hashes(const State& other) {
    *this = other;
    input.camera.profile.id_hash = other.input.camera.profile.id_hash;
    film.profile.id_hash = other.film.profile.id_hash;
    print.print_media.profile.id_hash = other.print.print_media.profile.id_hash;
}

Error State::update_film_profile(const std::string& id, const platform::User& user) {
    film.profile.id = id;
    return resolve(film.profile, user.get_film_cache_dir(), user.get_storage_dir(),
                   user.get_film_profile_storage(), id);
}

Error State::update_camera_profile(const std::string& id, const platform::User& user,
                                   const std::shared_ptr<processor::StreamInput>& inputs) {
    input.camera.profile.id = id;
    if (input.space.type == TSLN_CameraInput) {
        if (Error error = resolve(input.camera.profile, user.get_camera_cache_dir(), user.get_storage_dir(),
                                  user.get_camera_profile_storage(), id))
            return error;
        input.camera.enabled = true;
        // The camera profile takes over what the film's compression would do.
        film.compression_enabled = false;
        return Error::ok();
    }
    // Without a list the space stays as it is and the call still succeeds; store() relies on this
    // when it passes null.
    if (inputs) {
        const _TSLN_StreamSpace_& listed =
            inputs->get_source_by_index(inputs->get_source_index_by_id(input.space.id.str()));
        if (&listed != &input.space) input.space = listed;
    }
    return Error::ok();
}

Error State::update_print_profile(const std::string& id, const platform::User& user) {
    using Settings::Main::Print::PrintProfile;
    using Settings::Main::Print::shared_film_print_list;

    CLutFile& profile = print.print_media.profile;
    profile.id = id;
    // The list as it stands now; a rebuild by another instance does not change it under us.
    const auto held = SimpleSingleton<shared_film_print_list>::Instance().get();
    // `entries` and the entry found below point into the list that `held` keeps alive, so `held`
    // must stay in scope to the end.
    const std::vector<PrintProfile>& entries = *held;
    auto take_flags = [this](const PrintProfile& entry) {
        film.compensate_paper = entry.compensate_paper;
        film.profile.normalize = entry.normalize;
        print.cineon_print_space = entry.cineon_print_space;
    };

    // With the print off, the first entry supplies the flags; in the built-in list that is the
    // straight line, with normalize true and the other two false. The profile still keeps the
    // identifier just chosen.
    if (!print.enabled) {
        if (!entries.empty()) take_flags(entries.front());
        return Error::ok();
    }
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&id](const PrintProfile& e) { return e.id == id; });
    if (entry == entries.end()) {
        profile.is_exist = false;
        return Error::ok();
    }
    if (!entry->is_builtin && !entry->file.empty()) {
        profile.set_cache_dir(user.get_print_cache_dir());
        // A downloaded profile's file lies below the user's folder; a bundled one has a full path.
        profile.set_storage_dir(entry->user_storage ? user.get_storage_dir() : std::string());
        profile.set(entry->id, entry->file);
        profile.is_exist = true;
    } else {
        // Wipes the path and folders of an earlier downloaded profile. `id` may refer to the very
        // string being wiped, so the next line reads the identifier from the entry.
        profile = CLutFile();
        profile.id = entry->id;
        profile.is_exist = false;
    }
    take_flags(*entry);
    return Error::ok();
}

Error State::update(const platform::User& user, const std::shared_ptr<processor::StreamInput>& inputs) {
    try {
        // Each step overwrites the identifier it is given, so it gets a copy.
        const std::string film_id = film.profile.id;
        if (Error error = update_film_profile(film_id, user)) return error;
        const std::string print_id = print.print_media.profile.id;
        if (Error error = update_print_profile(print_id, user)) return error;
        const std::string camera_id = input.camera.profile.id;
        return update_camera_profile(camera_id, user, inputs);
    } catch (...) {
        return current_exception_error();
    }
}

void State::clear_caches() {
    // Local paths and is_exist stay, so get_path() gives the bare local path until the next
    // update().
    for (CLutFile* profile : {&film.profile, &print.print_media.profile, &input.camera.profile}) {
        profile->set_cache_dir(std::string());
        profile->set_storage_dir(std::string());
    }
}

Error State::store(std::ostream& out, const platform::User& user) const {
    try {
        // A film profile missing from the store ends update() before the print and camera steps,
        // and those two references are then written as this state held them.
        State resolved(*this);
        // A profile missing from the user's stores is stored as chosen; it does not stop the store.
        (void)resolved.update(user, nullptr);
        return state_json::write(out, resolved);
    } catch (...) {
        return current_exception_error();
    }
}

Error State::restore(std::istream& in, const platform::User& user,
                     const std::shared_ptr<processor::StreamInput>& inputs) {
    try {
        if (!inputs) return Error(CommonError::exception, error_string(no_stream_inputs_message));
        State restored(*this);
        if (Error error = state_json::read(in, restored)) return error;
        // The document names the space; its transforms come from the list.
        restored.input.space =
            inputs->get_source_by_index(inputs->get_source_index_by_id(restored.input.space.id.str()));
        const Error result = restored.update(user, inputs);
        // Runs even when `result` is an error: a document whose film profile is not in the store
        // still replaces the state, and the caller gets the store's error. Plain assignment would
        // rebuild the all-ones hash that drop_file() leaves for an empty identifier.
        assign_with_hashes(restored);
        return result;
    } catch (...) {
        return current_exception_error();
    }
}

}  // namespace tamsolen
