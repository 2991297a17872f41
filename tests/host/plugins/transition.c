/* A dissolve: the transition context's two sources mixed by its "Transition" parameter, from
 * SourceFrom at 0 to SourceTo at 1. */

#include "plain.h"

static const char* const kContexts[] = {kOfxImageEffectContextTransition};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    /* Stays 0, which shows the outgoing source alone, if the host can't give the value. */
    double t = 0;
    plain.params->paramGetValueAtTime(plain_param(effect, kOfxImageEffectTransitionParamName), time, &t);
    PlainImage from;
    PlainImage to;
    PlainImage dst;
    int ok = plain_get_image(plain_clip(effect, kOfxImageEffectTransitionSourceFromClipName), time, &from);
    /* The fetch comes before "&& ok" so that it runs whatever happened earlier; otherwise a struct
       could reach plain_release without having been cleared. */
    ok = plain_get_image(plain_clip(effect, kOfxImageEffectTransitionSourceToClipName), time, &to) && ok;
    ok = plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst) && ok;
    if (ok) {
        for (int y = w.y1; y < w.y2; ++y) {
            for (int x = w.x1; x < w.x2; ++x) {
                const float* a = (const float*)plain_pixel(&from, x, y);
                const float* b = (const float*)plain_pixel(&to, x, y);
                float* out = (float*)plain_pixel(&dst, x, y);
                /* Either source may be missing at a pixel, where it counts as transparent black;
                   the other one then fades towards or away from nothing. */
                if (!out) continue;
                /* All four channels, alpha included, take the same weights, which add up to 1.
                   With 0.2 in the first source, 0.6 in the second and t = 0.25, the result is 0.15
                   + 0.15 = 0.3. The sum is made in double and narrowed once at the end. */
                for (int c = 0; c < 4; ++c)
                    out[c] = (float)((a ? a[c] : 0.0f) * (1 - t) + (b ? b[c] : 0.0f) * t);
            }
        }
    }
    /* Common exit for both outcomes: images that did arrive are given back even when another one
       failed. */
    plain_release(&from);
    plain_release(&to);
    plain_release(&dst);
    return ok ? kOfxStatOK : kOfxStatFailed;
}

static OfxStatus entry(const char* action, const void* handle, OfxPropertySetHandle in,
                       OfxPropertySetHandle out) {
    (void)out;
    OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, "Plain Dissolve", kContexts, 1, kDepths, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        plain_define_clip(effect, kOfxImageEffectTransitionSourceFromClipName, kRGBA, 1);
        plain_define_clip(effect, kOfxImageEffectTransitionSourceToClipName, kRGBA, 1);
        plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
        /* The property set is needed to bound the parameter. */
        OfxPropertySetHandle p = NULL;
        /* The transition context prescribes this parameter's name and type: the host finds it by
           that name and drives it itself. */
        plain.params->paramDefine(plain_param_set(effect), kOfxParamTypeDouble,
                                  kOfxImageEffectTransitionParamName, &p);
        /* The limits match the range in which the two weights in render stay between 0 and 1. */
        plain.props->propSetDouble(p, kOfxParamPropMin, 0, 0.0);
        plain.props->propSetDouble(p, kOfxParamPropMax, 0, 1.0);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.transition", entry)
