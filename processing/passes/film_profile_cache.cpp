/*
 * Turns the LUT images of an opened film LUT file into GPU textures, and supplies the steps by
 * which the shared cache template does this for film and print profiles. A profile starts with
 * empty slots from make, and load then fills them in the order of the file's images. The cache
 * template itself is compiled here for this profile type.
 */
#include "processing/passes/film_profile_cache.h"

#include <algorithm>

#include "foundation/log.h"
#include "processing/passes/profile_lut_cache_impl.h"
#include "profiles/mlut_xmp.h"

namespace tamsolen {

namespace {

constexpr const char* kNoLutImage = "the film LUT file holds no LUT image";
constexpr std::size_t kMegabyte = 1048576;

}  // namespace

FilmProfile::FilmProfile(const void* command_queue, CLut::Type kind, const _TSLN_StreamSpace_& space,
                         TSLN_TransformDirection direction, bool wait_completed,
                         const std::string& library_path)
    : Command(command_queue, wait_completed),
      space(space),
      direction(direction),
      kind(kind),
      library_path(library_path) {}

FilmProfile::FilmProfile(const void* command_queue, const _TSLN_StreamSpace_& space,
                         TSLN_TransformDirection direction, bool wait_completed)
    : FilmProfile(command_queue, CLut::lut3d, space, direction, wait_completed) {}

FilmProfile::~FilmProfile() = default;

// An image that fails ends the load at once: slots converted before it stay filled and later ones
// stay empty, so the profile is complete only after an ok result.
Error FilmProfile::load(const MLutXmp& reader) {
    const auto& images = reader.get_cluts();
    // A profile without a LUT would be applied as if it were one; it is a file that failed.
    if (images.empty()) return Error(CommonError::not_valid, error_string("%s", kNoLutImage));
    // The cap keeps the index inside the luts array: a file with six images fills four slots and
    // the other two are ignored without an error.
    const std::size_t count = std::min(images.size(), kSlots);
    for (std::size_t i = 0; i < count; ++i) {
        // The input lives for one iteration only, which is enough because the conversion below
        // waits for completion whatever wait setting the profile was built with.
        CLutSquareInput input(get_command_queue());
        if (Error error = input.load_from_image(images[i])) return error;
        // The tables in 32-bit floats: the images' 16-bit levels reach the picture as they are, and
        // an identity profile gives the picture back within a 16-bit step.
        luts[i] = std::make_shared<CLutTransform>(get_command_queue(), input, kind, 0, space, direction,
                                                  Command::WAIT_UNTIL_COMPLETED, library_path,
                                                  TextureDesc::rgba32float);
        // The texture may be null, which logs a length of 0. The division drops the remainder, so
        // 574992 bytes also log as 0.
        const auto& texture = luts[i]->get_texture();
        log::print("FilmProfile::load lut size = %zu, length = %zuMb.", luts[i]->get_lut_size(),
                   texture ? texture->get_length() / kMegabyte : std::size_t(0));
    }
    return Error::ok();
}

std::shared_ptr<FilmProfile> FilmProfileLoad::make(const void* command_queue, const _TSLN_StreamSpace_& space,
                                                   TSLN_TransformDirection direction,
                                                   const std::string& library_path) {
    return std::make_shared<FilmProfile>(command_queue, CLut::lut3d, space, direction,
                                         Command::WAIT_UNTIL_COMPLETED, library_path);
}

void FilmProfileLoad::opened(const MLutXmp& reader, const std::string& path, const std::string& cache_dir) {
    log::print(" **********  Film Profile Cache load: %s: %s from cache dir: %s", reader.get_id().c_str(),
               path.c_str(), cache_dir.c_str());
}

// The header declares this instantiation extern, so other files including it rely on this one;
// without this line they would not link.
template class ProfileLutCache<FilmProfileLoad>;

}  // namespace tamsolen
