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

// Message texts; the first argument is the kind of file, "clut" or "mlut".
inline constexpr const char* not_opened_message = "%s xmp file %s could not be opened or found";
inline constexpr const char* not_parsed_message = "%s xmp file %s could not be parsed";
inline constexpr const char* not_deciphered_message = "%s xmp file %s could not be deciphered";
inline constexpr const char* not_cached_message = "%s xmp file %s could not be writen to cache: %s";

// What a packet holds for a reader: the attributes, and the payloads deciphered in packet order with
// one cipher (they form one chain). Without a key nothing is deciphered and the payload items stay
// attributes. An empty or undecodable packet is a 504, and so is a payload that does not decipher.
struct Packet {
    XmpAttributeMap attributes;
    std::vector<Bytes> payloads;
};
nonstd::expected<Packet> read_packet(const std::string& text, const LutKey& key,
                                     const std::vector<std::string>& payload_keys, const char* kind,
                                     const std::string& path);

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
// crash never leaves a partial entry behind. A file that cannot be written is skipped; building the
// entry can fail (text that JSON cannot hold), which is a 504.
Error write_cache(const CacheLayout& layout, const XmpAttributeMap& attributes,
                  const std::vector<Bytes>& luts, const LutKey& key, const char* kind,
                  const std::string& path);

// The open road both readers share: a fresh cache entry when the cache may be used, else the file
// itself. Every standard exception becomes a 502 with its text.
template <class Reader>
nonstd::expected<Reader> open_file(
    const std::string& path, const LutKey& key, const std::string& cache_dir, bool refresh, const char* kind,
    std::optional<Reader> (*read_cached)(const std::string&, const LutKey&, const std::string&),
    nonstd::expected<Reader> (*parse)(const std::string&, const LutKey&, const std::string&,
                                      const std::string&)) {
    try {
        if (!refresh && cache_usable(cache_dir)) {
            if (auto cached = read_cached(path, key, cache_dir)) return std::move(*cached);
        }
        const auto text = read_text_file(path);
        if (!text) {
            return nonstd::make_unexpected(
                Error(CommonError::not_found, error_string(not_opened_message, kind, path.c_str())));
        }
        return parse(*text, key, path, cache_dir);
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error(CommonError::not_found, e.what()));
    }
}

}  // namespace tamsolen::lut_xmp
