/* Draws a ramp over the project: red rises from left to right, green from bottom to top, at pixel
 * centres. A generator: no input, and the output is the project's, left to the host. */

#include "plain.h"

/* Render takes the project size, fetches the output image and fills the render window with a
   colour worked out from each pixel's position alone. The entry function describes the effect,
   defines an output clip and no source, and gives the default reply to other actions. */
static const char* const kContexts[] = {kOfxImageEffectContextGenerator};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const OfxRectI w = plain_render_window(args);
    double width = 0;
    double height = 0;
    /* Dividing by the project size rather than the window size keeps the ramp continuous when the
       host renders in tiles. */
    plain_project_size(effect, &width, &height);
    PlainImage dst;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), plain_time(args), &dst))
        return kOfxStatFailed;
    for (int y = w.y1; y < w.y2; ++y) {
        for (int x = w.x1; x < w.x2; ++x) {
            float* out = (float*)plain_pixel(&dst, x, y);
            if (!out) continue;
            /* The half moves from the pixel's corner to its centre. With a width of 100, x = 0
               gives 0.005 and x = 99 gives 0.995, so neither 0 nor 1 is reached inside the
               project; pixels beyond it fall outside that range. */
            out[0] = (float)((x + 0.5) / width);
            out[1] = (float)((y + 0.5) / height);
            out[2] = 0.25f;
            out[3] = 1.0f;
        }
    }
    plain_release(&dst);
    return kOfxStatOK;
}

static OfxStatus entry(const char* action, const void* handle, OfxPropertySetHandle in,
                       OfxPropertySetHandle out) {
    (void)out;
    OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, "Plain Ramp", kContexts, 1, kDepths, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.generator", entry)
