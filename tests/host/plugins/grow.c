/* Frames its source with a border: the region of definition is the source's grown by "border"
 * pixels on every side, the source is copied inside and the border painted a flat colour. */

#include "plain.h"

/* The work is split between two actions. The region_of_definition function reads the "border"
   parameter and reports the enlarged output rectangle, while render never reads it: it copies
   where the source has a pixel and paints kBorder where it has none. The border's width in the
   picture therefore comes from the rectangle the host was given, not from the pixel loop. */
static const char* const kContexts[] = {kOfxImageEffectContextFilter};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};
static const float kBorder[4] = {0.25f, 0.5f, 0.75f, 1.0f};

/* Read at the given time, so the width may be animated. It is 0 if the read fails without writing
   a value. */
static int border(OfxImageEffectHandle effect, double time) {
    int pixels = 0;
    plain.params->paramGetValueAtTime(plain_param(effect, "border"), time, &pixels);
    return pixels;
}

static OfxStatus region_of_definition(OfxImageEffectHandle effect, OfxPropertySetHandle in,
                                      OfxPropertySetHandle out) {
    const double time = plain_time(in);
    OfxRectD source;
    /* The source's extent is asked of the host at the same time as the border is read; without it
       there is nothing to grow, so the action fails. */
    if (plain.effects->clipGetRegionOfDefinition(plain_clip(effect, kOfxImageEffectSimpleSourceClipName),
                                                 time, &source) != kOfxStatOK)
        return kOfxStatFailed;
    const int b = border(effect, time);
    /* Order is x1, y1, x2, y2. The lower corner moves down and left, the upper one up and right: a
       source of 0, 0, 100, 50 with a border of 8 becomes -8, -8, 108, 58, which is 16 wider and 16
       taller. */
    const double grown[4] = {source.x1 - b, source.y1 - b, source.x2 + b, source.y2 + b};
    plain.props->propSetDoubleN(out, kOfxImageEffectPropRegionOfDefinition, 4, grown);
    return kOfxStatOK;
}

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    PlainImage src;
    PlainImage dst;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectSimpleSourceClipName), time, &src))
        return kOfxStatFailed;
    /* From here on the source image is held, so a failure to get the output has to release it
       before returning. */
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst)) {
        plain_release(&src);
        return kOfxStatFailed;
    }
    for (int y = w.y1; y < w.y2; ++y) {
        for (int x = w.x1; x < w.x2; ++x) {
            const float* in = (const float*)plain_pixel(&src, x, y);
            float* out = (float*)plain_pixel(&dst, x, y);
            if (!out) continue;
            /* A null source pointer marks the border. Falling back to zero or skipping the pixel
               here would lose the frame's colour. */
            for (int c = 0; c < 4; ++c) out[c] = in ? in[c] : kBorder[c];
        }
    }
    plain_release(&src);
    plain_release(&dst);
    return kOfxStatOK;
}

static OfxStatus entry(const char* action, const void* handle, OfxPropertySetHandle in,
                       OfxPropertySetHandle out) {
    OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, "Plain Border", kContexts, 1, kDepths, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        plain_define_clip(effect, kOfxImageEffectSimpleSourceClipName, kRGBA, 1);
        plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
        OfxPropertySetHandle p = NULL;
        plain.params->paramDefine(plain_param_set(effect), kOfxParamTypeInteger, "border", &p);
        /* The default is set through the property set that paramDefine filled in, so an untouched
           instance grows by 8 pixels on each side. */
        plain.props->propSetInt(p, kOfxParamPropDefault, 0, 8);
        return kOfxStatOK;
    }
    /* Left to the default reply, the host would choose the output's extent itself and the added
       border would have no room. */
    if (plain_is(action, kOfxImageEffectActionGetRegionOfDefinition))
        return region_of_definition(effect, in, out);
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.grow", entry)
