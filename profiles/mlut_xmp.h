#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "profiles/lut_xmp_attributes.h"

namespace tamsolen {

// Reader of film and print profile LUT files (".mlut"): an XMP packet of attributes and up to three
// enciphered LUT payloads (encoded images of square LUTs), with an optional disk cache of what it read.
class MLutXmp {
  public:
    enum class ColorType : std::int32_t { color = 0, monochrome = 1 };
    enum class FilmType : std::int32_t { negative = 0, positive = 1 };

    using Bytes = std::vector<std::uint8_t>;

    MLutXmp();
    // The copy has no cache folder.
    MLutXmp(const MLutXmp& other);
    MLutXmp(MLutXmp&& other) noexcept;
    MLutXmp& operator=(const MLutXmp& other);
    MLutXmp& operator=(MLutXmp&& other) noexcept;
    ~MLutXmp();

    static nonstd::expected<MLutXmp> Open(const std::string& path);
    static nonstd::expected<MLutXmp> Open(const std::string& path, const LutKey& key);
    // With a writable cache folder a fresh cache entry serves the open; otherwise the file is read and
    // the cache rewritten. refresh skips the cache read.
    static nonstd::expected<MLutXmp> Open(const std::string& path, const LutKey& key,
                                          const std::string& cache_dir, bool refresh);

    static nonstd::expected<MLutXmp> Create(const std::string& text);
    static nonstd::expected<MLutXmp> Create(const std::string& text, const LutKey& key);

    static nonstd::expected<MLutXmp> parse(const std::string& text, const LutKey& key,
                                           const std::string& path, const std::string& cache_dir);

    // A clone of the attribute stored under the attribute prefix + name; null when there is none.
    std::unique_ptr<Exiv2::Value> get_value(const std::string& name) const;
    const std::vector<std::string>& get_key_list() const;

    std::string get_id() const;
    std::int64_t get_revision() const;
    std::time_t get_datetime() const;
    std::string get_caption() const;
    std::string get_description() const;
    std::string get_tags() const;
    std::string get_author() const;
    std::string get_maintainer() const;
    bool is_photo_enabled() const;
    bool is_video_enabled() const;
    ColorType get_color_type() const;
    FilmType get_film_type() const;
    std::int64_t get_ISO_index() const;
    std::int64_t get_expand_mode() const;
    float get_expand_impact() const;
    bool is_printed() const;
    bool is_print_media() const;
    // The file name of the path without its extension.
    std::string get_name() const;
    const std::vector<Bytes>& get_cluts() const { return cluts_; }

    const XmpAttributeMap& get_attributes() const { return attributes_; }

    // Empty when the reader has no cache folder.
    std::string get_cache_path() const;
    std::string get_cache_meta_path() const;
    std::string get_cache_clut_path(std::size_t index) const;

  private:
    MLutXmp(std::string path, std::string cache_dir);

    static std::optional<MLutXmp> read_cache(const std::string& path, const LutKey& key,
                                             const std::string& cache_dir);
    Error write_cache(const LutKey& key) const;
    std::string text_of(const std::string& name) const;
    std::int64_t integer_of(const std::string& name, std::int64_t absent) const;
    bool flag_of(const std::string& name) const;

    std::string path_;
    std::string cache_dir_;
    XmpAttributeMap attributes_;
    std::vector<Bytes> cluts_;
};

}  // namespace tamsolen
