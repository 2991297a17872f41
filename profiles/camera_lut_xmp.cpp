/*
 * Builds a reader from a packet's text or from a cache entry and answers queries on the attributes
 * it holds. Every Open overload ends in lut_xmp::open_file, which is handed read_cache and parse
 * as its two ways to get a reader; Create calls parse directly. Both ways fill the same attribute
 * map and LUT bytes. The getters look up that map on each call by prefix and name, and keep no
 * converted values.
 */
#include "profiles/camera_lut_xmp.h"

#include <exiv2/exiv2.hpp>
#include <utility>

#include "foundation/log.h"
#include "profiles/lut_xmp_support.h"

namespace tamsolen {
namespace {

// Put before a short name to form the full attribute key: "nsid" becomes
// "Xmp.Tamsolen.clutAttributes.undo[1]/rdf:nsid".
const std::string xmp_meta_prefix = "Xmp.Tamsolen.clutAttributes.undo[1]/rdf:";
const std::string xmp_clut_prefix = "Xmp.Tamsolen.mlutClutList.undo[1]/rdf:";
constexpr const char* kind = "clut";
constexpr const char* cache_name_prefix = "clut_";

// clang-format off
const std::vector<std::string> keys = {
    "nsrevision", "nsauthor", "nscaption", "nsdescription", "nsmaintainer", "nslutSize", "nsfilmType",
    "nslutType", "nstags", "serial", "datetime", "nsorder", "nsisPhotoEnabled", "nsisVideoEnabled", "nsid",
    "nsvendor", "nsmodel", "nsformat"};
// clang-format on

}  // namespace

CameraLutXmp::CameraLutXmp() = default;
CameraLutXmp::CameraLutXmp(std::string path, std::string cache_dir)
    : path_(std::move(path)), cache_dir_(std::move(cache_dir)) {}
// cache_dir_ is left out on purpose and stays empty; a member added to the class must be added
// here by hand.
CameraLutXmp::CameraLutXmp(const CameraLutXmp& other)
    : path_(other.path_), attributes_(other.attributes_), clut_(other.clut_) {}
CameraLutXmp::CameraLutXmp(CameraLutXmp&& other) noexcept = default;
CameraLutXmp& CameraLutXmp::operator=(const CameraLutXmp& other) = default;
CameraLutXmp& CameraLutXmp::operator=(CameraLutXmp&& other) noexcept = default;
CameraLutXmp::~CameraLutXmp() = default;

nonstd::expected<CameraLutXmp> CameraLutXmp::Open(const std::string& path) {
    return Open(path, LutKey());
}

nonstd::expected<CameraLutXmp> CameraLutXmp::Open(const std::string& path, const LutKey& key) {
    // The empty folder name means that no cache is used, so there is nothing to refresh either.
    return Open(path, key, std::string(), false);
}

nonstd::expected<CameraLutXmp> CameraLutXmp::Open(const std::string& path, const LutKey& key,
                                                  const std::string& cache_dir, bool refresh) {
    // The two functions must keep the signatures open_file expects. read_cache is private, but its
    // address may be taken here because this is a member.
    return lut_xmp::open_file<CameraLutXmp>(path, key, cache_dir, refresh, kind, &read_cache, &parse);
}

nonstd::expected<CameraLutXmp> CameraLutXmp::Create(const std::string& text) {
    return Create(text, LutKey());
}

nonstd::expected<CameraLutXmp> CameraLutXmp::Create(const std::string& text, const LutKey& key) {
    // Text has no file behind it, so both the path and the cache folder are empty, and parse then
    // writes no cache.
    return parse(text, key, std::string(), std::string());
}

// Reads the packet, moves its parts into a new reader and, when a cache folder is given, stores
// them there. Failures come back as an unexpected value, including anything thrown that derives
// from std::exception.
nonstd::expected<CameraLutXmp> CameraLutXmp::parse(const std::string& text, const LutKey& key,
                                                   const std::string& path, const std::string& cache_dir) {
    try {
        // A single payload key is requested, with index 1, because the file carries one LUT.
        auto packet = lut_xmp::read_packet(text, key, {lut_xmp::payload_key(xmp_clut_prefix, 1)}, kind, path);
        if (!packet) return nonstd::make_unexpected(packet.error());
        CameraLutXmp reader(path, cache_dir);
        reader.attributes_ = std::move(packet->attributes);
        // back() on an empty vector is undefined, hence the test. Without a payload the reader is
        // still returned, with an empty LUT.
        if (!packet->payloads.empty()) reader.clut_ = std::move(packet->payloads.back());

        if (!cache_dir.empty()) {
            // A true Error means failure. It fails the whole call, even though the packet itself
            // was read.
            if (const Error error = reader.write_cache(key)) return nonstd::make_unexpected(error);
        }
        return reader;
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error(CommonError::exception, e.what()));
    }
}

// Returns nullopt on a miss, which is not reported as an error. The reader is created first
// because its path and cache folder determine the names of the cache files.
std::optional<CameraLutXmp> CameraLutXmp::read_cache(const std::string& path, const LutKey& key,
                                                     const std::string& cache_dir) {
    CameraLutXmp reader(path, cache_dir);
    const std::string clut_path = reader.get_cache_clut_path();
    // The index is ignored, as there is one LUT file. The lambda refers to clut_path, which must
    // therefore outlive the layout.
    const lut_xmp::CacheLayout layout{reader.get_cache_meta_path(), [&](std::size_t) { return clut_path; },
                                      false};
    auto entry = lut_xmp::read_cache(path, layout, key);
    if (!entry) return std::nullopt;
    reader.attributes_ = std::move(entry->attributes);
    reader.clut_ = std::move(entry->luts.front());
    log::print(" *** CameraLutXmp: %s served from the cache\n", path.c_str());
    return reader;
}

Error CameraLutXmp::write_cache(const LutKey& key) const {
    const std::string clut_path = get_cache_clut_path();
    const lut_xmp::CacheLayout layout{get_cache_meta_path(), [&](std::size_t) { return clut_path; }, false};
    // The LUT is wrapped in a list of one, matching the front() taken in read_cache.
    return lut_xmp::write_cache(layout, attributes_, {clut_}, key, kind, path_);
}

std::unique_ptr<Exiv2::Value> CameraLutXmp::get_value(const std::string& name) const {
    return lut_xmp::find_value(attributes_, xmp_meta_prefix + name);
}

const std::vector<std::string>& CameraLutXmp::get_key_list() const {
    return keys;
}

// An absent text reads as an empty string; callers that must tell the two apart use
// lut_xmp::text_value, as get_id does.
std::string CameraLutXmp::text_of(const std::string& name) const {
    return lut_xmp::text_value(attributes_, xmp_meta_prefix + name).value_or(std::string());
}

std::int64_t CameraLutXmp::integer_of(const std::string& name, std::int64_t absent) const {
    return lut_xmp::integer_value(attributes_, xmp_meta_prefix + name).value_or(absent);
}

bool CameraLutXmp::flag_of(const std::string& name) const {
    return lut_xmp::flag_value(attributes_, xmp_meta_prefix + name);
}

// Without a stored id, one is joined from three attributes: vendor A, model B and format C give
// "A-B-C". Absent parts are left empty but keep their dashes, so with none of them the result is
// "--".
std::string CameraLutXmp::get_id() const {
    if (auto id = lut_xmp::text_value(attributes_, xmp_meta_prefix + "nsid")) return *id;
    return get_vendor() + "-" + get_model() + "-" + get_format();
}

std::int64_t CameraLutXmp::get_revision() const {
    // 0 also stands for a missing revision.
    return integer_of("nsrevision", 0);
}
std::time_t CameraLutXmp::get_datetime() const {
    return lut_xmp::datetime_value(attributes_, xmp_meta_prefix + "datetime");
}
std::string CameraLutXmp::get_caption() const {
    return text_of("nscaption");
}
std::string CameraLutXmp::get_description() const {
    return text_of("nsdescription");
}
std::string CameraLutXmp::get_tags() const {
    return text_of("nstags");
}
std::string CameraLutXmp::get_author() const {
    return text_of("nsauthor");
}
std::string CameraLutXmp::get_maintainer() const {
    return text_of("nsmaintainer");
}
bool CameraLutXmp::is_photo_enabled() const {
    return flag_of("nsisPhotoEnabled");
}
bool CameraLutXmp::is_video_enabled() const {
    return flag_of("nsisVideoEnabled");
}
std::string CameraLutXmp::get_vendor() const {
    return text_of("nsvendor");
}
std::string CameraLutXmp::get_model() const {
    return text_of("nsmodel");
}
std::string CameraLutXmp::get_format() const {
    return text_of("nsformat");
}
std::int64_t CameraLutXmp::get_order() const {
    return integer_of("nsorder", 0);
}

std::string CameraLutXmp::get_cache_path() const {
    return lut_xmp::cache_base(cache_dir_, cache_name_prefix, path_);
}
std::string CameraLutXmp::get_cache_meta_path() const {
    const std::string base = get_cache_path();
    // An empty base stays empty, so that a reader without a cache does not yield the bare name
    // ".meta".
    return base.empty() ? base : base + ".meta";
}
std::string CameraLutXmp::get_cache_clut_path() const {
    const std::string base = get_cache_path();
    // Shares its base with the attribute file, so the two files of an entry differ only in their
    // suffix.
    return base.empty() ? base : base + ".clut";
}

}  // namespace tamsolen
