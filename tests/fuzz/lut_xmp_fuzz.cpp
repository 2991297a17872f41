// Profile LUT files: XMP packets with enciphered payloads, read by the camera (".clut") and film
// (".mlut") readers with the key and without. Whatever the packet, a reader is made or an Error
// returned, and every attribute of a reader made reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "lut_files.h"
#include "profiles/camera_lut_xmp.h"
#include "profiles/mlut_xmp.h"

namespace {

namespace fixtures = tamsolen::fixtures;

// The values are discarded because the call is the check: a getter that throws or reads outside
// its data ends the run. The two overloads share a name so that the read template below picks the
// right one from the reader's type.
void read_all(const tamsolen::CameraLutXmp& reader) {
    (void)reader.get_key_list();
    (void)reader.get_id();
    (void)reader.get_revision();
    (void)reader.get_datetime();
    (void)reader.get_caption();
    (void)reader.get_description();
    (void)reader.get_tags();
    (void)reader.get_author();
    (void)reader.get_maintainer();
    (void)reader.is_photo_enabled();
    (void)reader.is_video_enabled();
    (void)reader.get_vendor();
    (void)reader.get_model();
    (void)reader.get_format();
    (void)reader.get_order();
}

// The film reader answers for its own attributes, such as ISO index and expand mode, where the
// camera one answers for vendor, model and format. A getter added to either reader is exercised
// only once it is listed in its overload.
void read_all(const tamsolen::MLutXmp& reader) {
    (void)reader.get_key_list();
    (void)reader.get_id();
    (void)reader.get_revision();
    (void)reader.get_datetime();
    (void)reader.get_caption();
    (void)reader.get_description();
    (void)reader.get_tags();
    (void)reader.get_author();
    (void)reader.get_maintainer();
    (void)reader.is_photo_enabled();
    (void)reader.is_video_enabled();
    (void)reader.get_color_type();
    (void)reader.get_film_type();
    (void)reader.get_ISO_index();
    (void)reader.get_expand_mode();
    (void)reader.get_expand_impact();
    (void)reader.is_printed();
    (void)reader.is_print_media();
    (void)reader.get_name();
}

// A refused packet tests false and ends there; only a reader that was made has its attributes
// read.
template <class Reader>
void read(const std::string& text, const tamsolen::LutKey& key) {
    const auto reader = Reader::Create(text, key);
    if (reader) read_all(*reader);
}

// Sound packets enciphered with the same test key that the target reads with, so mutation starts
// from input whose payloads decipher.
tamsolen::fuzz::Seeds packets() {
    const auto key = fixtures::test_key();
    return {{"camera.clut", tamsolen::fuzz::bytes_of(fixtures::lut_packet(fixtures::camera_lut_file(key)))},
            {"film_three.mlut", tamsolen::fuzz::bytes_of(fixtures::lut_packet(fixtures::film_lut_file(key, 3)))},
            {"film_one.mlut", tamsolen::fuzz::bytes_of(fixtures::lut_packet(fixtures::film_lut_file(key, 1)))}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tamsolen::fuzz::write_seeds_if_asked(packets);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tamsolen::LutKey key = fixtures::test_key();
    // Built with the length, so zero bytes inside the input are kept and an empty input gives an
    // empty string.
    const std::string text(reinterpret_cast<const char*>(data), size);
    read<tamsolen::CameraLutXmp>(text, key);
    read<tamsolen::MLutXmp>(text, key);
    // The same text goes through both readers again with a value-initialised key, whether or not
    // the first pair accepted it.
    read<tamsolen::CameraLutXmp>(text, {});
    read<tamsolen::MLutXmp>(text, {});
    return 0;
}
