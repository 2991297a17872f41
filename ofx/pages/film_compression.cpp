/*
 * Moves the film compression settings from the host into the state by way of one constant table. A
 * description call declares the table, each instance fetches the matching live parameters when
 * constructed, and each update copies their values at the render time. The page has no reactions
 * of its own to edits, so it keeps no separate handles.
 */
#include "ofx/pages/film_compression.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

// The sliders move in tenths.
constexpr double kStep = 0.1;

// The group spells out its three labels because the last one differs, which same() cannot express.
// The switch has no enabled_by entry, unlike those of the bloom, blur and film breath pages.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "filmCompressionGroup",
     .labels = {"Film Compression", "Film Compression", "Processing Film Compression"},
     .hint = "Film Compression"},
    {.kind = Kind::amount,
     .name = "compressionLevel",
     .labels = same("Impact"),
     .hint = "Impact",
     .value = TSLN_STATE(film_compression.impact),
     .increment = kStep},
    {.kind = Kind::amount,
     .name = "compressionWhitePoint",
     .labels = same("White Point"),
     .hint = "White Point",
     .value = TSLN_STATE(film_compression.white_point),
     .increment = kStep},
    {.kind = Kind::amount,
     .name = "compressionToneRange",
     .labels = same("Tonal Range"),
     .hint = "Tonal Range",
     .value = TSLN_STATE(film_compression.range),
     .increment = kStep},
    {.kind = Kind::amount,
     .name = "compressionPreserveSaturation",
     .labels = same("Color Density"),
     .hint = "Color Density",
     .value = TSLN_STATE(film_compression.color_density),
     .increment = kStep},
    {.kind = Kind::toggle,
     .name = "filmCompressionGroupEnabled",
     .labels = same("Enabled"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(film_compression.enabled)},
};

}  // namespace

std::span<const Parameter> FilmCompressionContext::parameters() {
    return kParameters;
}

// The user pointer is moved into the base class, so the body must not use the parameter
// afterwards. The table is bound before the fetch, which looks for its entries on the effect.
FilmCompressionContext::FilmCompressionContext(plugin::Group group, plugin::Group group2,
                                               std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    params.fetch(effect);
}

FilmCompressionContext::~FilmCompressionContext() = default;

// Adds the base class's own declarations ahead of this page's, then hands the table the default
// state along with both groups.
void FilmCompressionContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                      OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State FilmCompressionContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    // Writes last, so the page's values replace anything the base class put in the same fields.
    params.update(state, args.time);
    return state;
}

}  // namespace tamsolen::ofx
