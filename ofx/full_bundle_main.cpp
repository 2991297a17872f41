// The registration of the test bundle with every page: the shipped plug-in's factory under an
// identifier and label of its own, with the first mask of every page but the blur page (the blur
// page takes the film chain's place) and no enable switch on by default. Built beside the shipped
// bundle and never installed.
//
// TAMSOLEN_FULL_GROUP and TAMSOLEN_FULL_GROUP2 (hexadecimal, "0x" optional), read when the binary
// is loaded, replace the two masks. A bit whose page is not built adds nothing. A value that is not
// such a mask is said on standard error and the bundle then offers no plug-in, so that a test never
// runs on another configuration than the one it asked for.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ofx/factory.h"
#include "ofx/registration.h"

namespace {

namespace plugin = tamsolen::plugin;

constexpr const char* kIdentifier = "com.tamsolen.test.full";
constexpr const char* kIdentifierPrefix = "com.tamsolen.test.";
constexpr const char* kLabel = "Tamsolen Full";
constexpr plugin::Group kGroup = static_cast<plugin::Group>(0x17FFFF);
constexpr plugin::Group kGroup2 = plugin::Group::none;
static_assert(!plugin::any(kGroup, plugin::Group::blur));

constexpr const char* kGroupVariable = "TAMSOLEN_FULL_GROUP";
constexpr const char* kGroup2Variable = "TAMSOLEN_FULL_GROUP2";
constexpr const char* kBadMask = "Tamsolen Full: %s=\"%s\" is not a hexadecimal mask of 32 bits\n";

// The whole text as a hexadecimal number of at most 32 bits, or nothing.
std::optional<std::uint32_t> parse_mask(const std::string& text) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.erase(0, 2);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
}

// The variable's mask, `fallback` when it is not set, nothing when it holds no mask.
std::optional<plugin::Group> mask_from_environment(const char* variable, plugin::Group fallback) {
    const char* value = std::getenv(variable);
    if (!value) return fallback;
    if (const std::optional<std::uint32_t> bits = parse_mask(value)) return static_cast<plugin::Group>(*bits);
    std::fprintf(stderr, kBadMask, variable, value);
    return std::nullopt;
}

}  // namespace

void OFX::Plugin::getPluginIDs(std::vector<OFX::PluginFactory*>& ids) {
    using namespace tamsolen::ofx;
    const std::optional<plugin::Group> group = mask_from_environment(kGroupVariable, kGroup);
    const std::optional<plugin::Group> group2 = mask_from_environment(kGroup2Variable, kGroup2);
    if (!group || !group2) return;
    register_factory(ids, [group = *group, group2 = *group2] {
        return new TamsolenBreathMetal_x86_64::v6::Factory(kIdentifier, kIdentifierPrefix, kLabel,
                                                           registration::description,
                                                           registration::version_text, group, group2);
    });
}
