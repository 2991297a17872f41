/* Two plug-ins in one binary: a copy that works, and one whose load fails. A host lists and runs the
 * first whatever becomes of the second. */

#include "plain.h"

static const char* const kContexts[] = {kOfxImageEffectContextFilter};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};

static OfxStatus copy(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    PlainImage src;
    PlainImage dst;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectSimpleSourceClipName), time, &src))
        return kOfxStatFailed;
    /* The source is already held at this point and must be given back before leaving. */
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst)) {
        plain_release(&src);
        return kOfxStatFailed;
    }
    for (int y = w.y1; y < w.y2; ++y) {
        for (int x = w.x1; x < w.x2; ++x) {
            const float* in = (const float*)plain_pixel(&src, x, y);
            float* out = (float*)plain_pixel(&dst, x, y);
            /* Copies one RGBA float pixel, 16 bytes. Where either image has no such pixel the
               output is left untouched. Going pixel by pixel lets the two images differ in bounds
               and row length. */
            if (out && in) memcpy(out, in, 4 * sizeof(float));
        }
    }
    plain_release(&src);
    plain_release(&dst);
    return kOfxStatOK;
}

/* Load falls through to the default reply once the suites are there, so this plug-in loads
   whatever broken_entry answers to its own load action. */
static OfxStatus good_entry(const char* action, const void* handle, OfxPropertySetHandle in,
                            OfxPropertySetHandle out) {
    (void)out;
    OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, "Plain Copy", kContexts, 1, kDepths, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        plain_define_clip(effect, kOfxImageEffectSimpleSourceClipName, kRGBA, 1);
        plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionRender)) return copy(effect, in);
    return kOfxStatReplyDefault;
}

/* Uses neither the suites nor the handle, so its load fails for no other reason than this reply,
   whatever the host offers. The remaining actions get the default reply; a host that respects the
   failed load doesn't send them. */
static OfxStatus broken_entry(const char* action, const void* handle, OfxPropertySetHandle in,
                              OfxPropertySetHandle out) {
    (void)handle;
    (void)in;
    (void)out;
    return plain_is(action, kOfxActionLoad) ? kOfxStatFailed : kOfxStatReplyDefault;
}

/* Both structs name the same plain_set_host and so fill the same static "plain": the suites
   fetched for one plug-in serve the other. Their identifiers must differ, since a host tells the
   two apart by them. */
static OfxPlugin broken = {kOfxImageEffectPluginApi,
                           kOfxImageEffectPluginApiVersion,
                           "org.tamsolen.test.twins.broken",
                           1,
                           0,
                           plain_set_host,
                           broken_entry};
static OfxPlugin good = {kOfxImageEffectPluginApi,
                         kOfxImageEffectPluginApiVersion,
                         "org.tamsolen.test.twins.good",
                         1,
                         0,
                         plain_set_host,
                         good_entry};

/* The broken one comes first, so that a host must go past it. */
PLAIN_EXPORT int OfxGetNumberOfPlugins(void) {
    /* Must agree with the indices that OfxGetPlugin answers, 0 and 1. */
    return 2;
}

PLAIN_EXPORT OfxPlugin* OfxGetPlugin(int nth) {
    /* The order is the point here: index 0 is the failing plug-in, index 1 the working one, and
       any other index gives null. */
    return nth == 0 ? &broken : nth == 1 ? &good : NULL;
}
