#pragma once

// What the plug-in is registered as, and the names the descriptor and every instance share. The
// instance side takes its masks and names from here, so there is one definition of each.

#include "ofx/group.h"

namespace tamsolen::ofx::registration {

inline constexpr const char* identifier = "com.tamsolen.breath.v6";
inline constexpr const char* identifier_prefix = "com.tamsolen.breath.";
inline constexpr const char* label = "Tamsolen Breath";
inline constexpr const char* description =
    "Tamsolen Breath OFX Plugin is a tool for create realistic film breath and gate weave emulation.";
inline constexpr const char* version_text = "v6";

inline constexpr unsigned int version_major = 6;
inline constexpr unsigned int version_minor = 2;
inline constexpr unsigned int version_micro = 0;
inline constexpr unsigned int version_build = 614;

// Film breath and gate weave; film breath brings the film print page.
inline constexpr plugin::Group group = plugin::Group::film_breath | plugin::Group::gate_weave;
// Their switches start on, and so does the colour head that film breath varies. The
// print-correction bit has no effect in the second mask.
inline constexpr plugin::Group group2 = group | plugin::Group::color_head | plugin::Group::print_correction;
static_assert(plugin::bits_of(group) == 0xC000 && plugin::bits_of(group2) == 0xC0A0);

// The user object opens the camera, film and print stores read-only.
inline constexpr int user_permission_mask = 12;

}  // namespace tamsolen::ofx::registration

namespace tamsolen::ofx::names {

inline constexpr const char* source_clip = "Source";
inline constexpr const char* output_clip = "Output";
inline constexpr const char* main_page = "main_page";
inline constexpr const char* options_group = "propertiesGroup";
inline constexpr const char* precision = "precisionComputation";
// The precision options: half-float textures, or full floats. Hosts without string choices get a
// plain choice of the same options, in this order.
inline constexpr const char* precision_half = "half";
inline constexpr const char* precision_full = "normal";
inline constexpr int precision_half_option = 0;
inline constexpr int precision_full_option = 1;

}  // namespace tamsolen::ofx::names
