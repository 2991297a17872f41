#pragma once

// The page bits of the two group masks a plug-in is registered with. The first mask decides which
// pages exist and what some of them offer; the second only which enable switches start on. The
// factory and every effect instance read the masks through these tests, so that both sides always
// agree on the pages.

#include <cstdint>

namespace tamsolen::plugin {

enum class Group : std::uint32_t {
    none = 0,
    input = 0x1,
    camera = 0x2,
    ca_reduction = 0x4,
    film_profile = 0x8,
    film_expand = 0x10,
    print_correction = 0x20,
    print_media = 0x40,
    color_head = 0x80,
    grain = 0x100,
    halation = 0x200,
    halation_blue_compensation = 0x400,
    bloom = 0x800,
    vignette = 0x1000,
    monitor_colors = 0x2000,
    film_breath = 0x4000,
    gate_weave = 0x8000,
    output = 0x10000,
    export_lut = 0x20000,
    film_compression = 0x40000,
    blur = 0x80000,
    color_checker = 0x100000,
};

constexpr Group operator|(Group a, Group b) {
    return static_cast<Group>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Group operator&(Group a, Group b) {
    return static_cast<Group>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr std::uint32_t bits_of(Group mask) {
    return static_cast<std::uint32_t>(mask);
}
// True when the mask holds at least one of the bits.
constexpr bool any(Group mask, Group bits) {
    return (mask & bits) != Group::none;
}

// Film breath varies the print exposure, contrast and colour head, so it brings the film print
// page with both groups defined; they are shown only when their own bits are set too.
inline constexpr Group film_print_bits = Group::print_correction | Group::color_head | Group::film_breath;
inline constexpr Group print_correction_bits = Group::print_correction | Group::film_breath;
inline constexpr Group color_head_bits = Group::color_head | Group::film_breath;

// The pages an effect context can stand for.
enum class Page {
    input,
    film_profile,
    film_expand,
    film_print,
    film_compression,
    monitor_colors,
    grain,
    halation,
    bloom,
    vignette,
    film_breath,
    gate_weave,
    export_lut,
    output,
    blur,
    color_checker,
};

// Whether the first mask makes the page exist. Camera, defringe, print media and halation blue
// compensation make no page of their own.
constexpr bool has_page(Group group, Page page) {
    switch (page) {
        case Page::input:
            return any(group, Group::input);
        case Page::film_profile:
            return any(group, Group::film_profile);
        case Page::film_expand:
            return any(group, Group::film_expand);
        case Page::film_print:
            return any(group, film_print_bits);
        case Page::film_compression:
            return any(group, Group::film_compression);
        case Page::monitor_colors:
            return any(group, Group::monitor_colors);
        case Page::grain:
            return any(group, Group::grain);
        case Page::halation:
            return any(group, Group::halation);
        case Page::bloom:
            return any(group, Group::bloom);
        case Page::vignette:
            return any(group, Group::vignette);
        case Page::film_breath:
            return any(group, Group::film_breath);
        case Page::gate_weave:
            return any(group, Group::gate_weave);
        case Page::export_lut:
            return any(group, Group::export_lut);
        case Page::output:
            return any(group, Group::output);
        case Page::blur:
            return any(group, Group::blur);
        case Page::color_checker:
            return any(group, Group::color_checker);
    }
    return false;
}

// The film print page's groups: defined with the page's own bit or film breath, visible only with
// their own bit.
constexpr bool print_correction_defined(Group group) {
    return any(group, print_correction_bits);
}
constexpr bool print_correction_visible(Group group) {
    return any(group, Group::print_correction);
}
constexpr bool color_head_defined(Group group) {
    return any(group, color_head_bits);
}
constexpr bool color_head_visible(Group group) {
    return any(group, Group::color_head);
}
// The print profile selector lives in the print-correction group.
constexpr bool print_media_offered(Group group) {
    return any(group, Group::print_media) && print_correction_defined(group);
}
// The halation page hides its blue compensation when the mask lacks the bit.
constexpr bool halation_hides_blue_compensation(Group group) {
    return !any(group, Group::halation_blue_compensation);
}

// An enable switch of a page starts on when the default state has it on or the second mask has
// the page's bit.
constexpr bool enabled_by_default(bool state_default, Group group2, Group page_bit) {
    return state_default || any(group2, page_bit);
}
// Two pages take their start from the second mask only when it names them alone.
constexpr bool monitor_colors_open(Group group2) {
    return group2 == Group::monitor_colors;
}
constexpr bool blur_enabled_by_default(bool state_default, Group group2) {
    return state_default || group2 == Group::blur;
}

}  // namespace tamsolen::plugin
