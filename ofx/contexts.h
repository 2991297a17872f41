#pragma once

// Makes the effect context of a page, for the factory (no effect) and for every instance alike.

#include <memory>

#include "ofx/effect_context.h"

namespace tamsolen::ofx {

// The page's context when the first mask makes the page exist, else empty.
std::shared_ptr<EffectContext> make_context(plugin::Page page, plugin::Group group, plugin::Group group2,
                                            const std::shared_ptr<platform::User>& user,
                                            OFX::ImageEffect* effect);

}  // namespace tamsolen::ofx
