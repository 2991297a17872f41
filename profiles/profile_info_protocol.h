#pragma once

#include <cstdint>
#include <string>

namespace tamsolen::network {

// The fields every downloadable profile record shares. The derived records read and write them in
// their own JSON forms.
class ProfileInfoProtocol {
  public:
    // The 64-bit hash of a profile identifier. It keys the profile stores and names the LUT files on
    // disk, so it is part of the stored format and must never change: CityHash64 of the 1.0 series,
    // unseeded, over the identifier's bytes (the string hash of LLVM's libc++ on 64-bit targets).
    static std::uint64_t get_hash(const std::string& id);
    std::uint64_t get_hash() const { return get_hash(id); }

    std::string id;
    std::string url;
    std::uint64_t file_size = 0;
    std::int32_t revision = 0;
    std::int64_t updated_at = 0;
    std::string local_path;  // relative to the user's storage folder
    std::string caption;
    std::string description;
    std::string author;
    std::string maintainer;
    std::string tags;  // one text, not a list
    bool is_published = false;
    bool is_photo_enabled = true;
    bool is_video_enabled = true;
};

}  // namespace tamsolen::network
