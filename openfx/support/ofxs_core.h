#pragma once

// The base of the C++ layer over the OFX C API: enums, exceptions, the property-set wrapper, the
// host description and the suites fetched from the host.

#include <exception>
#include <string>

#include "openfx/include/ofx.h"

namespace OFX {

enum ContextEnum {
    eContextNone,
    eContextGenerator,
    eContextFilter,
    eContextTransition,
    eContextPaint,
    eContextGeneral,
    eContextRetimer,
};

enum BitDepthEnum {
    eBitDepthNone,
    eBitDepthUByte,
    eBitDepthUShort,
    eBitDepthHalf,
    eBitDepthFloat,
    eBitDepthCustom
};

enum PixelComponentEnum {
    ePixelComponentNone,
    ePixelComponentRGBA,
    ePixelComponentRGB,
    ePixelComponentAlpha,
    ePixelComponentCustom,
};

enum PreMultiplicationEnum { eImageOpaque, eImagePreMultiplied, eImageUnPreMultiplied };

enum FieldEnum { eFieldNone, eFieldBoth, eFieldLower, eFieldUpper, eFieldSingle, eFieldDoubled };

enum RenderSafetyEnum { eRenderUnsafe, eRenderInstanceSafe, eRenderFullySafe };

enum InstanceChangeReason { eChangeUserEdit, eChangePluginEdit, eChangeTime };

namespace Message {
enum MessageTypeEnum {
    eMessageFatal,
    eMessageError,
    eMessageMessage,
    eMessageLog,
    eMessageQuestion,
    eMessageWarning
};
enum MessageReplyEnum { eMessageReplyOK, eMessageReplyYes, eMessageReplyNo, eMessageReplyFailed };
}  // namespace Message

// The name of a status code ("kOfxStatErrUnsupported"); "kOfxStatUnknown" for codes without one.
const char* statusString(OfxStatus status);

namespace Exception {

// A suite call answered with a failure status; what() is the status name.
class Suite : public std::exception {
  public:
    explicit Suite(OfxStatus status) : status_(status) {}
    OfxStatus status() const { return status_; }
    const char* what() const noexcept override { return statusString(status_); }

  private:
    OfxStatus status_;
};

// Base of the exceptions that carry a text of their own.
class Named : public std::exception {
  public:
    explicit Named(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::string text_;
};

// The host does not know a property; what() is the property name.
class PropertyUnknownToHost : public Named {
  public:
    using Named::Named;
};

// The host refused a property value; what() is the property name.
class PropertyValueIllegalToHost : public Named {
  public:
    using Named::Named;
};

// A parameter or clip was fetched as the wrong kind; what() names it.
class TypeRequest : public Named {
  public:
    using Named::Named;
};

// The host lacks a suite or feature the plug-in needs; what() names it.
class HostInadequate : public Named {
  public:
    using Named::Named;
};

}  // namespace Exception

// Throws for a failure status: kOfxStatErrMemory as std::bad_alloc, every other failure as
// Exception::Suite. OK and the replies return normally.
void throwSuiteStatusException(OfxStatus status);
void throwHostMissingSuiteException(const std::string& name);

// Diagnostics of the support layer. They print nothing in this build; error() hands back its
// condition so that call sites can test it.
namespace Log {
[[gnu::format(printf, 1, 2)]] inline void print(const char*, ...) {}
[[gnu::format(printf, 2, 3)]] inline bool error(bool condition, const char*, ...) {
    return condition;
}
[[gnu::format(printf, 2, 3)]] inline bool warning(bool condition, const char*, ...) {
    return condition;
}
}  // namespace Log

// A thin wrapper of an OFX property set. Failures throw unless throwOnFailure is false, in which
// case the getters answer a zero value.
class PropertySet {
  public:
    explicit PropertySet(OfxPropertySetHandle handle = nullptr) : handle_(handle) {}

    OfxPropertySetHandle propSetHandle() const { return handle_; }
    void propSetHandle(OfxPropertySetHandle handle) { handle_ = handle; }

    void propSetPointer(const char* property, void* value, int index = 0, bool throwOnFailure = true);
    void propSetString(const char* property, const std::string& value, int index = 0,
                       bool throwOnFailure = true);
    void propSetDouble(const char* property, double value, int index = 0, bool throwOnFailure = true);
    void propSetInt(const char* property, int value, int index = 0, bool throwOnFailure = true);

    void* propGetPointer(const char* property, int index = 0, bool throwOnFailure = true) const;
    std::string propGetString(const char* property, int index = 0, bool throwOnFailure = true) const;
    double propGetDouble(const char* property, int index = 0, bool throwOnFailure = true) const;
    int propGetInt(const char* property, int index = 0, bool throwOnFailure = true) const;

    int propGetDimension(const char* property, bool throwOnFailure = true) const;
    void propReset(const char* property, bool throwOnFailure = true);
    bool propExists(const char* property) const;

  private:
    OfxPropertySetHandle handle_;
};

// What the host said about itself at load.
struct ImageEffectHostDescription {
    std::string hostName;
    std::string hostLabel;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionMicro = 0;
    std::string versionLabel;
    int APIVersionMajor = 1;
    int APIVersionMinor = 0;
    bool hostIsBackground = false;
    bool supportsOverlays = false;
    bool supportsMultiResolution = false;
    bool supportsTiles = false;
    bool temporalClipAccess = false;
    bool supportsMultipleClipDepths = false;
    bool supportsMultipleClipPARs = false;
    bool supportsSetableFrameRate = false;
    bool supportsSetableFielding = false;
    bool supportsStringAnimation = false;
    bool supportsCustomAnimation = false;
    bool supportsChoiceAnimation = false;
    bool supportsBooleanAnimation = false;
    bool supportsCustomInteract = false;
    bool supportsStrChoice = false;
    bool supportsStrChoiceAnimation = false;
    int maxParameters = -1;
    int maxPages = 0;
    int pageRowCount = 0;
    int pageColumnCount = 0;
    std::string supportsMetalRender = "false";
    std::string supportsCudaRender = "false";
    std::string supportsOpenCLRender = "false";
    bool supportsContext(ContextEnum context) const;
    bool supportsPixelDepth(BitDepthEnum depth) const;
    unsigned supportedContexts = 0;  // one bit per ContextEnum
    unsigned supportedDepths = 0;    // one bit per BitDepthEnum
};

const ImageEffectHostDescription* getImageEffectHostDescription();

// String <-> enum mappings of the API's value names.
const char* mapContextEnumToString(ContextEnum context);
ContextEnum mapContextStringToEnum(const std::string& text);
const char* mapBitDepthEnumToString(BitDepthEnum depth);
BitDepthEnum mapBitDepthStringToEnum(const std::string& text);
const char* mapPixelComponentEnumToString(PixelComponentEnum components);
PixelComponentEnum mapPixelComponentStringToEnum(const std::string& text);
const char* mapMessageTypeEnumToString(Message::MessageTypeEnum type);
FieldEnum mapFieldStringToEnum(const std::string& text);
InstanceChangeReason mapInstanceChangedReasonStringToEnum(const std::string& text);

namespace Private {

// The host and its suites, valid from the load action on. Optional suites may be null.
extern OfxHost* gHost;
extern const OfxPropertySuiteV1* gPropSuite;
extern const OfxImageEffectSuiteV1* gEffectSuite;
extern const OfxParameterSuiteV1* gParamSuite;
extern const OfxMemorySuiteV1* gMemorySuite;
extern const OfxMultiThreadSuiteV1* gThreadSuite;
extern const OfxMessageSuiteV1* gMessageSuite;
extern const OfxMessageSuiteV2* gMessageSuiteV2;
extern const OfxInteractSuiteV1* gInteractSuite;

void setHost(OfxHost* host);
// Fetches the suites and reads the host description; throws HostInadequate when a required suite
// is missing.
void loadHost();
void unloadHost();

}  // namespace Private

}  // namespace OFX
