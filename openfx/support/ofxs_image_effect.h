/*
 * Connects a host's C handles to the C++ classes of a plug-in, first to describe an effect and
 * then to run it. A PluginFactory fills an ImageEffectDescriptor with clips and parameters; later
 * createInstance makes an ImageEffect, whose virtual methods receive the actions with their
 * arguments unpacked into plain records. Descriptor and effect own what their define and fetch
 * calls return, in maps keyed by name, so those pointers are borrowed. A fetched Image is
 * different: the caller owns and deletes it. Host calls arrive through the static entry point of
 * PluginFactoryHelper, which passes them with its registered factory to Private::mainEntry.
 */
#pragma once

// Image effects: the plug-in factory, the effect descriptor with its clips and parameters, the
// effect instance, clips, images and the argument records of the actions.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "openfx/support/ofxs_core.h"
#include "openfx/support/ofxs_param.h"

namespace OFX {

class EffectOverlayDescriptor;
class ImageEffect;

// ---------------------------------------------------------------------------------------------
// Action arguments. Every record is zero-constructible.

struct RenderArguments {
    double time = 0;
    // Starts at zero and not at one, so a default-built record holds no usable scale; code that
    // divides by it needs a record filled from an action.
    OfxPointD renderScale{0, 0};
    // Half-open, in pixels: x1 and y1 are inside, x2 and y2 are not. {0, 0, 1920, 1080} covers
    // 1920 by 1080 pixels, and the default covers none.
    OfxRectI renderWindow{0, 0, 0, 0};
    FieldEnum fieldToRender = eFieldNone;
    bool sequentialRenderStatus = false;
    bool interactiveRenderStatus = false;
    bool renderQualityDraft = false;
    // GPU rendering as the host asked for it; a handle is set only when its flag is.
    bool isEnabledOpenGLRender = false;
    // These flags decide how Image::getPixelData must be read, so render has to test them before
    // it touches a pixel as host memory.
    bool isEnabledCudaRender = false;
    bool isEnabledOpenCLRender = false;
    bool isEnabledMetalRender = false;
    // Untyped, so this header needs no GPU SDK; the render code casts each handle to the queue or
    // stream type of its API. The record does not own them.
    void* pOpenCLCmdQ = nullptr;
    void* pCudaStream = nullptr;
    void* pMetalCmdQ = nullptr;
    // The standard's thumbnail flag; false when the host does not give it.
    bool thumbnailRender = false;
};

struct IsIdentityArguments {
    double time = 0;
    OfxPointD renderScale{0, 0};
    OfxRectI renderWindow{0, 0, 0, 0};
    FieldEnum fieldToRender = eFieldNone;
};

// The reason lets a changedParam override that sets parameters itself tell a user's edit from a
// change it caused, and so avoid answering its own edits in a loop.
struct InstanceChangedArgs {
    InstanceChangeReason reason = eChangeUserEdit;
    double time = 0;
    OfxPointD renderScale{0, 0};
};

// The alias after this struct makes it the record of endSequenceRender too. A field added here
// appears at both ends, and the two names cannot be told apart by overloading.
struct BeginSequenceRenderArguments {
    OfxRangeD frameRange{0, 0};
    // Zero until filled in; a loop that advances by it over frameRange would not move with a
    // default-built record.
    double frameStep = 0;
    bool isInteractive = false;
    OfxPointD renderScale{0, 0};
    bool sequentialRenderStatus = false;
    bool interactiveRenderStatus = false;
    bool isEnabledOpenGLRender = false;
    bool isEnabledCudaRender = false;
    bool isEnabledOpenCLRender = false;
    bool isEnabledMetalRender = false;
    void* pOpenCLCmdQ = nullptr;
    void* pCudaStream = nullptr;
    void* pMetalCmdQ = nullptr;
};

using EndSequenceRenderArguments = BeginSequenceRenderArguments;

// Has no render window, because the question is which area the effect can produce at that time,
// whatever part is rendered later.
struct RegionOfDefinitionArguments {
    double time = 0;
    OfxPointD renderScale{0, 0};
};

// ---------------------------------------------------------------------------------------------
// Descriptors

class ClipDescriptor {
  public:
    ClipDescriptor(const std::string& name, OfxPropertySetHandle props);
    // Not copyable: defineClip gives out the address of this object, and a copy would be a second
    // wrapper round the same host property set.
    ClipDescriptor(const ClipDescriptor&) = delete;
    ClipDescriptor& operator=(const ClipDescriptor&) = delete;

    const std::string& getName() const { return name_; }
    PropertySet& getPropertySet() { return props_; }
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void addSupportedComponent(PixelComponentEnum components);
    void setTemporalClipAccess(bool access);
    void setSupportsTiles(bool tiles);
    void setIsMask(bool mask);
    void setOptional(bool optional);

  private:
    std::string name_;
    PropertySet props_;
};

class ImageEffectDescriptor {
  public:
    explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
    ImageEffectDescriptor(const ImageEffectDescriptor&) = delete;
    ImageEffectDescriptor& operator=(const ImageEffectDescriptor&) = delete;
    // Defined out of line because overlay_ points to a type that is only forward-declared here,
    // and unique_ptr needs the complete type to delete it. An inline or defaulted destructor in
    // this header would not compile for files that lack that type.
    ~ImageEffectDescriptor();

    OfxImageEffectHandle getHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }
    PropertySet& getParamSetPropertySet() { return param_set_props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setPluginGrouping(const std::string& grouping);
    void setPluginDescription(const std::string& description);
    void setVersion(int major, int minor, int micro, int build, const std::string& label);
    void addSupportedContext(ContextEnum context);
    void addSupportedBitDepth(BitDepthEnum depth);
    void setSingleInstance(bool single);
    void setHostFrameThreading(bool threading);
    void setSupportsMultiResolution(bool multiResolution);
    void setSupportsTiles(bool tiles);
    void setTemporalClipAccess(bool access);
    void setRenderTwiceAlways(bool twice);
    void setSupportsMultipleClipPARs(bool multiple);
    void setSupportsMultipleClipDepths(bool multiple);
    void setRenderThreadSafety(RenderSafetyEnum safety);
    void setSupportsMetalRender(bool supported);
    void setSupportsOpenCLRender(bool supported);
    void setSupportsCudaRender(bool supported);
    void setNoSpatialAwareness(bool noSpatialAwareness);
    // Takes ownership of the descriptor.
    void setOverlayInteractDescriptor(EffectOverlayDescriptor* descriptor);

    // The result stays owned by the descriptor and must not be deleted. The name is also what
    // ImageEffect::fetchClip later takes, so both sides have to spell it alike.
    ClipDescriptor* defineClip(const std::string& name);

    // This and the define calls below return a descriptor of the matching class, owned by params_.
    // An instance must later fetch the name with the same kind, for example defineIntParam with
    // fetchIntParam.
    IntParamDescriptor* defineIntParam(const std::string& name);
    DoubleParamDescriptor* defineDoubleParam(const std::string& name);
    Double2DParamDescriptor* defineDouble2DParam(const std::string& name);
    RGBAParamDescriptor* defineRGBAParam(const std::string& name);
    BooleanParamDescriptor* defineBooleanParam(const std::string& name);
    ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
    StrChoiceParamDescriptor* defineStrChoiceParam(const std::string& name);
    StringParamDescriptor* defineStringParam(const std::string& name);
    PushButtonParamDescriptor* definePushButtonParam(const std::string& name);
    GroupParamDescriptor* defineGroupParam(const std::string& name);
    PageParamDescriptor* definePageParam(const std::string& name);

  private:
    // Shared body of the typed define calls. Nothing in the signature ties T to type, so each
    // caller has to pass the enum value that belongs to its class.
    template <class T>
    T* define(const std::string& name, ParamTypeEnum type);

    OfxImageEffectHandle handle_;
    PropertySet props_;
    OfxParamSetHandle param_set_ = nullptr;
    PropertySet param_set_props_;
    // Holding the objects through unique_ptr keeps their addresses fixed, so pointers already
    // given out stay valid while further entries are added.
    std::map<std::string, std::unique_ptr<ClipDescriptor>> clips_;
    // Holds every parameter kind through the base class, so ParamDescriptor needs a virtual
    // destructor for the derived parts to be destroyed.
    std::map<std::string, std::unique_ptr<ParamDescriptor>> params_;
    std::unique_ptr<EffectOverlayDescriptor> overlay_;
};

// ---------------------------------------------------------------------------------------------
// Instances

// An image fetched from a clip; deleting it hands it back to the host.
class Image {
  public:
    explicit Image(OfxPropertySetHandle props);
    // A copy would hand the same host image back twice, so images are passed on by pointer and
    // deleted exactly once.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    PropertySet& getPropertySet() { return props_; }
    // Host memory: the address of the pixel (bounds.x1, bounds.y1). With GPU rendering enabled,
    // the device handle (for Metal an id<MTLBuffer>).
    void* getPixelData() const { return data_; }
    // The pixels present in memory, half-open. With {10, 20, 110, 70}, x runs from 10 to 109 and y
    // from 20 to 69. The region of definition can be larger when the host delivers tiles.
    const OfxRectI& getBounds() const { return bounds_; }
    const OfxRectI& getRegionOfDefinition() const { return rod_; }
    // Bytes from one row to the next, which may include padding and may be negative. Step between
    // rows with this and not with width times pixel size: if y1 is 10, row 12 starts 2 *
    // getRowBytes() bytes from the data address.
    int getRowBytes() const { return row_bytes_; }
    BitDepthEnum getPixelDepth() const { return depth_; }
    PixelComponentEnum getPixelComponents() const { return components_; }
    int getPixelComponentCount() const;
    OfxPointD getRenderScale() const { return render_scale_; }
    double getPixelAspectRatio() const { return pixel_aspect_ratio_; }
    FieldEnum getField() const { return field_; }
    std::string getUniqueIdentifier() const;
    // The address of pixel (x, y) of a host-memory image, null outside its bounds.
    void* getPixelAddress(int x, int y) const;

  private:
    PropertySet props_;
    void* data_ = nullptr;
    OfxRectI bounds_{0, 0, 0, 0};
    OfxRectI rod_{0, 0, 0, 0};
    int row_bytes_ = 0;
    BitDepthEnum depth_ = eBitDepthNone;
    PixelComponentEnum components_ = ePixelComponentNone;
    // One means full resolution, unlike the zero that the argument records start with.
    OfxPointD render_scale_{1, 1};
    double pixel_aspect_ratio_ = 1;
    FieldEnum field_ = eFieldNone;
};

// Keeps only a name, a handle and a property set. Depth, frame range and connection are not cached
// in members, so their getters have to ask the host, and answers may differ from one action to the
// next.
class Clip {
  public:
    Clip(const std::string& name, OfxImageClipHandle handle, OfxPropertySetHandle props);
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    const std::string& getName() const { return name_; }
    OfxImageClipHandle getHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }

    BitDepthEnum getPixelDepth() const;
    PixelComponentEnum getPixelComponents() const;
    int getPixelComponentCount() const;
    // The unmapped pair describes the clip's own format, before the host converts it to one the
    // effect supports. Code that walks fetched pixels needs the mapped values or, better, those of
    // the Image itself.
    BitDepthEnum getUnmappedPixelDepth() const;
    PixelComponentEnum getUnmappedPixelComponents() const;
    // An optional clip can exist without an input, so test this before relying on its format or
    // its images.
    bool isConnected() const;
    double getFrameRate() const;
    OfxRangeD getFrameRange() const;
    double getPixelAspectRatio() const;
    // In canonical coordinates, while Image bounds are in pixels. At render scale 0.5 and pixel
    // aspect ratio 1, a canonical width of 1920 becomes 960 pixels.
    OfxRectD getRegionOfDefinition(double time) const;
    // True while the host renders a thumbnail; a host without the property makes this throw
    // Exception::PropertyUnknownToHost.
    bool isForThumbnail() const;

    // A new image the caller owns, or null when the host has none at that time.
    Image* fetchImage(double time);
    // The region is a request in canonical coordinates; read the bounds of the returned image and
    // do not assume they equal it.
    Image* fetchImage(double time, const OfxRectD& region);

  private:
    std::string name_;
    OfxImageClipHandle handle_;
    PropertySet props_;
};

class ImageEffect {
  public:
    explicit ImageEffect(OfxImageEffectHandle handle);
    ImageEffect(const ImageEffect&) = delete;
    ImageEffect& operator=(const ImageEffect&) = delete;
    // Virtual because createInstance returns effects as ImageEffect pointers, and deleting one has
    // to run the plug-in's own destructor.
    virtual ~ImageEffect();

    OfxImageEffectHandle getHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }
    ContextEnum getContext() const { return context_; }

    // The Clip belongs to clips_. Keep the pointer if it is needed often, but never delete it.
    Clip* fetchClip(const std::string& name);
    bool paramExists(const std::string& name) const;
    // The kind of an existing parameter; throws the suite's status when there is none by that name.
    ParamTypeEnum getParamType(const std::string& name) const;
    // The typed fetch calls expect the kind the parameter was defined with; where that is
    // uncertain, ask paramExists and then getParamType first.
    IntParam* fetchIntParam(const std::string& name);
    DoubleParam* fetchDoubleParam(const std::string& name);
    Double2DParam* fetchDouble2DParam(const std::string& name);
    RGBAParam* fetchRGBAParam(const std::string& name);
    BooleanParam* fetchBooleanParam(const std::string& name);
    ChoiceParam* fetchChoiceParam(const std::string& name);
    StrChoiceParam* fetchStrChoiceParam(const std::string& name);
    StringParam* fetchStringParam(const std::string& name);
    PushButtonParam* fetchPushButtonParam(const std::string& name);
    GroupParam* fetchGroupParam(const std::string& name);
    PageParam* fetchPageParam(const std::string& name);

    // The text goes to the host as the argument of "%s", never as a format.
    Message::MessageReplyEnum sendMessage(Message::MessageTypeEnum type, const std::string& id,
                                          const std::string& message);
    // Stays with the effect after the call returns, until clearPersistentMessage removes it,
    // whereas sendMessage is a single notice.
    Message::MessageReplyEnum setPersistentMessage(Message::MessageTypeEnum type, const std::string& id,
                                                   const std::string& message);
    void clearPersistentMessage();

    // Groups the parameter changes that follow into one undoable step. Each call needs its
    // endEditBlock, also on early returns and when an exception passes through.
    void beginEditBlock(const std::string& name);
    void endEditBlock();

    OfxPointD getProjectSize() const;
    OfxPointD getProjectOffset() const;
    OfxPointD getProjectExtent() const;
    double getProjectPixelAspectRatio() const;
    double getEffectDuration() const;
    double getFrameRate() const;
    // Meant to be polled inside long render loops. True asks the effect to stop early, since the
    // host no longer wants the frame.
    bool abort() const;

    // The actions. render must be given; the others default to doing nothing.
    virtual void render(const RenderArguments& args) = 0;
    // True tells the host to skip render and take the frame of identityClip at identityTime. The
    // pointer is one obtained from fetchClip, not a new object.
    virtual bool isIdentity(const IsIdentityArguments& args, Clip*& identityClip, double& identityTime);
    virtual void changedParam(const InstanceChangedArgs& args, const std::string& paramName);
    virtual void changedClip(const InstanceChangedArgs& args, const std::string& clipName);
    virtual void beginSequenceRender(const BeginSequenceRenderArguments& args);
    virtual void endSequenceRender(const EndSequenceRenderArguments& args);
    // The result says whether rod holds an answer; with false the host works out its own default
    // region.
    virtual bool getRegionOfDefinition(const RegionOfDefinitionArguments& args, OfxRectD& rod);
    virtual void purgeCaches();
    virtual void syncPrivateData();
    // Brackets a group of changedParam and changedClip calls, so costly updates can wait for
    // endChanged and run once.
    virtual void beginChanged(InstanceChangeReason reason);
    virtual void endChanged(InstanceChangeReason reason);

  private:
    template <class T>
    T* fetch(const std::string& name, ParamTypeEnum type);

    OfxImageEffectHandle handle_;
    PropertySet props_;
    OfxParamSetHandle param_set_ = nullptr;
    ContextEnum context_ = eContextNone;
    // Base members outlive those of a derived effect, so fetched pointers are still valid in the
    // plug-in's own destructor.
    std::map<std::string, std::unique_ptr<Clip>> clips_;
    std::map<std::string, std::unique_ptr<Param>> params_;
};

// ---------------------------------------------------------------------------------------------
// Registration

// One plug-in of the binary. Factories live as long as the process and are never deleted through
// this base.
class PluginFactory {
  public:
    virtual void load() {}
    virtual void unload() {}
    // Sets what holds in every context; clips and parameters, which may differ by context, go into
    // describeInContext.
    virtual void describe(ImageEffectDescriptor& descriptor) = 0;
    virtual void describeInContext(ImageEffectDescriptor& descriptor, ContextEnum context) = 0;
    virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;
    virtual const std::string& getID() const = 0;
    virtual const std::string& getUID() const = 0;
    virtual unsigned int getMajorVersion() const = 0;
    virtual unsigned int getMinorVersion() const = 0;
    virtual OfxPluginEntryPoint* getMainEntry() = 0;

  protected:
    PluginFactory() = default;
    // Protected and non-virtual, so deleting through a PluginFactory pointer does not compile.
    ~PluginFactory() = default;
};

namespace Private {
// The one dispatcher: every action of every plug-in enters here, and no exception leaves.
OfxStatus mainEntry(PluginFactory& factory, const char* action, const void* handle,
                    OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs);
// Maps a host handle back to the C++ effect. The interact code calls it to tie an overlay to its
// effect and takes null as a bad handle.
ImageEffect* retrieveImageEffectPointer(OfxImageEffectHandle handle);
}  // namespace Private

// Gives a factory class its own C entry point.
template <class FACTORY>
class PluginFactoryHelper : public PluginFactory {
  public:
    // The uid joins id and version with dots: "Blur", 2 and 1 give "Blur.2.1". Two versions of one
    // effect thus differ in uid while sharing the id.
    PluginFactoryHelper(const std::string& id, unsigned int major, unsigned int minor)
        : id_(id),
          uid_(id + "." + std::to_string(major) + "." + std::to_string(minor)),
          major_(major),
          minor_(minor) {
        // The C entry point has no object argument, so the factory registers itself here. A second
        // object of the same FACTORY would replace the first and receive its actions.
        instance_ = this;
    }

    const std::string& getID() const override { return id_; }
    const std::string& getUID() const override { return uid_; }
    unsigned int getMajorVersion() const override { return major_; }
    unsigned int getMinorVersion() const override { return minor_; }
    OfxPluginEntryPoint* getMainEntry() override { return &mainEntry; }

    static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
        // Guards against a call before any factory of this class has been constructed.
        if (!instance_) return kOfxStatErrFatal;
        // The qualifier is needed, as a plain mainEntry here would name this static function
        // itself.
        return Private::mainEntry(*instance_, action, handle, inArgs, outArgs);
    }

  private:
    // Each FACTORY instantiates its own copy of this pointer, which is how several plug-ins in one
    // binary keep separate entry points.
    static inline PluginFactory* instance_ = nullptr;
    std::string id_;
    std::string uid_;
    unsigned int major_;
    unsigned int minor_;
};

namespace Plugin {
// Written by the plug-in: appends its factories. Called once, on the host's first question.
void getPluginIDs(std::vector<PluginFactory*>& ids);
}  // namespace Plugin

}  // namespace OFX
