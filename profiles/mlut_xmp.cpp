#include "profiles/mlut_xmp.h"

#include <exiv2/exiv2.hpp>
#include <utility>

#include "foundation/file.h"
#include "foundation/log.h"
#include "profiles/lut_xmp_support.h"

namespace tamsolen {
namespace {

const std::string xmp_meta_prefix = "Xmp.Tamsolen.mlutAttributes.undo[1]/rdf:";
const std::string xmp_clut_prefix = "Xmp.Tamsolen.mlutClutList.undo[1]/rdf:";
constexpr const char* kind = "mlut";
constexpr const char* cache_name_prefix = "mlut_";
constexpr int max_payloads = 3;

// clang-format off
const std::vector<std::string> keys = {
    "nsid", "nscaption", "nsdescription", "nsrevision", "nscolorType", "nsISOIndex",
    "nsexpandBlendingMode", "nsexpandImpact", "nsauthor", "nsmaintainer", "nslutSize", "nsfilmType",
    "nslutType", "nsisPrinted", "nsisPrintMedia", "nsisPhotoEnabled", "nsisVideoEnabled", "nstags",
    "serial", "datetime"};
// clang-format on

constexpr std::int64_t default_ISO_index = 100;
constexpr float default_expand_impact = 1.0f;

}  // namespace

MLutXmp::MLutXmp() = default;
MLutXmp::MLutXmp(std::string path, std::string cache_dir)
    : path_(std::move(path)), cache_dir_(std::move(cache_dir)) {}
MLutXmp::MLutXmp(const MLutXmp& other)
    : path_(other.path_), attributes_(other.attributes_), cluts_(other.cluts_) {}
MLutXmp::MLutXmp(MLutXmp&& other) noexcept = default;
MLutXmp& MLutXmp::operator=(const MLutXmp& other) = default;
MLutXmp& MLutXmp::operator=(MLutXmp&& other) noexcept = default;
MLutXmp::~MLutXmp() = default;

nonstd::expected<MLutXmp> MLutXmp::Open(const std::string& path) {
    return Open(path, LutKey());
}

nonstd::expected<MLutXmp> MLutXmp::Open(const std::string& path, const LutKey& key) {
    return Open(path, key, std::string(), false);
}

nonstd::expected<MLutXmp> MLutXmp::Open(const std::string& path, const LutKey& key,
                                        const std::string& cache_dir, bool refresh) {
    return lut_xmp::open_file<MLutXmp>(path, key, cache_dir, refresh, kind, &read_cache, &parse);
}

nonstd::expected<MLutXmp> MLutXmp::Create(const std::string& text) {
    return Create(text, LutKey());
}

nonstd::expected<MLutXmp> MLutXmp::Create(const std::string& text, const LutKey& key) {
    return parse(text, key, std::string(), std::string());
}

nonstd::expected<MLutXmp> MLutXmp::parse(const std::string& text, const LutKey& key, const std::string& path,
                                         const std::string& cache_dir) {
    try {
        std::vector<std::string> payload_keys;
        for (int n = 1; n <= max_payloads; ++n)
            payload_keys.push_back(lut_xmp::payload_key(xmp_clut_prefix, n));
        auto packet = lut_xmp::read_packet(text, key, payload_keys, kind, path);
        if (!packet) return nonstd::make_unexpected(packet.error());
        MLutXmp reader(path, cache_dir);
        reader.attributes_ = std::move(packet->attributes);
        reader.cluts_ = std::move(packet->payloads);

        if (!cache_dir.empty()) {
            if (const Error error = reader.write_cache(key)) return nonstd::make_unexpected(error);
        }
        return reader;
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error(CommonError::exception, e.what()));
    }
}

std::optional<MLutXmp> MLutXmp::read_cache(const std::string& path, const LutKey& key,
                                           const std::string& cache_dir) {
    MLutXmp reader(path, cache_dir);
    const lut_xmp::CacheLayout layout{reader.get_cache_meta_path(),
                                      [&](std::size_t index) { return reader.get_cache_clut_path(index); },
                                      true};
    auto entry = lut_xmp::read_cache(path, layout, key);
    if (!entry) return std::nullopt;
    reader.attributes_ = std::move(entry->attributes);
    reader.cluts_ = std::move(entry->luts);
    log::print(" *** MLutXmp: %s served from the cache\n", path.c_str());
    return reader;
}

Error MLutXmp::write_cache(const LutKey& key) const {
    const lut_xmp::CacheLayout layout{get_cache_meta_path(),
                                      [&](std::size_t index) { return get_cache_clut_path(index); }, true};
    return lut_xmp::write_cache(layout, attributes_, cluts_, key, kind, path_);
}

std::unique_ptr<Exiv2::Value> MLutXmp::get_value(const std::string& name) const {
    return lut_xmp::find_value(attributes_, xmp_meta_prefix + name);
}

const std::vector<std::string>& MLutXmp::get_key_list() const {
    return keys;
}

std::string MLutXmp::text_of(const std::string& name) const {
    return lut_xmp::text_value(attributes_, xmp_meta_prefix + name).value_or(std::string());
}

std::int64_t MLutXmp::integer_of(const std::string& name, std::int64_t absent) const {
    return lut_xmp::integer_value(attributes_, xmp_meta_prefix + name).value_or(absent);
}

bool MLutXmp::flag_of(const std::string& name) const {
    return lut_xmp::flag_value(attributes_, xmp_meta_prefix + name);
}

std::string MLutXmp::get_id() const {
    if (auto id = lut_xmp::text_value(attributes_, xmp_meta_prefix + "nsid")) return *id;
    if (std::string caption = get_caption(); !caption.empty()) return caption;
    return get_name();
}

std::int64_t MLutXmp::get_revision() const {
    return integer_of("nsrevision", 0);
}
std::time_t MLutXmp::get_datetime() const {
    return lut_xmp::datetime_value(attributes_, xmp_meta_prefix + "datetime");
}
std::string MLutXmp::get_caption() const {
    return text_of("nscaption");
}
std::string MLutXmp::get_description() const {
    return text_of("nsdescription");
}
std::string MLutXmp::get_tags() const {
    return text_of("nstags");
}
std::string MLutXmp::get_author() const {
    return text_of("nsauthor");
}
std::string MLutXmp::get_maintainer() const {
    return text_of("nsmaintainer");
}
bool MLutXmp::is_photo_enabled() const {
    return flag_of("nsisPhotoEnabled");
}
bool MLutXmp::is_video_enabled() const {
    return flag_of("nsisVideoEnabled");
}
MLutXmp::ColorType MLutXmp::get_color_type() const {
    return static_cast<ColorType>(integer_of("nscolorType", 0));
}
MLutXmp::FilmType MLutXmp::get_film_type() const {
    return static_cast<FilmType>(integer_of("nsfilmType", 0));
}
std::int64_t MLutXmp::get_ISO_index() const {
    return integer_of("nsISOIndex", default_ISO_index);
}
std::int64_t MLutXmp::get_expand_mode() const {
    return integer_of("nsexpandBlendingMode", 0);
}
float MLutXmp::get_expand_impact() const {
    return lut_xmp::float_value(attributes_, xmp_meta_prefix + "nsexpandImpact")
        .value_or(default_expand_impact);
}
bool MLutXmp::is_printed() const {
    return flag_of("nsisPrinted");
}
bool MLutXmp::is_print_media() const {
    return flag_of("nsisPrintMedia");
}
std::string MLutXmp::get_name() const {
    return file::deleting_extension(file::last_component(path_));
}

std::string MLutXmp::get_cache_path() const {
    return lut_xmp::cache_base(cache_dir_, cache_name_prefix, path_);
}
std::string MLutXmp::get_cache_meta_path() const {
    const std::string base = get_cache_path();
    return base.empty() ? base : base + ".meta";
}
std::string MLutXmp::get_cache_clut_path(std::size_t index) const {
    const std::string base = get_cache_path();
    return base.empty() ? base : base + ".clut" + std::to_string(index);
}

}  // namespace tamsolen
