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

// Reader of camera profile LUT files (".clut"): an XMP packet of attributes and one enciphered LUT
// payload (an encoded image of a square LUT), with an optional disk cache of what it read.
class CameraLutXmp {
  public:
    using Bytes = std::vector<std::uint8_t>;

    CameraLutXmp();
    // The copy has no cache folder.
    CameraLutXmp(const CameraLutXmp& other);
    CameraLutXmp(CameraLutXmp&& other) noexcept;
    CameraLutXmp& operator=(const CameraLutXmp& other);
    CameraLutXmp& operator=(CameraLutXmp&& other) noexcept;
    ~CameraLutXmp();

    static nonstd::expected<CameraLutXmp> Open(const std::string& path);
    static nonstd::expected<CameraLutXmp> Open(const std::string& path, const LutKey& key);
    // With a writable cache folder a fresh cache entry serves the open; otherwise the file is read and
    // the cache rewritten. refresh skips the cache read.
    static nonstd::expected<CameraLutXmp> Open(const std::string& path, const LutKey& key,
                                               const std::string& cache_dir, bool refresh);

    static nonstd::expected<CameraLutXmp> Create(const std::string& text);
    static nonstd::expected<CameraLutXmp> Create(const std::string& text, const LutKey& key);

    static nonstd::expected<CameraLutXmp> parse(const std::string& text, const LutKey& key,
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
    std::string get_vendor() const;
    std::string get_model() const;
    std::string get_format() const;
    std::int64_t get_order() const;
    const Bytes& get_clut() const { return clut_; }

    const XmpAttributeMap& get_attributes() const { return attributes_; }

    // Empty when the reader has no cache folder.
    std::string get_cache_path() const;
    std::string get_cache_meta_path() const;
    std::string get_cache_clut_path() const;

  private:
    CameraLutXmp(std::string path, std::string cache_dir);

    static std::optional<CameraLutXmp> read_cache(const std::string& path, const LutKey& key,
                                                  const std::string& cache_dir);
    Error write_cache(const LutKey& key) const;
    std::string text_of(const std::string& name) const;
    std::int64_t integer_of(const std::string& name, std::int64_t absent) const;
    bool flag_of(const std::string& name) const;

    std::string path_;
    std::string cache_dir_;
    XmpAttributeMap attributes_;
    Bytes clut_;
};

}  // namespace tamsolen
