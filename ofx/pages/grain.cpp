/*
 * Describes the grain parameters in one table and copies their values into the state at render
 * time. The film type is the exception: its row names no state field, so the constructor caches
 * that parameter and update_state converts its index by hand after the table has been applied. The
 * choices reach the state as positions, which makes the order of the option lists part of their
 * meaning.
 */
#include "ofx/pages/grain.h"

#include <string>
#include <utility>
#include <vector>

namespace tamsolen::ofx {

namespace {

using namespace pages;

// Negative film is softened by the optical-resolution convolution, positive film by the fast blur.
const std::vector<std::string> kFilmTypes{"Negative", "Positive"};
// The generator choice is the state's grain type: 0 the analogue grain, 1 the digital one.
const std::vector<std::string> kGenerators{"Analogue", "Digital (experimental)"};
// Runs parallel to kGenerators, entry for entry: both need the same length and order, since the
// position is what the state keeps as the grain type.
const std::vector<std::string> kGeneratorLabels{"Analogue Grain", "Digital (experimental)"};

// The table can be constexpr although the option vectors are built at run time, because it holds
// only their addresses. For that they must stay objects of static storage; a local or temporary
// vector would not do.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "grainGroup",
     .labels = {"Film Grain", "Film Grain Emulation", "Film Grain Emulation"},
     .hint = "Film Grain"},
    {.kind = Kind::slider,
     .name = "grainSizeScale",
     .labels = same("Size"),
     .hint = "Apply Grain Size",
     .value = TSLN_STATE(grain.scale.value),
     .range = {1, 12},
     .increment = 0.01},
    {.kind = Kind::slider,
     .name = "grainAmount",
     .labels = same("Amount"),
     .hint = "Apply Total Grain Amount",
     .value = TSLN_STATE(grain.amount.value),
     .range = {0, 100},
     .increment = 1},
    // The state maps the slider downwards (a finer film has the smaller factor); the slider itself
    // runs upwards so that hosts take its range.
    {.kind = Kind::slider,
     .name = "grainResolutionFactor",
     .labels = same("Film Resolution"),
     .hint = "Apply Total Film Resolution",
     .value = TSLN_STATE(grain.resolution_factor.value),
     .range = {0, 100},
     .increment = 0.5},
    {.kind = Kind::slider,
     .name = "grainShadows",
     .labels = same("Shadows"),
     .hint = "Apply Grain Shadows Amount",
     .value = TSLN_STATE(grain.shadows.value),
     .range = {0, 100},
     .increment = 1},
    {.kind = Kind::slider,
     .name = "grainMidtones",
     .labels = same("Midtones"),
     .hint = "Apply Grain Midtones Amount",
     .value = TSLN_STATE(grain.midtones.value),
     .range = {0, 100},
     .increment = 1},
    {.kind = Kind::slider,
     .name = "grainHighlights",
     .labels = same("Highlights"),
     .hint = "Apply Grain Highlights Amount",
     .value = TSLN_STATE(grain.highlights.value),
     .range = {0, 100},
     .increment = 1},
    {.kind = Kind::slider,
     .name = "grainColorAmount",
     .labels = same("Chroma"),
     .hint = "Apply Grain Chroma Amount",
     .value = TSLN_STATE(grain.color.value),
     .range = {0, 100},
     .increment = 1},
    // Read by the page itself: the state keeps the film type as an enumeration.
    {.kind = Kind::choice,
     .name = GrainContext::kFilmType,
     .labels = same("Film Type"),
     .hint = "Film Type",
     .flags = fixed,
     .options = &kFilmTypes},
    {.kind = Kind::choice,
     .name = "grainTypeGenerator",
     .labels = same("Mode"),
     .hint = "Generator Mode",
     .flags = fixed,
     .value = TSLN_STATE(grain.type),
     .options = &kGenerators,
     .option_labels = &kGeneratorLabels},
    {.kind = Kind::slider,
     .name = "grainClusterSize",
     .labels = same("Uniformity"),
     .hint = "Apply Grain Uniformity Amount",
     .flags = secret,
     .value = TSLN_STATE(grain.cluster_size),
     .range = {0.4, 3},
     .increment = 0.001},
    {.kind = Kind::toggle,
     .name = "grainIsClustered",
     .labels = same("Clustered"),
     .flags = secret,
     .value = TSLN_STATE(grain.is_clustered)},
    {.kind = Kind::toggle,
     .name = "grainEnabled",
     .labels = same("Enabled"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(grain.enabled),
     .enabled_by = plugin::Group::grain},
};

}  // namespace

// The rows live as long as the program, so a caller may keep the span.
std::span<const Parameter> GrainContext::parameters() {
    return kParameters;
}

GrainContext::GrainContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    params.fetch(effect);
    // Looked up after the fetch, under the same constant the table row uses, so that the two names
    // cannot drift apart.
    film_type = params.find<OFX::ChoiceParam>(kFilmType);
}

GrainContext::~GrainContext() = default;

void GrainContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                            OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    // The film type row carries no .value, so its default is not tied to a field of the default
    // state as those of the sliders are.
    params.describe(descriptor, page, default_state(), group, group2);
}

// The base class and the table go first; the film type is then written on its own and touches only
// resolution_type.
State GrainContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    // Where the parameter is missing, resolution_type keeps the value it already had in the state.
    if (film_type) {
        int index = 0;
        film_type->getValue(index);
        // The option's position becomes the enumeration's value directly: Negative gives 0 and
        // Positive gives 1. Reordering kFilmTypes would therefore change the meaning of the
        // choice, unless the enumeration changed with it.
        state.grain.resolution_type = State::Grain::ResolutionType{index};
    }
    return state;
}

}  // namespace tamsolen::ofx
