// A small plug-in for the host and support-layer tests: multiplies RGBA by a gain.
//
// TAMSOLEN_TEST_GAIN_FAULT=<action>[:<kind>] makes it throw in one action (load, describe,
// describeInContext, createInstance, render, changedParam, beginSequenceRender); kind is
// "runtime" (the default), "memory", "suite" or "int".

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "openfx/support/ofxs.h"

namespace {

constexpr const char* kPluginId = "org.tamsolen.test.gain";
// Each parameter name serves twice: describeInContext defines the parameter under it, and the
// effect, the overlay or changedParam fetches or recognises it by the same text. The tests spell
// the names out as literals.
constexpr const char* kGain = "gain";
constexpr const char* kChannels = "channels";
constexpr const char* kReset = "reset";
// A text with printf directives: it must reach the host as it is.
constexpr const char* kResetMessage = "gain reset to 100% (%s %d %n)";
// The tests search the host's records for this text and for the Metal text below word by word, so
// a new wording has to be made there too.
constexpr const char* kPluginEditedMessage = "gain changed by the plug-in";
constexpr const char* kMetalMessage = "rendering with the host's Metal queue";

// Reads the environment anew at each call, so the fault can change between actions.
// "render:memory" splits into the action "render" and the kind "memory", and then only the call
// from render throws. An unset variable makes the call do nothing.
void maybe_fail(const char* action) {
    const char* fault = std::getenv("TAMSOLEN_TEST_GAIN_FAULT");
    if (!fault) return;
    std::string wanted = fault;
    std::string kind = "runtime";
    if (auto colon = wanted.find(':'); colon != std::string::npos) {
        // The kind has to be copied out before the resize on the next line cuts it off.
        kind = wanted.substr(colon + 1);
        wanted.resize(colon);
    }
    if (wanted != action) return;
    if (kind == "memory") throw std::bad_alloc();
    // A kind that matches none of the tests here falls through to the runtime_error at the end, so
    // a misspelt kind still produces a fault.
    if (kind == "suite") OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
    // An int does not derive from std::exception, so a handler for that class does not catch it.
    if (kind == "int") throw 42;
    throw std::runtime_error(std::string("injected fault in ") + action);
}

// Applies the gain to one window at a time. process() in the base class hands parts of the render
// window to multiThreadProcessImages, possibly on several threads; the members are only read
// there, and each call writes the pixels of its own window.
class GainProcessor : public OFX::ImageProcessor {
  public:
    // src may be null, in which case the output becomes zero in all four channels. alpha tells
    // whether the fourth channel is multiplied as well.
    GainProcessor(OFX::ImageEffect& effect, OFX::Image* src, OFX::Image* dst, double gain, bool alpha)
        : OFX::ImageProcessor(effect), src_(src), gain_(static_cast<float>(gain)), alpha_(alpha) {
        setDstImg(dst);
    }

    void multiThreadProcessImages(OfxRectI window) override {
        for (int y = window.y1; y < window.y2; ++y) {
            for (int x = window.x1; x < window.x2; ++x) {
                // The address is looked up for each pixel in both images, because their bounds and
                // row lengths may differ. A pixel outside the destination is skipped, and one
                // outside the source counts as zero.
                auto* out = static_cast<float*>(_dstImg->getPixelAddress(x, y));
                if (!out) continue;
                auto* in = src_ ? static_cast<const float*>(src_->getPixelAddress(x, y)) : nullptr;
                for (int c = 0; c < 4; ++c) {
                    float v = in ? in[c] : 0.0f;
                    // With gain 3 and alpha_ false, (0.2, 0.1, 0.3, 0.5) becomes (0.6, 0.3, 0.9,
                    // 0.5). Results above 1 are kept, as nothing is clamped.
                    out[c] = (c < 3 || alpha_) ? v * gain_ : v;
                }
            }
        }
    }

  private:
    // Borrowed from render, whose unique_ptr keeps the image alive until process() has returned.
    OFX::Image* src_;
    float gain_;
    bool alpha_;
};

class GainEffect : public OFX::ImageEffect {
  public:
    explicit GainEffect(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {
        // Comes first, so an injected fault leaves the constructor before any clip or parameter is
        // fetched.
        maybe_fail("createInstance");
        source_ = fetchClip(kOfxImageEffectSimpleSourceClipName);
        output_ = fetchClip(kOfxImageEffectOutputClipName);
        gain_ = fetchDoubleParam(kGain);
        channels_ = fetchChoiceParam(kChannels);
    }

    void render(const OFX::RenderArguments& args) override {
        maybe_fail("render");
        // fetchImage gives the caller an image to delete. The unique_ptrs release both on every
        // way out, including the throws below.
        std::unique_ptr<OFX::Image> src(source_->fetchImage(args.time));
        std::unique_ptr<OFX::Image> dst(output_->fetchImage(args.time));
        if (!dst) OFX::throwSuiteStatusException(kOfxStatFailed);
        // The processor casts pixel addresses to float and writes four values at each, so another
        // depth or layout must be turned away before it runs.
        if (dst->getPixelDepth() != OFX::eBitDepthFloat ||
            dst->getPixelComponents() != OFX::ePixelComponentRGBA)
            OFX::throwSuiteStatusException(kOfxStatErrImageFormat);
        reportThumbnail();
        // Needs both the flag and a queue; the message is how a test sees that the host passed
        // them on.
        if (args.isEnabledMetalRender && args.pMetalCmdQ)
            sendMessage(OFX::Message::eMessageLog, "metal", kMetalMessage);
        // Both values are read at the frame's time, so keyframes count: keys of 1 at time 0 and 3
        // at time 10 give 2 at time 5. Option 0 is "all", which turns the gain on for alpha.
        GainProcessor processor(*this, src.get(), dst.get(), gain_->getValueAtTime(args.time),
                                channels_->getValueAtTime(args.time) == 0);
        processor.setRenderWindow(args.renderWindow);
        processor.setGPURenderArgs(args);
        processor.process();
    }

    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
        maybe_fail("changedParam");
        if (name == kReset) {
            sendMessage(OFX::Message::eMessageMessage, kReset, kResetMessage);
            beginEditBlock(kReset);
            // The host reports this edit back as a change of "gain" with the plug-in as its
            // reason, which reaches the branch below. That branch sets no value, so the exchange
            // ends there.
            gain_->setValue(1.0);
            endEditBlock();
        } else if (name == kGain && args.reason == OFX::eChangePluginEdit) {
            sendMessage(OFX::Message::eMessageLog, kGain, kPluginEditedMessage);
        }
    }

    void beginSequenceRender(const OFX::BeginSequenceRenderArguments&) override {
        maybe_fail("beginSequenceRender");
    }

  private:
    // Says so when the host renders a thumbnail; a host that cannot tell gets the reason.
    void reportThumbnail() {
        // isForThumbnail throws when the host lacks the property. Catching it here lets the render
        // go on, and the exception's text is sent as both the id and the message.
        try {
            if (source_->isForThumbnail()) sendMessage(OFX::Message::eMessageLog, "thumbnail", "thumbnail");
        } catch (const std::exception& e) {
            sendMessage(OFX::Message::eMessageError, e.what(), e.what());
        }
    }

    // The clips and parameters belong to the support library's base class, so they are not deleted
    // here.
    OFX::Clip* source_ = nullptr;
    OFX::Clip* output_ = nullptr;
    OFX::DoubleParam* gain_ = nullptr;
    OFX::ChoiceParam* channels_ = nullptr;
};

// Pressing in the viewer sets the gain from the pen's x position (x / 100); the host's own handle,
// when it has one for "gain", takes precedence.
class GainOverlay : public OFX::OverlayInteract {
  public:
    GainOverlay(OfxInteractHandle handle, OFX::ImageEffect* effect)
        : OFX::OverlayInteract(handle, effect), gain_(effect->fetchDoubleParam(kGain)) {}

    // Returning true tells the host that the event was used, false that it was not. A press at x =
    // 250 sets the gain to 2.5; y plays no part.
    bool penDown(const OFX::PenArgs& args) override {
        if (gain_->getHostHasNativeOverlayHandle()) return false;
        _effect->beginEditBlock(kGain);
        gain_->setValue(args.penPosition.x / 100.0);
        _effect->endEditBlock();
        return true;
    }

    void loseFocus(const OFX::FocusArgs&) override { requestRedraw(); }

  private:
    OFX::DoubleParam* gain_;
};

// The template supplies the description and the creation of GainOverlay, so the body stays empty.
class GainOverlayDescriptor : public OFX::DefaultEffectOverlayDescriptor<GainOverlayDescriptor, GainOverlay> {
};

class GainFactory : public OFX::PluginFactoryHelper<GainFactory> {
  public:
    GainFactory() : OFX::PluginFactoryHelper<GainFactory>(kPluginId, 1, 2) {}

    void load() override { maybe_fail("load"); }

    void describe(OFX::ImageEffectDescriptor& d) override {
        maybe_fail("describe");
        d.setLabels("Test Gain", "Gain", "Test Gain for the host");
        d.setPluginGrouping("Tamsolen Tests");
        d.setVersion(1, 2, 0, 0, "1.2");
        d.addSupportedContext(OFX::eContextFilter);
        d.addSupportedContext(OFX::eContextGeneral);
        // Agrees with the check in render, which accepts float images only.
        d.addSupportedBitDepth(OFX::eBitDepthFloat);
        d.setSupportsTiles(false);
        d.setHostFrameThreading(true);
        // Allows different instances to render at once, but one instance only one render at a
        // time.
        d.setRenderThreadSafety(OFX::eRenderInstanceSafe);
        d.setSupportsMetalRender(false);
        d.setNoSpatialAwareness(true);
        d.setOverlayInteractDescriptor(new GainOverlayDescriptor);
    }

    // The context is ignored, so the filter and general contexts get the same clips and
    // parameters. Source is defined before Output, an order the tests rely on when they index the
    // clip list.
    void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
        maybe_fail("describeInContext");
        OFX::ClipDescriptor* src = d.defineClip(kOfxImageEffectSimpleSourceClipName);
        src->addSupportedComponent(OFX::ePixelComponentRGBA);
        src->setSupportsTiles(false);
        OFX::ClipDescriptor* dst = d.defineClip(kOfxImageEffectOutputClipName);
        dst->addSupportedComponent(OFX::ePixelComponentRGBA);
        dst->setSupportsTiles(false);

        OFX::PageParamDescriptor* page = d.definePageParam("main");
        OFX::GroupParamDescriptor* group = d.defineGroupParam("gainGroup");
        group->setLabels("Gain", "Gain", "Gain Settings");

        OFX::DoubleParamDescriptor* gain = d.defineDoubleParam(kGain);
        gain->setLabels("Gain", "Gain", "Gain");
        gain->setHint("Multiplies every channel");
        gain->setDefault(1.0);
        gain->setRange(0.0, 10.0);
        gain->setDisplayRange(0.0, 4.0);
        gain->setParent(*group);
        page->addChild(*gain);

        OFX::ChoiceParamDescriptor* channels = d.defineChoiceParam(kChannels);
        channels->setLabels("Channels", "Channels", "Channels");
        // The order of the options is their value: render compares with 0 for "all", so inserting
        // an option before it would change what gets multiplied.
        channels->appendOption("all", "All Channels");
        channels->appendOption("color", "Colour Only");
        channels->setDefault(0);
        channels->setAnimates(false);
        channels->setParent(*group);
        page->addChild(*channels);

        OFX::PushButtonParamDescriptor* reset = d.definePushButtonParam(kReset);
        reset->setLabels("Reset", "Reset", "Reset the gain");
        reset->setIsSecret(false);
        page->addChild(*reset);
    }

    // The support library takes over the new effect and deletes it when the host destroys the
    // instance.
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
        return new GainEffect(handle);
    }
};

}  // namespace

// Allocated and never freed, as real plug-ins do: the leak checker must still find it reachable.
void OFX::Plugin::getPluginIDs(std::vector<OFX::PluginFactory*>& ids) {
    ids.push_back(new GainFactory);
}
