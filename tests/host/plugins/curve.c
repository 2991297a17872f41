/* Maps each colour channel through the curve of its parametric parameter "lookup", which starts as
 * the straight line through (0, 0.2), (0.5, 0.6) and (1, 1). The alpha says how many control points
 * the plug-in read: a tenth for each. */

#include "plain.h"

/* A filter with one float RGBA input and output, driven by action strings that entry routes to
   describe_in_context or render. The first defines the clips and a single-curve parameter with its
   starting points; the second looks that parameter up again by name, reads its points back and
   evaluates the curve for each colour value. No state is kept here between actions beyond the
   shared plain suites, which plain_fetch must have filled first. */
static const char* const kContexts[] = {kOfxImageEffectContextFilter};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};
static const double kPoints[3][2] = {{0.0, 0.2}, {0.5, 0.6}, {1.0, 1.0}};

static OfxStatus describe_in_context(OfxImageEffectHandle effect) {
    plain_define_clip(effect, kOfxImageEffectSimpleSourceClipName, kRGBA, 1);
    plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
    /* The parametric suite is optional, so its absence ends the description here. Render uses the
       same pointer with no check and relies on this refusal. */
    if (!plain.parametric) return kOfxStatErrMissingHostFeature;
    OfxPropertySetHandle p = NULL;
    OfxStatus status =
        plain.params->paramDefine(plain_param_set(effect), kOfxParamTypeParametric, "lookup", &p);
    if (status != kOfxStatOK) return status;
    /* One dimension means one curve, which is why the parametric calls all pass curve index 0 and
       red, green and blue share it. */
    plain.props->propSetInt(p, kOfxParamPropParametricDimension, 0, 1);
    const double range[2] = {0.0, 1.0};
    plain.props->propSetDoubleN(p, kOfxParamPropParametricRange, 2, range);
    /* paramDefine hands back a property set, while adding points takes a parameter handle, so the
       handle is fetched by name once the parameter exists. */
    OfxParamHandle lookup = plain_param(effect, "lookup");
    for (int i = 0; i < 3; ++i) {
        status = plain.parametric->parametricParamAddControlPoint(lookup, 0, 0.0, kPoints[i][0],
                                                                  kPoints[i][1], false);
        if (status != kOfxStatOK) return status;
    }
    return kOfxStatOK;
}

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    OfxParamHandle lookup = plain_param(effect, "lookup");
    int points = 0;
    if (plain.parametric->parametricParamGetNControlPoints(lookup, 0, time, &points) != kOfxStatOK)
        return kOfxStatFailed;
    /* The keys and values are thrown away: the loop proves that each counted point can be read.
       One failure fails the render before an image is fetched, so there is nothing to release yet. */
    for (int i = 0; i < points; ++i) {
        double key = 0;
        double value = 0;
        if (plain.parametric->parametricParamGetNthControlPoint(lookup, 0, time, i, &key, &value) !=
            kOfxStatOK)
            return kOfxStatFailed;
    }
    PlainImage src;
    PlainImage dst;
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
            if (!out || !in) continue;
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                /* The status is ignored; v starts at 0, so a call that fails without writing
                   leaves the channel black. */
                plain.parametric->parametricParamGetValue(lookup, 0, time, in[c], &v);
                out[c] = (float)v;
            }
            /* The source alpha is replaced by the count: the three starting points give 0.3. */
            out[3] = (float)points / 10.0f;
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
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, "Plain Curve", kContexts, 1, kDepths, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) return describe_in_context(effect);
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.curve", entry)
