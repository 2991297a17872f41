#include "state/defaults.h"

#include "state/profile_lut_key.h"  // generated into the build tree

namespace tamsolen {

namespace {

bool camera_supported = true;
Defaults::OverlayType overlay_type{0};
bool aces_supported = false;
bool metal_render_supported = false;
Defaults::Host host{0};

}  // namespace

std::string Defaults::default_profile_id = "kodak-vision3-250d";

std::vector<arma::fvec3> Defaults::false_color_map = {
    {0.28f, 0.16f, 0.31f}, {0.16f, 0.36f, 0.53f}, {0.22f, 0.48f, 0.61f}, {0.30f, 0.59f, 0.65f},
    {0.42f, 0.60f, 0.63f}, {0.51f, 0.55f, 0.48f}, {0.48f, 0.70f, 0.35f}, {0.59f, 0.64f, 0.59f},
    {0.84f, 0.53f, 0.50f}, {0.87f, 0.66f, 0.64f}, {0.85f, 0.86f, 0.78f}, {0.95f, 0.93f, 0.52f},
    {1.00f, 0.97f, 0.33f}, {0.95f, 0.65f, 0.23f}, {0.93f, 0.27f, 0.18f}, {0.80f, 0.10f, 0.05f},
};

std::vector<std::uint8_t> Defaults::key(build::profile_lut_key.begin(), build::profile_lut_key.end());

static_assert(build::profile_lut_key.size() == Defaults::key_size);

bool Defaults::is_camera_supported() {
    return camera_supported;
}
void Defaults::set_camera_supported(bool supported) {
    camera_supported = supported;
}
Defaults::OverlayType Defaults::get_overlay_type() {
    return overlay_type;
}
void Defaults::set_overlay_type(OverlayType type) {
    overlay_type = type;
}
bool Defaults::is_aces_supported() {
    return aces_supported;
}
void Defaults::set_aces_supported(bool supported) {
    aces_supported = supported;
}
bool Defaults::is_metal_render_supported() {
    return metal_render_supported;
}
void Defaults::set_metal_render_supported(bool supported) {
    metal_render_supported = supported;
}
Defaults::Host Defaults::get_host() {
    return host;
}
void Defaults::set_host(Host new_host) {
    host = new_host;
}

std::vector<float> Defaults::get_color_map() {
    return get_as_mem(false_color_map);
}

std::vector<float> Defaults::get_as_mem(const std::vector<arma::fvec3>& colors) {
    std::vector<float> flat;
    flat.reserve(colors.size() * 3);
    for (const auto& color : colors) flat.insert(flat.end(), color.begin(), color.end());
    return flat;
}

}  // namespace tamsolen
