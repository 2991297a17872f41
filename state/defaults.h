#pragma once

#include <armadillo>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamsolen {

// Process-wide settings: the host feature flags recorded when the plug-in is loaded (written then,
// on the loading thread, and only read afterwards, so no lock), the default film profile, the
// false-colour map and the key of the profile LUT files.
class Defaults {
  public:
    // Plain numbers chosen by the host interface.
    enum class Host : std::int32_t {};
    enum class OverlayType : std::int32_t {};

    static constexpr std::size_t key_size = 32;

    static bool is_camera_supported();
    static void set_camera_supported(bool supported);
    static OverlayType get_overlay_type();
    static void set_overlay_type(OverlayType type);
    static bool is_aces_supported();
    static void set_aces_supported(bool supported);
    static bool is_metal_render_supported();
    static void set_metal_render_supported(bool supported);
    static Host get_host();
    static void set_host(Host host);

    // The false-colour map flattened to red, green, blue per entry.
    static std::vector<float> get_color_map();
    // Any list of colours flattened the same way.
    static std::vector<float> get_as_mem(const std::vector<arma::fvec3>& colors);

    static std::string default_profile_id;
    static std::vector<arma::fvec3> false_color_map;
    // The key the colour LUT payloads of the profile LUT files are enciphered with. It comes from
    // the build configuration; it is a secret and is never logged or shown.
    static std::vector<std::uint8_t> key;
};

}  // namespace tamsolen
