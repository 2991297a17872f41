/* Lays its input "A" over its input "B" (A + B * (1 - alpha of A)), in the general context; the
 * output covers both, as the host's default region of definition says. */

#include "plain.h"

static const char* const kContexts[] = {kOfxImageEffectContextGeneral};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    PlainImage a;
    PlainImage b;
    PlainImage dst;
    /* The images are fetched one after another without an early return. Each call stands to the
       left of "&& ok", so it runs even after an earlier failure and all three structs are zeroed
       before they reach plain_release. */
    int ok = plain_get_image(plain_clip(effect, "A"), time, &a);
    ok = plain_get_image(plain_clip(effect, "B"), time, &b) && ok;
    ok = plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst) && ok;
    if (ok) {
        for (int y = w.y1; y < w.y2; ++y) {
            for (int x = w.x1; x < w.x2; ++x) {
                const float* top = (const float*)plain_pixel(&a, x, y);
                const float* under = (const float*)plain_pixel(&b, x, y);
                float* out = (float*)plain_pixel(&dst, x, y);
                /* Only the output decides whether a pixel is skipped. A and B may have smaller
                   bounds than the render window, and a pixel outside one of them counts as
                   transparent black. */
                if (!out) continue;
                /* Without A the cover is 0, so B passes through unchanged; without B, A stands
                   alone. With A's red 0.5 and alpha 0.5 over B's red 0.4, the result is 0.5 + 0.4
                   * 0.5 = 0.7. Alpha goes through the same sum. */
                const float cover = top ? top[3] : 0.0f;
                for (int c = 0; c < 4; ++c)
                    out[c] = (top ? top[c] : 0.0f) + (under ? under[c] : 0.0f) * (1 - cover);
            }
        }
    }
    /* Reached on success and failure alike; an image that was never obtained has a null handle,
       which plain_release ignores. */
    plain_release(&a);
    plain_release(&b);
    plain_release(&dst);
    return ok ? kOfxStatOK : kOfxStatFailed;
}

static OfxStatus entry(const char* action, const void* handle, OfxPropertySetHandle in,
                       OfxPropertySetHandle out) {
    (void)out;
    OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, "Plain Over", kContexts, 1, kDepths, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        plain_define_clip(effect, "A", kRGBA, 1);
        plain_define_clip(effect, "B", kRGBA, 1);
        plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.merge", entry)
