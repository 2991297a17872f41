/*
 * Decodes XMP packets into deciphered LUT payloads and a map of the remaining attributes, and
 * keeps both in a file cache. read_packet does the decoding, and the value helpers read single
 * attributes from the map without changing it. write_cache stores the LUTs enciphered and the
 * attributes as JSON, and read_cache accepts an entry only if all its parts are present, readable
 * and no older than the source. The LUT files are written before the meta file, because a reader
 * starts from the meta file.
 */
#include "profiles/lut_xmp_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "foundation/access.h"
#include "foundation/base64.h"
#include "foundation/times.h"
#include "profiles/cipher_settings.h"
#include "profiles/profile_info_protocol.h"

namespace tamsolen::lut_xmp {
namespace {

// The XMP toolkit behind Exiv2 keeps state for the whole process, so decoding has to go one at a
// time. Going through decode_packet is the way to get this lock.
std::mutex& xmp_toolkit_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Modification time in nanoseconds; nullopt when the file is not there.
std::optional<std::int64_t> modification_time(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // Widened to 64 bits before multiplying, since a count of seconds times a billion would not
    // fit in 32 bits.
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// An empty file gives an empty buffer, while nullopt means that it could not be read.
std::optional<Bytes> read_binary_file(const std::string& path) {
    std::ifstream input(path, std::ios::binary);
    if (!input) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) return std::nullopt;
    return bytes;
}

// Writes through a temporary file in the same folder and renames it over the target. False (and no
// trace left) when any step fails.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size) {
    // mkstemp needs the six X at the end and overwrites them with the real name. Staying in the
    // target's folder keeps the rename within one file system, where it replaces the target in a
    // single step.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        // An interrupted write is repeated from the same place. A short write moves the position
        // on, and a result of 0 ends the loop as a failure.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    // The data has to reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even after an earlier
    // failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

std::string meta_json(const XmpAttributeMap& attributes, bool counted, std::size_t lut_count) {
    nlohmann::json meta = nlohmann::json::object();
    // Puts the array there even when no attribute follows, because read_cache rejects a meta file
    // without one.
    meta["meta"] = nlohmann::json::parse("[]");
    for (const auto& [item_key, value] : attributes) {
        if (!value) continue;
        meta["meta"].push_back({{"key", item_key},
                                {"type_id", static_cast<int>(value->typeId())},
                                {"value", value->toString()}});
    }
    if (counted) meta["lut_count"] = lut_count;
    return meta.dump();
}

}  // namespace

int decode_packet(const std::string& text, Exiv2::XmpData& data) {
    std::lock_guard lock(xmp_toolkit_mutex());
    const int result = Exiv2::XmpParser::decode(data, text);
    // Shuts down the toolkit for the whole process, which is why the lock must cover this call as
    // well as the decoding.
    Exiv2::XmpParser::terminate();
    return result;
}

// Builds the key of one list item: with n = 1 the prefix is followed by clutList[1].
std::string payload_key(const std::string& payload_prefix, int n) {
    return payload_prefix + "clutList[" + std::to_string(n) + "]";
}

// An empty key is replaced by the fallback key, so cache files can be enciphered and read back
// even without a profile key.
Blowfish make_cipher(const LutKey& key) {
    return Blowfish(key.empty() ? cipher::fallback_key() : key);
}

bool decipher_payload(Blowfish& cipher, const std::string& base64_text, Bytes& plain) {
    Bytes encoded(base64_text.begin(), base64_text.end());
    Bytes ciphertext;
    base64::decode(encoded, ciphertext);
    return cipher.decrypt(ciphertext, plain);
}

// Splits the packet into payloads and attributes. Payloads come out in packet order, not in the
// order of payload_keys.
nonstd::expected<Packet> read_packet(const std::string& text, const LutKey& key,
                                     const std::vector<std::string>& payload_keys, const char* kind,
                                     const std::string& path) {
    Exiv2::XmpData data;
    // An empty packet decodes to nothing at all; it is no LUT file either.
    if (text.empty() || decode_packet(text, data) != 0) {
        return nonstd::make_unexpected(
            Error(CommonError::not_valid, error_string(not_parsed_message, kind, path.c_str())));
    }
    Blowfish cipher = make_cipher(key);
    Packet packet;
    for (const auto& item : data) {
        const std::string item_key = item.key();
        // Without a key the payloads are not deciphered and stay among the attributes as they are.
        if (!key.empty() &&
            std::find(payload_keys.begin(), payload_keys.end(), item_key) != payload_keys.end()) {
            Bytes plain;
            // One payload that fails rejects the whole packet, so callers do not get a partial set
            // of LUTs.
            if (!decipher_payload(cipher, item.toString(), plain)) {
                return nonstd::make_unexpected(
                    Error(CommonError::not_valid, error_string(not_deciphered_message, kind, path.c_str())));
            }
            packet.payloads.push_back(std::move(plain));
            continue;
        }
        // getValue hands out a copy, and release passes its ownership to the map. If a key occurs
        // twice, the later value stays.
        packet.attributes.insert_or_assign(item_key,
                                           std::unique_ptr<Exiv2::Value>(item.getValue().release()));
    }
    return packet;
}

// Returns a copy that the caller owns; null stands for a missing key as well as an empty entry.
std::unique_ptr<Exiv2::Value> find_value(const XmpAttributeMap& attributes, const std::string& key) {
    const auto found = attributes.find(key);
    if (found == attributes.end() || !found->second) return nullptr;
    return std::unique_ptr<Exiv2::Value>(found->second->clone().release());
}

std::optional<std::string> text_value(const XmpAttributeMap& attributes, const std::string& key) {
    const auto found = attributes.find(key);
    if (found == attributes.end() || !found->second) return std::nullopt;
    return found->second->toString();
}

std::optional<std::int64_t> integer_value(const XmpAttributeMap& attributes, const std::string& key) {
    const auto found = attributes.find(key);
    if (found == attributes.end() || !found->second) return std::nullopt;
    return found->second->toLong(0);
}

std::optional<float> float_value(const XmpAttributeMap& attributes, const std::string& key) {
    const auto found = attributes.find(key);
    if (found == attributes.end() || !found->second) return std::nullopt;
    return found->second->toFloat(0);
}

// Only the exact text "True" counts, so "true", "1" and a missing key all give false.
bool flag_value(const XmpAttributeMap& attributes, const std::string& key) {
    return text_value(attributes, key) == "True";
}

// A missing attribute yields the current time, so the result then changes from call to call.
std::time_t datetime_value(const XmpAttributeMap& attributes, const std::string& key) {
    const auto text = text_value(attributes, key);
    return text ? time::get_iso8601_time(*text) : std::time(nullptr);
}

// A folder with or without a final slash gives the same base. The number is a hash of the path and
// not of the contents, so a changed file keeps its cache name and is caught by the time check in
// read_cache.
std::string cache_base(const std::string& cache_dir, const char* name_prefix, const std::string& path) {
    if (cache_dir.empty()) return {};
    std::string base = cache_dir;
    if (base.back() != '/') base += '/';
    return base + name_prefix + std::to_string(network::ProfileInfoProtocol::get_hash(path));
}

std::optional<std::string> read_text_file(const std::string& path) {
    std::ifstream input(path, std::ios::binary);
    if (!input) return std::nullopt;
    input.seekg(0, std::ios::end);
    const auto size = input.tellg();
    if (size < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    input.seekg(0, std::ios::beg);
    input.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reading fewer bytes than the measured size sets the fail state, so a file that shrank in
    // between is rejected. An empty file passes as empty text.
    if (!input) return std::nullopt;
    return text;
}

bool cache_usable(const std::string& cache_dir) {
    return !cache_dir.empty() && !platform::access(cache_dir, W_OK);
}

// Any doubt about an entry gives nullopt, never a partial result.
std::optional<CacheEntry> read_cache(const std::string& source_path, const CacheLayout& layout,
                                     const LutKey& key) {
    const auto source_time = modification_time(source_path);
    auto fresh = [&](const std::string& cache_file) {
        const auto cache_time = modification_time(cache_file);
        // Equal times count as fresh: for a source at 100, a cache file at 100 is used and one at
        // 99 is not. If the source is gone, any existing cache file passes.
        return cache_time && (!source_time || *cache_time >= *source_time);
    };
    if (!fresh(layout.meta_path)) return std::nullopt;

    const auto meta_text = read_text_file(layout.meta_path);
    if (!meta_text) return std::nullopt;
    // With exceptions switched off, bad JSON gives a discarded value, which the object test below
    // turns away.
    const auto meta = nlohmann::json::parse(*meta_text, nullptr, false);
    if (!meta.is_object() || !meta.contains("meta") || !meta["meta"].is_array()) return std::nullopt;

    // Layouts that are not counted hold a single LUT and have no lut_count in their meta file.
    std::size_t lut_count = 1;
    if (layout.counted) {
        const auto count = meta.find("lut_count");
        if (count == meta.end() || !count->is_number_unsigned()) return std::nullopt;
        lut_count = count->get<std::size_t>();
    }
    // Without a LUT the entry was written by a reader that could not decipher anything: never trusted.
    if (lut_count == 0 || lut_count > 3) return std::nullopt;

    CacheEntry entry;
    for (std::size_t index = 0; index < lut_count; ++index) {
        const std::string lut_path = layout.lut_path(index);
        if (!fresh(lut_path)) return std::nullopt;
        const auto ciphertext = read_binary_file(lut_path);
        if (!ciphertext) return std::nullopt;
        Bytes plain;
        // A wrong key or a damaged file can show up as a failed decryption or as empty output;
        // both discard the entry.
        if (!make_cipher(key).decrypt(*ciphertext, plain) || plain.empty()) return std::nullopt;
        entry.luts.push_back(std::move(plain));
    }

    for (const auto& element : meta["meta"]) {
        if (!element.is_object()) return std::nullopt;
        const auto item_key = element.find("key");
        const auto item_value = element.find("value");
        if (item_key == element.end() || item_value == element.end() || !item_key->is_string() ||
            !item_value->is_string()) {
            return std::nullopt;
        }
        // Every value comes back as text, whatever type it had before caching, because the stored
        // type_id is not used here.
        entry.attributes.insert_or_assign(item_key->get<std::string>(), std::make_unique<Exiv2::XmpTextValue>(
                                                                            item_value->get<std::string>()));
    }
    return entry;
}

// An error is returned only if the attributes cannot be turned into JSON, for example because of
// invalid UTF-8. Failed file writes still return ok, since the cache is optional.
Error write_cache(const CacheLayout& layout, const XmpAttributeMap& attributes,
                  const std::vector<Bytes>& luts, const LutKey& key, const char* kind,
                  const std::string& path) {
    std::string meta_text;
    try {
        // Done before any file is touched, so a failure here leaves the existing entry as it was.
        meta_text = meta_json(attributes, layout.counted, luts.size());
    } catch (const std::exception& e) {
        return Error(CommonError::not_valid, error_string(not_cached_message, kind, path.c_str(), e.what()));
    }
    for (std::size_t index = 0; index < luts.size(); ++index) {
        Bytes ciphertext;
        make_cipher(key).encrypt(luts[index], ciphertext);
        if (!write_file_atomically(layout.lut_path(index), ciphertext.data(), ciphertext.size())) {
            // The older meta file must not vouch for a set of LUT files that is now mixed.
            std::remove(layout.meta_path.c_str());
            return Error::ok();
        }
    }
    // Written last: a reader looks at this file first, so it must not describe LUT files that are
    // still to come.
    write_file_atomically(layout.meta_path, meta_text.data(), meta_text.size());
    return Error::ok();
}

}  // namespace tamsolen::lut_xmp

namespace tamsolen {

// Defined where Exiv2::Value is complete.
XmpAttributeMap::XmpAttributeMap() = default;
// unique_ptr cannot be copied, so the base starts empty and the assignment below clones the
// values.
XmpAttributeMap::XmpAttributeMap(const XmpAttributeMap& other) : map() {
    *this = other;
}
XmpAttributeMap::XmpAttributeMap(XmpAttributeMap&& other) noexcept = default;
XmpAttributeMap& XmpAttributeMap::operator=(const XmpAttributeMap& other) {
    // Without this test, assigning a map to itself would clear it before anything was copied.
    if (this == &other) return *this;
    clear();
    // Entries without a value are kept, which is why the lookups test the pointer as well as the
    // key.
    for (const auto& [key, value] : other) emplace(key, value ? value->clone().release() : nullptr);
    return *this;
}
XmpAttributeMap& XmpAttributeMap::operator=(XmpAttributeMap&& other) noexcept = default;
XmpAttributeMap::~XmpAttributeMap() = default;

}  // namespace tamsolen
