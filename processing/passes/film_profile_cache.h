#pragma once

// The film and print profiles' LUTs: each ".mlut" file's LUT images (up to three) decoded and
// converted into 3D LUT textures once, and kept in a process-wide cache of its own that every later
// frame only looks up (how the cache keeps them: profile_lut_cache.h). A file that holds no LUT
// image, or one that does not decode, is a failed load.

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "foundation/error.h"
#include "gpu/colour/stream_space.h"
#include "gpu/command.h"
#include "gpu/lut/clut.h"
#include "processing/passes/profile_lut_cache.h"

namespace tamsolen {

class MLutXmp;

// The LUTs of one film LUT file, built on one command queue.
class FilmProfile : public Command {
  public:
    // The slots, in the order of the file's LUTs.
    enum Type : std::size_t { first = 0, second = 1, third = 2, fourth = 3 };
    static constexpr std::size_t kSlots = 4;

    // The LUTs are converted to `kind` with the kernels of `library_path` (empty: the installed
    // library).
    FilmProfile(const void* command_queue, CLut::Type kind, const _TSLN_StreamSpace_& space,
                TSLN_TransformDirection direction, bool wait_completed, const std::string& library_path = "");
    FilmProfile(const void* command_queue, const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction,
                bool wait_completed);
    ~FilmProfile() override;

    // Empty for a slot the file has no LUT for.
    const std::shared_ptr<CLut>& get(Type slot) const { return luts[slot]; }
    const _TSLN_StreamSpace_& get_space() const { return space; }
    TSLN_TransformDirection get_direction() const { return direction; }

    // Decodes the reader's LUT images in order and converts each into its slot, waiting for every
    // conversion. A file without a LUT image, or an image that does not decode, fails the load.
    Error load(const MLutXmp& reader);

  private:
    _TSLN_StreamSpace_ space;
    TSLN_TransformDirection direction;
    std::array<std::shared_ptr<CLut>, kSlots> luts;
    CLut::Type kind;
    std::string library_path;
};

// How the film cache loads a profile (see profile_lut_cache.h).
struct FilmProfileLoad {
    using Profile = FilmProfile;
    using Reader = MLutXmp;
    static constexpr const char* error_format = " **********  Film Profile Cache error: %s";
    static std::shared_ptr<FilmProfile> make(const void* command_queue, const _TSLN_StreamSpace_& space,
                                             TSLN_TransformDirection direction,
                                             const std::string& library_path);
    static void opened(const MLutXmp& reader, const std::string& path, const std::string& cache_dir);
};

extern template class ProfileLutCache<FilmProfileLoad>;

class film_profile_cache : public ProfileLutCache<FilmProfileLoad> {};

}  // namespace tamsolen
