/* Inverts the colour of its source. It handles only the actions it must (describe, describe in
 * context, render) and answers every other one, load and create-instance included, with
 * kOfxStatReplyDefault: the host does the default. */

#include "plain.h"

static const char* const kContexts[] = {kOfxImageEffectContextFilter};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    PlainImage src;
    PlainImage dst;
    /* Nothing has been drawn yet when an image is missing; the source is given back below if the
       output is the one that fails. */
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectSimpleSourceClipName), time, &src))
        return kOfxStatFailed;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst)) {
        plain_release(&src);
        return kOfxStatFailed;
    }
    for (int y = w.y1; y < w.y2; ++y) {
        for (int x = w.x1; x < w.x2; ++x) {
            const float* in = (const float*)plain_pixel(&src, x, y);
            float* out = (float*)plain_pixel(&dst, x, y);
            /* A pixel without a source is still painted, so only a missing output skips it. */
            if (!out) continue;
            /* Outside the source the result is opaque white, the inverse of opaque black. Inside,
               0.25 becomes 0.75, and since nothing is clamped, 2.0 becomes -1.0. Alpha is copied,
               and the colour is inverted without regard to it. */
            for (int c = 0; c < 3; ++c) out[c] = in ? 1.0f - in[c] : 1.0f;
            out[3] = in ? in[3] : 1.0f;
        }
    }
    plain_release(&src);
    plain_release(&dst);
    return kOfxStatOK;
}

static OfxStatus entry(const char* action, const void* handle, OfxPropertySetHandle in,
                       OfxPropertySetHandle out) {
    (void)out;
    OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
    /* Runs before the action is looked at, so even an action left to the host reports a missing
       suite. */
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, "Plain Invert", kContexts, 1, kDepths, 1);
        return kOfxStatOK;
    }
    /* The filter context requires these two clips under their standard names; render looks them up
       by the same names. */
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        plain_define_clip(effect, kOfxImageEffectSimpleSourceClipName, kRGBA, 1);
        plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    /* Load, unload and instance actions all end here, which works because the plug-in keeps no
       data per instance that would have to be made or freed. */
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.replydefault", entry)
