#pragma once

// Pieces the camera and film LUT file readers share: the XMP parse, payload deciphering, attribute
// reading and the reader cache. Not part of the library's public interface.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "profiles/blowfish.h"
#include "profiles/lut_xmp_attributes.h"

namespace Exiv2 {
class XmpData;
}

namespace tamsolen::lut_xmp {

using Bytes = std::vector<std::uint8_t>;

// Exiv2's XMP toolkit is set up by the first decode and torn down by terminate(); neither is safe
// against a second thread doing the same, so every decode runs under one process-wide lock.
// Returns Exiv2's result: 0 on success.
int decode_packet(const std::string& text, Exiv2::XmpData& data);

// The key of LUT payload n (from 1).
std::string payload_key(const std::string& payload_prefix, int n);

// Payloads and cache files use the caller's key; a reader without one uses the fallback key for the
// cache files it writes.
Blowfish make_cipher(const LutKey& key);

// Base64 text -> Blowfish-CBC ciphertext -> plain bytes. False when the ciphertext is empty, not whole
// blocks, or its padding is wrong (a wrong key or damaged payload).
bool decipher_payload(Blowfish& cipher, const std::string& base64_text, Bytes& plain);

XmpAttributeMap clone_attributes(const XmpAttributeMap& attributes);
void store_attributes(
    const Exiv2::XmpData& data, XmpAttributeMap& attributes,
    const std::function<bool(const std::string& key, const std::string& text)>& take_payload);

std::unique_ptr<Exiv2::Value> find_value(const XmpAttributeMap& attributes, const std::string& key);
std::optional<std::string> text_value(const XmpAttributeMap& attributes, const std::string& key);
std::optional<std::int64_t> integer_value(const XmpAttributeMap& attributes, const std::string& key);
std::optional<float> float_value(const XmpAttributeMap& attributes, const std::string& key);
// True exactly when the text is "True".
bool flag_value(const XmpAttributeMap& attributes, const std::string& key);
// ISO 8601 text; the current time when absent.
std::time_t datetime_value(const XmpAttributeMap& attributes, const std::string& key);

// cache_dir + "/" (unless it ends with one) + name_prefix + decimal hash of the LUT file's path; empty
// without a cache folder.
std::string cache_base(const std::string& cache_dir, const char* name_prefix, const std::string& path);

// The whole file as text; nullopt when it cannot be opened or read.
std::optional<std::string> read_text_file(const std::string& path);

// True when the cache folder is given and writable.
bool cache_usable(const std::string& cache_dir);

struct CacheEntry {
    XmpAttributeMap attributes;
    std::vector<Bytes> luts;
};

// Where a cache entry keeps its LUT files, and whether its meta file counts them ("lut_count").
struct CacheLayout {
    std::string meta_path;
    std::function<std::string(std::size_t index)> lut_path;
    bool counted;
};

// A cache entry that is complete, deciphers under the key and is not older than the LUT file (when
// that still exists). nullopt on any miss: a missing, stale, broken or foreign entry is read again from
// the LUT file.
std::optional<CacheEntry> read_cache(const std::string& source_path, const CacheLayout& layout,
                                     const LutKey& key);

// Writes the LUT files, then the meta file, each under a temporary name renamed into place, so that a
// crash never leaves a partial entry behind. A file that cannot be written is skipped; throws only on
// failures of building the entry (such as text JSON cannot hold).
void write_cache(const CacheLayout& layout, const XmpAttributeMap& attributes, const std::vector<Bytes>& luts,
                 const LutKey& key);

// The open road both readers share: a fresh cache entry when the cache may be used, else the file
// itself. Every standard exception becomes a 502 with its text.
template <class Reader>
nonstd::expected<Reader> open_file(const std::string& path, const LutKey& key, const std::string& cache_dir,
                                   bool refresh, Error (*not_opened)(const std::string& path),
                                   std::optional<Reader> (*read_cached)(const std::string&, const LutKey&,
                                                                        const std::string&),
                                   nonstd::expected<Reader> (*parse)(const std::string&, const LutKey&,
                                                                     const std::string&,
                                                                     const std::string&)) {
    try {
        if (!refresh && cache_usable(cache_dir)) {
            if (auto cached = read_cached(path, key, cache_dir)) return std::move(*cached);
        }
        const auto text = read_text_file(path);
        if (!text) return nonstd::make_unexpected(not_opened(path));
        return parse(*text, key, path, cache_dir);
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error(CommonError::not_found, e.what()));
    }
}

}  // namespace tamsolen::lut_xmp
