/* Holds one frame of its source: whatever the time, the output is the source at frame "frame".
 * It says so through temporal clip access and the frames it needs. */

#include "plain.h"

/* The held frame number comes from held_frame, which both frames_needed and render call, so the
   frame announced to the host is the one later fetched. The entry function declares temporal
   access while describing, defines the clips and the integer parameter, and then dispatches those
   two actions. Render reads the source at the held frame but writes the output at the current
   time. */
static const char* const kContexts[] = {kOfxImageEffectContextFilter};
static const char* const kDepths[] = {kOfxBitDepthFloat};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};

/* The parameter is read at the current time, so an animated "frame" can hold different frames
   along the timeline. The integer widens to double because clip times are doubles. */
static double held_frame(OfxImageEffectHandle effect, double time) {
    int frame = 0;
    plain.params->paramGetValueAtTime(plain_param(effect, "frame"), time, &frame);
    return frame;
}

static OfxStatus frames_needed(OfxImageEffectHandle effect, OfxPropertySetHandle in,
                               OfxPropertySetHandle out) {
    const double frame = held_frame(effect, plain_time(in));
    /* A range has a first and a last frame, both included; equal ends ask for one frame, so a
       value of 12 gives 12 to 12. */
    const double range[2] = {frame, frame};
    /* The suffix after the underscore is the clip's name. Without this answer the host would
       assume the current frame is the one needed. */
    plain.props->propSetDoubleN(out, "OfxImageClipPropFrameRange_Source", 2, range);
    return kOfxStatOK;
}

static OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle args) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    PlainImage src;
    PlainImage dst;
    /* The two fetches use different times: the source at the held frame, the output at the time
       being rendered. */
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectSimpleSourceClipName), held_frame(effect, time),
                         &src))
        return kOfxStatFailed;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst)) {
        plain_release(&src);
        return kOfxStatFailed;
    }
    for (int y = w.y1; y < w.y2; ++y) {
        for (int x = w.x1; x < w.x2; ++x) {
            const float* in = (const float*)plain_pixel(&src, x, y);
            float* out = (float*)plain_pixel(&dst, x, y);
            if (!out) continue;
            /* Where the source has no pixel, the output is cleared to transparent black instead of
               being left unwritten. */
            for (int c = 0; c < 4; ++c) out[c] = in ? in[c] : 0.0f;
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
        plain_describe(effect, "Plain Frame Hold", kContexts, 1, kDepths, 1);
        /* Temporal access is declared twice, here for the effect and again on the source clip
           while describing in context. OpenFX expects both before images at other times are
           fetched. */
        plain.props->propSetInt(plain_effect_props(effect), kOfxImageEffectPropTemporalClipAccess, 0, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        OfxPropertySetHandle source =
            plain_define_clip(effect, kOfxImageEffectSimpleSourceClipName, kRGBA, 1);
        plain.props->propSetInt(source, kOfxImageEffectPropTemporalClipAccess, 0, 1);
        plain_define_clip(effect, kOfxImageEffectOutputClipName, kRGBA, 1);
        /* NULL is passed because no property of the parameter, such as a default, is set
           afterwards. */
        plain.params->paramDefine(plain_param_set(effect), kOfxParamTypeInteger, "frame", NULL);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionGetFramesNeeded)) return frames_needed(effect, in, out);
    if (plain_is(action, kOfxImageEffectActionRender)) return render(effect, in);
    return kOfxStatReplyDefault;
}

PLAIN_PLUGIN(plugin, "org.tamsolen.test.framehold", entry)
