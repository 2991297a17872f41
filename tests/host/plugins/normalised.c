/* Paints where its positions fall: red left of "centre", green below it, blue left of "edge".
 * "centre" is a canonical position whose default is given as a fraction of the project (the middle);
 * "edge" has the old normalised type: the plug-in reads it as a fraction and scales it itself. */

#include "plain.h"

static const char* const kContexts[] = {kOfxImageEffectContextGenerator};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};

static OfxStatus describe_in_context(OfxImageEffectHandle effect) {
    plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
    OfxParamSetHandle set = plain_param_set(effect);
    OfxPropertySetHandle centre = NULL;
    /* The call hands back the new parameter's property set, through which its type, coordinate
       system and default are then given. */
    plain.params->paramDefine(set, kOfxParamTypeDouble2D, "centre", &centre);
    plain.props->propSetString(centre, kOfxParamPropDoubleType, 0, kOfxParamDoubleTypeXYAbsolute);
    /* This applies to the default alone: the value read back in render is in canonical
       coordinates. For a 64 x 48 project starting at the origin, the default 0.5, 0.5 arrives
       there as 32, 24. */
    plain.props->propSetString(centre, kOfxParamPropDefaultCoordinateSystem, 0,
                               kOfxParamCoordinatesNormalised);
    const double middle[2] = {0.5, 0.5};
    plain.props->propSetDoubleN(centre, kOfxParamPropDefault, 2, middle);
    OfxPropertySetHandle edge = NULL;
    plain.params->paramDefine(set, kOfxParamTypeDouble, "edge", &edge);
    /* Unlike "centre", this value stays a fraction when it is read, so render has to multiply it
       by the project width. */
    plain.props->propSetString(edge, kOfxParamPropDoubleType, 0, kOfxParamDoubleTypeNormalisedXAbsolute);
    plain.props->propSetDouble(edge, kOfxParamPropDefault, 0, 0.25);
    return kOfxStatOK;
}

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    double width = 0;
    double height = 0;
    /* The size is needed for "edge" only. If the host doesn't give it, the width stays 0 and no
       pixel at x = 0 or beyond turns blue. */
    plain_project_size(effect, &width, &height);
    double cx = 0;
    double cy = 0;
    double edge = 0;
    /* The call is variadic and a 2D double takes two double pointers; the compiler can't check
       their number or type against the parameter. */
    plain.params->paramGetValueAtTime(plain_param(effect, "centre"), time, &cx, &cy);
    plain.params->paramGetValueAtTime(plain_param(effect, "edge"), time, &edge);
    PlainImage dst;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst))
        return kOfxStatFailed;
    for (int y = w.y1; y < w.y2; ++y) {
        for (int x = w.x1; x < w.x2; ++x) {
            float* out = (float*)plain_pixel(&dst, x, y);
            if (!out) continue;
            /* Positions are compared with pixel centres, hence the added half, and the comparison
               is strict. With cx = 32, pixel 31 (31.5) is red and pixel 32 (32.5) is not. */
            out[0] = x + 0.5 < cx ? 1.0f : 0.0f;
            out[1] = y + 0.5 < cy ? 1.0f : 0.0f;
            /* With the default 0.25 and a width of 64 the limit is 16, so columns 0 to 15 are
               blue. */
            out[2] = x + 0.5 < edge * width ? 1.0f : 0.0f;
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
        plain_describe(effect, "Plain Positions", kContexts, 1, kDepths, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) return describe_in_context(effect);
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.normalised", entry)
