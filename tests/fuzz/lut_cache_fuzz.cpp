// The disk cache of the profile LUT readers: a meta file (JSON) and enciphered LUT files beside it.
// Whatever they hold, an open takes a sound entry, or passes a broken one over and reads the LUT file
// itself (which is gone here, so the open fails cleanly).
//
// An input is the meta file's text, then for each LUT file the separator below and its bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "lut_files.h"
#include "profiles/camera_lut_xmp.h"
#include "profiles/mlut_xmp.h"

namespace {

namespace fixtures = tamsolen::fixtures;
using tamsolen::fuzz::Bytes;

constexpr std::string_view kSeparator = "\n--lut--\n";

// Where the two readers keep the cache of the one LUT file each reads.
struct Layout {
    std::string camera_file, film_file, cache_dir;
    std::string camera_meta, camera_clut;
    std::string film_meta;
    std::vector<std::string> film_cluts;
};

// Writes a LUT file of each kind and opens it with the cache, which writes the entries; the LUT
// files are then removed, so that every later open has the cache alone to go by.
const Layout& layout() {
    static const Layout made = [] {
        namespace fs = std::filesystem;
        Layout l;
        const std::string folder = tamsolen::fuzz::scratch();
        l.cache_dir = folder + "/cache";
        fs::create_directories(l.cache_dir);
        l.camera_file = folder + "/camera.clut";
        l.film_file = folder + "/film.mlut";
        const auto key = fixtures::test_key();
        fixtures::write_text_file(l.camera_file, fixtures::lut_packet(fixtures::camera_lut_file(key)));
        fixtures::write_text_file(l.film_file, fixtures::lut_packet(fixtures::film_lut_file(key, 3)));
        const auto camera = tamsolen::CameraLutXmp::Open(l.camera_file, key, l.cache_dir, true);
        const auto film = tamsolen::MLutXmp::Open(l.film_file, key, l.cache_dir, true);
        if (!camera || !film) tamsolen::fuzz::contradiction("the generated LUT files do not open");
        l.camera_meta = camera->get_cache_meta_path();
        l.camera_clut = camera->get_cache_clut_path();
        l.film_meta = film->get_cache_meta_path();
        for (std::size_t i = 0; i < film->get_cluts().size(); ++i) l.film_cluts.push_back(film->get_cache_clut_path(i));
        fs::remove(l.camera_file);
        fs::remove(l.film_file);
        return l;
    }();
    return made;
}

Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void append(Bytes& to, std::string_view text) {
    to.insert(to.end(), text.begin(), text.end());
}

// The entries the readers wrote, as inputs: the meta file and its LUT files.
tamsolen::fuzz::Seeds entries() {
    const Layout& l = layout();
    Bytes camera = file_bytes(l.camera_meta);
    append(camera, kSeparator);
    const Bytes clut = file_bytes(l.camera_clut);
    camera.insert(camera.end(), clut.begin(), clut.end());
    Bytes film = file_bytes(l.film_meta);
    for (const std::string& path : l.film_cluts) {
        append(film, kSeparator);
        const Bytes lut = file_bytes(path);
        film.insert(film.end(), lut.begin(), lut.end());
    }
    return {{"camera_entry", camera}, {"film_entry", film}};
}

std::vector<std::string_view> parts_of(std::string_view input) {
    std::vector<std::string_view> parts;
    for (std::size_t at; (at = input.find(kSeparator)) != std::string_view::npos;) {
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + kSeparator.size());
    }
    parts.push_back(input);
    return parts;
}

void write_or_remove(const std::string& path, const std::vector<std::string_view>& parts, std::size_t index) {
    if (index < parts.size()) {
        tamsolen::fuzz::write_file(path, parts[index].data(), parts[index].size());
    } else {
        std::filesystem::remove(path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tamsolen::fuzz::write_seeds_if_asked(entries);
    (void)layout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tamsolen::LutKey key = fixtures::test_key();
    const Layout& l = layout();
    const auto parts = parts_of(std::string_view(reinterpret_cast<const char*>(data), size));

    write_or_remove(l.camera_meta, parts, 0);
    write_or_remove(l.camera_clut, parts, 1);
    if (const auto camera = tamsolen::CameraLutXmp::Open(l.camera_file, key, l.cache_dir, false)) {
        if (camera->get_clut().empty()) tamsolen::fuzz::contradiction("a camera cache entry gave no LUT");
        (void)camera->get_id();
        (void)camera->get_revision();
        (void)camera->get_datetime();
        (void)camera->get_order();
    }

    write_or_remove(l.film_meta, parts, 0);
    for (std::size_t i = 0; i < l.film_cluts.size(); ++i) write_or_remove(l.film_cluts[i], parts, i + 1);
    if (const auto film = tamsolen::MLutXmp::Open(l.film_file, key, l.cache_dir, false)) {
        if (film->get_cluts().empty()) tamsolen::fuzz::contradiction("a film cache entry gave no LUT");
        (void)film->get_id();
        (void)film->get_datetime();
        (void)film->get_ISO_index();
        (void)film->get_expand_impact();
        (void)film->get_film_type();
    }
    return 0;
}
