#include "ofx/contexts.h"

#include "ofx/pages/bloom.h"
#include "ofx/pages/blur.h"
#include "ofx/pages/color_checker.h"
#include "ofx/pages/export.h"
#include "ofx/pages/film_breath.h"
#include "ofx/pages/film_compression.h"
#include "ofx/pages/film_expand.h"
#include "ofx/pages/film_print.h"
#include "ofx/pages/film_profile.h"
#include "ofx/pages/gate_weave.h"
#include "ofx/pages/grain.h"
#include "ofx/pages/halation.h"
#include "ofx/pages/input.h"
#include "ofx/pages/monitor_colors.h"
#include "ofx/pages/output.h"
#include "ofx/pages/vignette.h"

namespace tamsolen::ofx {

std::shared_ptr<EffectContext> make_context(plugin::Page page, plugin::Group group,
                                            [[maybe_unused]] plugin::Group group2,
                                            [[maybe_unused]] const std::shared_ptr<platform::User>& user,
                                            [[maybe_unused]] OFX::ImageEffect* effect) {
    if (!plugin::has_page(group, page)) return {};
    if (page == plugin::Page::input) return std::make_shared<InputContext>(group, group2, user, effect);
    if (page == plugin::Page::film_profile)
        return std::make_shared<FilmProfileContext>(group, group2, user, effect);
    if (page == plugin::Page::film_compression)
        return std::make_shared<FilmCompressionContext>(group, group2, user, effect);
    if (page == plugin::Page::film_expand)
        return std::make_shared<FilmExpandContext>(group, group2, user, effect);
    if (page == plugin::Page::film_print)
        return std::make_shared<FilmPrintContext>(group, group2, user, effect);
    if (page == plugin::Page::film_breath)
        return std::make_shared<FilmBreathContext>(group, group2, user, effect);
    if (page == plugin::Page::gate_weave)
        return std::make_shared<GateWeaveContext>(group, group2, user, effect);
    if (page == plugin::Page::grain) return std::make_shared<GrainContext>(group, group2, user, effect);
    if (page == plugin::Page::halation)
        return std::make_shared<HalationContext>(group, group2, user, effect,
                                                 plugin::halation_hides_blue_compensation(group));
    if (page == plugin::Page::bloom) return std::make_shared<BloomContext>(group, group2, user, effect);
    if (page == plugin::Page::vignette) return std::make_shared<VignetteContext>(group, group2, user, effect);
    if (page == plugin::Page::monitor_colors)
        return std::make_shared<MonitorColorsContext>(group, group2, user, effect);
    if (page == plugin::Page::output) return std::make_shared<OutputContext>(group, group2, user, effect);
    if (page == plugin::Page::export_lut) return std::make_shared<ExportContext>(group, group2, user, effect);
    if (page == plugin::Page::blur) return std::make_shared<BlurContext>(group, group2, user, effect);
    if (page == plugin::Page::color_checker)
        return std::make_shared<ColorCheckerContext>(group, group2, user, effect);
    // Each page's class is made here by its Page, with std::make_shared<...>(group, group2, user,
    // effect); the halation page also takes plugin::halation_hides_blue_compensation(group). A page
    // whose class is not part of this build has no context.
    return {};
}

}  // namespace tamsolen::ofx
