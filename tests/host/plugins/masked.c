/* Halves its source where its mask is white ("invertMask": where it is black). The mask is an
 * optional clip: unconnected, the whole picture is halved; connected, its alpha says how much (a
 * connected mask that gives no image leaves the picture as it is, as masked effects do). */

#include "plain.h"

static const char* const kContexts[] = {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};
static const char* const kAlpha[] = {kOfxImageComponentAlpha};

/* The source and the output are required, so either one missing fails the render, while the mask
   may be absent without failing it. */
static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    OfxImageClipHandle mask_clip = plain_clip(effect, "Mask");
    /* Read from the clip's own property rather than from whether an image arrives, so that an
       unconnected mask (halve everything) stays distinct from a connected one with nothing at this
       pixel. */
    const int masked = plain_connected(mask_clip);
    PlainImage src;
    PlainImage dst;
    PlainImage mask;
    /* plain_get_image fills the mask only when the clip is connected. Without this, plain_pixel
       and plain_release below would read an indeterminate data pointer and handle. */
    memset(&mask, 0, sizeof mask);
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectSimpleSourceClipName), time, &src))
        return kOfxStatFailed;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst)) {
        plain_release(&src);
        return kOfxStatFailed;
    }
    /* An OFX boolean parameter is returned through an int pointer, so this must be an int and not
       a narrower type. */
    int invert = 0;
    plain.params->paramGetValueAtTime(plain_param(effect, "invertMask"), time, &invert);
    if (masked) plain_get_image(mask_clip, time, &mask);
    for (int y = w.y1; y < w.y2; ++y) {
        for (int x = w.x1; x < w.x2; ++x) {
            const float* in = (const float*)plain_pixel(&src, x, y);
            float* out = (float*)plain_pixel(&dst, x, y);
            if (!out || !in) continue;
            const float* m = (const float*)plain_pixel(&mask, x, y);
            /* Outside the mask's bounds the cover is 0: such a pixel is left as it is, or fully
               halved when inverted. */
            const float cover = m ? m[0] : 0.0f;
            const float amount = masked ? (invert ? 1.0f - cover : cover) : 1.0f;
            /* With cover 0.5 the amount is 0.5 and the factor 1 - 0.25 = 0.75, so 0.8 becomes 0.6;
               inverted, cover 0.2 gives amount 0.8 and factor 0.6. Alpha is copied unscaled. */
            for (int c = 0; c < 3; ++c) out[c] = in[c] * (1.0f - 0.5f * amount);
            out[3] = in[3];
        }
    }
    plain_release(&mask);
    plain_release(&src);
    plain_release(&dst);
    return kOfxStatOK;
}

static OfxStatus entry(const char* action, const void* handle, OfxPropertySetHandle in,
                       OfxPropertySetHandle out) {
    (void)out;
    OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, "Plain Masked Half", kContexts, 2, kDepths, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        plain_define_clip(effect, kOfxImageEffectSimpleSourceClipName, kRGBA, 1);
        OfxPropertySetHandle mask = plain_define_clip(effect, "Mask", kAlpha, 1);
        /* Without the optional flag a host may refuse to render until the mask is connected, and
           the unmasked path would not be reached. */
        plain.props->propSetInt(mask, kOfxImageClipPropOptional, 0, 1);
        plain.props->propSetInt(mask, kOfxImageClipPropIsMask, 0, 1);
        plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
        plain.params->paramDefine(plain_param_set(effect), kOfxParamTypeBoolean, "invertMask", NULL);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.masked", entry)
