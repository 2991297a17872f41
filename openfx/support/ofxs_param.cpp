/*
 * Describes effect parameters to the host and then gives access to their live values. The
 * descriptor classes do nothing but write properties on the property set they are given, while the
 * instance classes also hold a parameter handle and go through the host's parameter suite for
 * values and keyframes. Labels, ranges, defaults and option lists are properties in both halves,
 * so the two sets of setters write the same keys. A failing suite status is turned into an
 * exception, so value getters have no error result to test. Property calls whose last argument is
 * false are the ones a host may leave unsupported.
 */
#include "openfx/support/ofxs_param.h"

namespace OFX {

namespace {

// Every suite call goes through here, so a host that supplies no parameter suite causes a named
// exception instead of a call through a null pointer. The check runs on each use, since the global
// pointer is set elsewhere.
const OfxParameterSuiteV1* suite() {
    if (!Private::gParamSuite) throwHostMissingSuiteException(kOfxParameterSuite);
    return Private::gParamSuite;
}

// Runs while a Param is being constructed, to fill its property set. A missing suite or a bad
// status therefore throws out of the constructor, and no half-built parameter is left behind.
OfxPropertySetHandle param_props(OfxParamHandle handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(suite()->paramGetPropertySet(handle, &props));
    return props;
}

// One row pairs an enum value with the host's type string. Both mapping functions scan the same
// rows, so the two directions cannot drift apart.
struct TypeName {
    ParamTypeEnum type;
    const char* name;
};

// Rows are found by searching, so their order is free. A type without a row maps to the custom
// type in both directions, so a new parameter type needs its row here.
constexpr TypeName kTypeNames[] = {
    {eStringParam, kOfxParamTypeString},     {eIntParam, kOfxParamTypeInteger},
    {eInt2DParam, kOfxParamTypeInteger2D},   {eInt3DParam, kOfxParamTypeInteger3D},
    {eDoubleParam, kOfxParamTypeDouble},     {eDouble2DParam, kOfxParamTypeDouble2D},
    {eDouble3DParam, kOfxParamTypeDouble3D}, {eRGBParam, kOfxParamTypeRGB},
    {eRGBAParam, kOfxParamTypeRGBA},         {eBooleanParam, kOfxParamTypeBoolean},
    {eChoiceParam, kOfxParamTypeChoice},     {eStrChoiceParam, kOfxParamTypeStrChoice},
    {eCustomParam, kOfxParamTypeCustom},     {eGroupParam, kOfxParamTypeGroup},
    {ePageParam, kOfxParamTypePage},         {ePushButtonParam, kOfxParamTypePushButton},
};

// Indexed directly by DoubleTypeEnum in setDoubleType, so the order here must follow the enum's
// order exactly. Unlike kTypeNames there is no search and no fallback: a row moved or inserted on
// one side only would send the host the wrong type string.
constexpr const char* kDoubleTypes[] = {
    kOfxParamDoubleTypePlain,        kOfxParamDoubleTypeAngle,
    kOfxParamDoubleTypeScale,        kOfxParamDoubleTypeTime,
    kOfxParamDoubleTypeAbsoluteTime, kOfxParamDoubleTypeX,
    kOfxParamDoubleTypeXAbsolute,    kOfxParamDoubleTypeY,
    kOfxParamDoubleTypeYAbsolute,    kOfxParamDoubleTypeXY,
    kOfxParamDoubleTypeXYAbsolute,
};

// Indexed by StringTypeEnum in setStringType, so position carries the meaning and must stay in
// step with the enum.
constexpr const char* kStringModes[] = {
    kOfxParamStringIsSingleLine,    kOfxParamStringIsMultiLine, kOfxParamStringIsFilePath,
    kOfxParamStringIsDirectoryPath, kOfxParamStringIsLabel,     kOfxParamStringIsRichTextFormat,
};

// Indexed by CacheInvalidationEnum, under the same ordering rule as the two tables before it.
constexpr const char* kInvalidations[] = {kOfxParamInvalidateValueChange, kOfxParamInvalidateValueChangeToEnd,
                                          kOfxParamInvalidateAll};

// Shared by descriptors and instances so that both treat labels alike. The main label must be
// accepted, while the short and long forms are passed with false because a host may do without
// them.
void set_labels(PropertySet& props, const std::string& label, const std::string& shortLabel,
                const std::string& longLabel) {
    props.propSetString(kOfxPropLabel, label);
    props.propSetString(kOfxPropShortLabel, shortLabel, 0, false);
    props.propSetString(kOfxPropLongLabel, longLabel, 0, false);
}

// Turns the host's C string into an owned copy, with null becoming an empty string. Constructing
// std::string from a null pointer is undefined, so the string getters must go through this check.
std::string take_string(const char* text) {
    return text ? std::string(text) : std::string();
}

}  // namespace

// The result points at a string constant, so it stays valid and must not be freed. A type that has
// no row comes back as the custom type name rather than null.
const char* mapParamTypeEnumToString(ParamTypeEnum type) {
    for (const auto& entry : kTypeNames) {
        if (entry.type == type) return entry.name;
    }
    return kOfxParamTypeCustom;
}

// Compares text, not pointers, so a type string that came from the host matches too. For example,
// the text of kOfxParamTypeDouble gives eDoubleParam, and an unknown text gives eCustomParam
// instead of an error.
ParamTypeEnum mapParamTypeStringToEnum(const std::string& text) {
    for (const auto& entry : kTypeNames) {
        if (text == entry.name) return entry.type;
    }
    return eCustomParam;
}

// ---------------------------------------------------------------------------------------------
// Descriptors

ParamDescriptor::ParamDescriptor(const std::string& name, ParamTypeEnum type, OfxPropertySetHandle props)
    : name_(name), type_(type), props_(props) {}

// Changes the main label alone; short and long labels keep what they had. Use setLabels to change
// all three together.
void ParamDescriptor::setLabel(const std::string& label) {
    props_.propSetString(kOfxPropLabel, label);
}
void ParamDescriptor::setShortLabel(const std::string& label) {
    props_.propSetString(kOfxPropShortLabel, label, 0, false);
}
void ParamDescriptor::setLongLabel(const std::string& label) {
    props_.propSetString(kOfxPropLongLabel, label, 0, false);
}
void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
    set_labels(props_, label, shortLabel, longLabel);
}
void ParamDescriptor::setHint(const std::string& hint) {
    props_.propSetString(kOfxParamPropHint, hint);
}
void ParamDescriptor::setScriptName(const std::string& name) {
    props_.propSetString(kOfxParamPropScriptName, name);
}
void ParamDescriptor::setIsSecret(bool secret) {
    props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0);
}
void ParamDescriptor::setEnabled(bool enabled) {
    props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0);
}
// The link to a group is made by name, so only the group's name is read here and the descriptor
// itself is not kept.
void ParamDescriptor::setParent(const GroupParamDescriptor& parent) {
    setParent(parent.getName());
}
// The name is passed on unchecked; it has to be the name the group was defined with, not its
// label.
void ParamDescriptor::setParent(const std::string& parentName) {
    props_.propSetString(kOfxParamPropParent, parentName);
}

// The bool converts to the 0 or 1 that the host's integer property expects, as in the other flag
// setters of this class.
void ValueParamDescriptor::setAnimates(bool animates) {
    props_.propSetInt(kOfxParamPropAnimates, animates);
}
void ValueParamDescriptor::setIsPersistant(bool persistant) {
    props_.propSetInt(kOfxParamPropPersistant, persistant);
}
void ValueParamDescriptor::setEvaluateOnChange(bool evaluate) {
    props_.propSetInt(kOfxParamPropEvaluateOnChange, evaluate);
}
void ValueParamDescriptor::setCanUndo(bool canUndo) {
    props_.propSetInt(kOfxParamPropCanUndo, canUndo);
}
// The enum value is used as an array index without a range check, so pass only named enumerators,
// never a cast integer.
void ValueParamDescriptor::setCacheInvalidation(CacheInvalidationEnum invalidation) {
    props_.propSetString(kOfxParamPropCacheInvalidation, kInvalidations[invalidation]);
}

IntParamDescriptor::IntParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ValueParamDescriptor(name, eIntParam, props) {}
void IntParamDescriptor::setDefault(int value) {
    props_.propSetInt(kOfxParamPropDefault, value);
}
// Sets the limits of the value itself. The limits a host shows on its slider are separate
// properties, set by setDisplayRange, and neither call adjusts the other or checks that min is
// below max.
void IntParamDescriptor::setRange(int min, int max) {
    props_.propSetInt(kOfxParamPropMin, min);
    props_.propSetInt(kOfxParamPropMax, max);
}
void IntParamDescriptor::setDisplayRange(int min, int max) {
    props_.propSetInt(kOfxParamPropDisplayMin, min);
    props_.propSetInt(kOfxParamPropDisplayMax, max);
}

// Indexes kDoubleTypes without a range check, so only named enumerators are valid here.
void BaseDoubleParamDescriptor::setDoubleType(DoubleTypeEnum type) {
    props_.propSetString(kOfxParamPropDoubleType, kDoubleTypes[type]);
}
// Tells the host in which coordinates the default value is written. Anything other than
// eCoordinatesNormalised is sent as canonical, so an added enum value would silently land there.
void BaseDoubleParamDescriptor::setDefaultCoordinateSystem(DefaultCoordinateSystemEnum system) {
    props_.propSetString(kOfxParamPropDefaultCoordinateSystem, system == eCoordinatesNormalised
                                                                   ? kOfxParamCoordinatesNormalised
                                                                   : kOfxParamCoordinatesCanonical);
}
void BaseDoubleParamDescriptor::setIncrement(double increment) {
    props_.propSetDouble(kOfxParamPropIncrement, increment);
}
void BaseDoubleParamDescriptor::setDigits(int digits) {
    props_.propSetInt(kOfxParamPropDigits, digits);
}
void BaseDoubleParamDescriptor::setUseHostNativeOverlayHandle(bool use) {
    // Hosts without native handles may not know the property; the request is only a wish.
    props_.propSetInt(kOfxParamPropUseHostOverlayHandle, use, 0, false);
}

DoubleParamDescriptor::DoubleParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : BaseDoubleParamDescriptor(name, eDoubleParam, props) {}
void DoubleParamDescriptor::setDefault(double value) {
    props_.propSetDouble(kOfxParamPropDefault, value);
}
void DoubleParamDescriptor::setRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropMin, min);
    props_.propSetDouble(kOfxParamPropMax, max);
}
void DoubleParamDescriptor::setDisplayRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropDisplayMin, min);
    props_.propSetDouble(kOfxParamPropDisplayMax, max);
}

Double2DParamDescriptor::Double2DParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : BaseDoubleParamDescriptor(name, eDouble2DParam, props) {}
// A two-dimensional default is one property with two slots: x goes to index 0 and y to index 1.
// The same layout holds for the ranges and dimension labels below.
void Double2DParamDescriptor::setDefault(double x, double y) {
    props_.propSetDouble(kOfxParamPropDefault, x, 0);
    props_.propSetDouble(kOfxParamPropDefault, y, 1);
}
// Arguments come as the low corner and then the high corner, not as a pair per axis. For example,
// setRange(0, 10, 100, 200) stores Min as {0, 10} and Max as {100, 200}, so x runs from 0 to 100
// and y from 10 to 200.
void Double2DParamDescriptor::setRange(double xmin, double ymin, double xmax, double ymax) {
    props_.propSetDouble(kOfxParamPropMin, xmin, 0);
    props_.propSetDouble(kOfxParamPropMin, ymin, 1);
    props_.propSetDouble(kOfxParamPropMax, xmax, 0);
    props_.propSetDouble(kOfxParamPropMax, ymax, 1);
}
void Double2DParamDescriptor::setDisplayRange(double xmin, double ymin, double xmax, double ymax) {
    props_.propSetDouble(kOfxParamPropDisplayMin, xmin, 0);
    props_.propSetDouble(kOfxParamPropDisplayMin, ymin, 1);
    props_.propSetDouble(kOfxParamPropDisplayMax, xmax, 0);
    props_.propSetDouble(kOfxParamPropDisplayMax, ymax, 1);
}
// Both writes pass false, so a host that does not take custom dimension labels simply keeps its
// own and the description goes on.
void Double2DParamDescriptor::setDimensionLabels(const std::string& x, const std::string& y) {
    props_.propSetString(kOfxParamPropDimensionLabel, x, 0, false);
    props_.propSetString(kOfxParamPropDimensionLabel, y, 1, false);
}

RGBAParamDescriptor::RGBAParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ValueParamDescriptor(name, eRGBAParam, props) {}
// The channel order r, g, b, a is also the index order 0 to 3 in the property, and RGBAParam reads
// and writes its values in that order too.
void RGBAParamDescriptor::setDefault(double r, double g, double b, double a) {
    const double values[] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) props_.propSetDouble(kOfxParamPropDefault, values[i], i);
}
// Takes all four minimums first and then all four maximums. The arrays regroup them per channel:
// with (0, 0, 0, 0, 1, 1, 1, 2) the last pass, i = 3, writes Min 0 and Max 2 for alpha.
void RGBAParamDescriptor::setRange(double rmin, double gmin, double bmin, double amin, double rmax,
                                   double gmax, double bmax, double amax) {
    const double mins[] = {rmin, gmin, bmin, amin};
    const double maxs[] = {rmax, gmax, bmax, amax};
    for (int i = 0; i < 4; ++i) {
        props_.propSetDouble(kOfxParamPropMin, mins[i], i);
        props_.propSetDouble(kOfxParamPropMax, maxs[i], i);
    }
}
void RGBAParamDescriptor::setDisplayRange(double rmin, double gmin, double bmin, double amin, double rmax,
                                          double gmax, double bmax, double amax) {
    const double mins[] = {rmin, gmin, bmin, amin};
    const double maxs[] = {rmax, gmax, bmax, amax};
    for (int i = 0; i < 4; ++i) {
        props_.propSetDouble(kOfxParamPropDisplayMin, mins[i], i);
        props_.propSetDouble(kOfxParamPropDisplayMax, maxs[i], i);
    }
}

BooleanParamDescriptor::BooleanParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ValueParamDescriptor(name, eBooleanParam, props) {}
// The host has no separate boolean property type, so the flag is stored as the integer 1 or 0.
void BooleanParamDescriptor::setDefault(bool value) {
    props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0);
}

ChoiceParamDescriptor::ChoiceParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ValueParamDescriptor(name, eChoiceParam, props) {}
// The default is the zero-based position of an option, in the order appendOption added them, not
// its text.
void ChoiceParamDescriptor::setDefault(int value) {
    props_.propSetInt(kOfxParamPropDefault, value);
}
// Adds to the end of the list by writing at the index equal to the present count. An empty label
// is replaced by the option text, so the two lists stay the same length. The first call writes
// index 0, the next index 1.
void ChoiceParamDescriptor::appendOption(const std::string& option, const std::string& label) {
    // Read once before any write. Asking again after the option is stored would give n + 1, and
    // the label would end up beside the wrong option.
    int n = props_.propGetDimension(kOfxParamPropChoiceOption);
    props_.propSetString(kOfxParamPropChoiceOption, option, n);
    // The label is an extension: hosts that do not know it show the option text.
    props_.propSetString(kOfxParamPropChoiceLabelOption, label.empty() ? option : label, n, false);
}
int ChoiceParamDescriptor::getNOptions() {
    return props_.propGetDimension(kOfxParamPropChoiceOption);
}
// Options and labels must be cleared together, since appendOption counts only the options: a label
// left behind would sit next to a new, unrelated option. The label reset may fail without harm on
// a host that has no such property.
void ChoiceParamDescriptor::resetOptions() {
    props_.propReset(kOfxParamPropChoiceOption);
    props_.propReset(kOfxParamPropChoiceLabelOption, false);
}

StrChoiceParamDescriptor::StrChoiceParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ValueParamDescriptor(name, eStrChoiceParam, props) {}
// Takes the stored value of an option, meaning the first argument of appendOption, and neither its
// label nor its position.
void StrChoiceParamDescriptor::setDefault(const std::string& value) {
    props_.propSetString(kOfxParamPropDefault, value);
}
// Keeps two parallel lists: the enum list holds the value that gets stored, the option list holds
// the text shown to the user. For instance, ("srgb", "sRGB display") stores srgb and shows the
// longer text, while an empty label shows srgb itself.
void StrChoiceParamDescriptor::appendOption(const std::string& value, const std::string& label) {
    // The enum list is the one that is counted, here and in getNOptions, so both lists must only
    // ever grow and be cleared together.
    int n = props_.propGetDimension(kOfxParamPropChoiceEnum);
    props_.propSetString(kOfxParamPropChoiceEnum, value, n);
    // No false here, unlike the label list of the plain choice: the shown text is a required part
    // of this parameter type, so a refusal is an error.
    props_.propSetString(kOfxParamPropChoiceOption, label.empty() ? value : label, n);
}
int StrChoiceParamDescriptor::getNOptions() {
    return props_.propGetDimension(kOfxParamPropChoiceEnum);
}
// Both lists are required, so either reset failing is raised. After this the next appendOption
// starts again at index 0.
void StrChoiceParamDescriptor::resetOptions() {
    props_.propReset(kOfxParamPropChoiceEnum);
    props_.propReset(kOfxParamPropChoiceOption);
}

StringParamDescriptor::StringParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ValueParamDescriptor(name, eStringParam, props) {}
void StringParamDescriptor::setDefault(const std::string& value) {
    props_.propSetString(kOfxParamPropDefault, value);
}
// The enum value picks a row of kStringModes directly and is not range checked.
void StringParamDescriptor::setStringType(StringTypeEnum type) {
    props_.propSetString(kOfxParamPropStringMode, kStringModes[type]);
}
void StringParamDescriptor::setFilePathExists(bool exists) {
    props_.propSetInt(kOfxParamPropStringFilePathExists, exists);
}

PushButtonParamDescriptor::PushButtonParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ParamDescriptor(name, ePushButtonParam, props) {}

GroupParamDescriptor::GroupParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ParamDescriptor(name, eGroupParam, props) {}
void GroupParamDescriptor::setOpen(bool open) {
    props_.propSetInt(kOfxParamPropGroupOpen, open);
}

PageParamDescriptor::PageParamDescriptor(const std::string& name, OfxPropertySetHandle props)
    : ParamDescriptor(name, ePageParam, props) {}
// A page is an ordered list of child names, and each call appends one. Only the name is stored, so
// the layout follows the order of the calls.
void PageParamDescriptor::addChild(const ParamDescriptor& child) {
    int n = props_.propGetDimension(kOfxParamPropPageChild);
    props_.propSetString(kOfxParamPropPageChild, child.getName(), n);
}
// The row break is a reserved name placed in the same list as the real children, so it takes up an
// index of its own. Adding A, a skip row and then B fills indexes 0, 1 and 2.
void PageParamDescriptor::addSkipRow() {
    props_.propSetString(kOfxParamPropPageChild, kOfxParamPageSkipRow,
                         props_.propGetDimension(kOfxParamPropPageChild));
}
// Works like addSkipRow with the column marker, so it too must be called between the children it
// is to separate.
void PageParamDescriptor::addSkipColumn() {
    props_.propSetString(kOfxParamPropPageChild, kOfxParamPageSkipColumn,
                         props_.propGetDimension(kOfxParamPropPageChild));
}

// ---------------------------------------------------------------------------------------------
// Instances

Param::Param(const std::string& name, ParamTypeEnum type, OfxParamHandle handle)
    : name_(name), type_(type), handle_(handle), props_(param_props(handle)) {}

void Param::setLabel(const std::string& label) {
    props_.propSetString(kOfxPropLabel, label);
}
// Goes through the same helper as the descriptor version, so a host without short or long labels
// is tolerated here as well.
void Param::setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel) {
    set_labels(props_, label, shortLabel, longLabel);
}
std::string Param::getLabel() const {
    return props_.propGetString(kOfxPropLabel);
}
void Param::setHint(const std::string& hint) {
    props_.propSetString(kOfxParamPropHint, hint);
}
std::string Param::getHint() const {
    return props_.propGetString(kOfxParamPropHint);
}
void Param::setIsSecret(bool secret) {
    props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0);
}
// Any non-zero integer from the host counts as true, not just 1.
bool Param::getIsSecret() const {
    return props_.propGetInt(kOfxParamPropSecret) != 0;
}
void Param::setEnabled(bool enabled) {
    props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0);
}
bool Param::getIsEnable() const {
    return props_.propGetInt(kOfxParamPropEnabled) != 0;
}
std::string Param::getParentName() const {
    return props_.propGetString(kOfxParamPropParent);
}
// The descriptor's form of the question, meant for deciding during description whether to ask for
// the host's handle through setUseHostNativeOverlayHandle. A host that does not know the property
// reads as having none.
bool ParamDescriptor::getHostHasNativeOverlayHandle() const {
    return props_.propGetInt(kOfxParamPropHasHostOverlayHandle, 0, false) != 0;
}

bool Param::getHostHasNativeOverlayHandle() const {
    // A host that does not know the property has no native handle.
    return props_.propGetInt(kOfxParamPropHasHostOverlayHandle, 0, false) != 0;
}

// The property is read as optional, so a host that does not report animation is taken as not
// animating rather than raising an error.
bool ValueParam::getIsAnimating() const {
    return props_.propGetInt(kOfxParamPropIsAnimating, 0, false) != 0;
}
// The starting 0 is never returned in place of a failure: a bad status throws before the return. A
// result of 0 therefore means the host reported no keys.
unsigned int ValueParam::getNumKeys() const {
    unsigned int keys = 0;
    throwSuiteStatusException(suite()->paramGetNumKeys(handle_, &keys));
    return keys;
}
// Keys are addressed by position, so loop from 0 up to but not including getNumKeys(). Deleting a
// key changes the positions of others, so fetch the count again after a deletion.
double ValueParam::getKeyTime(unsigned int nthKey) const {
    double time = 0;
    throwSuiteStatusException(suite()->paramGetKeyTime(handle_, nthKey, &time));
    return time;
}
// Works by time, unlike getKeyTime, which takes a position. If the host refuses, for example
// because it finds no key there, the caller gets an exception.
void ValueParam::deleteKeyAtTime(double time) {
    throwSuiteStatusException(suite()->paramDeleteKey(handle_, time));
}
void ValueParam::deleteAllKeys() {
    throwSuiteStatusException(suite()->paramDeleteAllKeys(handle_));
}
// Can be switched on a live parameter, for instance around a group of setValue calls that should
// not each cause a render. Restore the earlier setting afterwards, also when an exception is
// thrown.
void ValueParam::setEvaluateOnChange(bool evaluate) {
    props_.propSetInt(kOfxParamPropEvaluateOnChange, evaluate);
}

// Integer

IntParam::IntParam(const std::string& name, OfxParamHandle handle) : ValueParam(name, eIntParam, handle) {}
// The suite call takes variable arguments, so the compiler cannot check the pointer type against
// the parameter. It must be an int pointer here, because the host writes an int through it.
void IntParam::getValue(int& value) const {
    throwSuiteStatusException(suite()->paramGetValue(handle_, &value));
}
// The by-value getters across these classes wrap the reference form, so the suite call and its
// error check exist once per type.
int IntParam::getValue() const {
    int value = 0;
    getValue(value);
    return value;
}
// Returns the value the host computes for that time, which may lie between two keys, whereas
// getValue leaves the choice of time to the host.
void IntParam::getValueAtTime(double time, int& value) const {
    throwSuiteStatusException(suite()->paramGetValueAtTime(handle_, time, &value));
}
int IntParam::getValueAtTime(double time) const {
    int value = 0;
    getValueAtTime(time, value);
    return value;
}
// The value is handed over as it is, without clamping to the range set by setRange.
void IntParam::setValue(int value) {
    throwSuiteStatusException(suite()->paramSetValue(handle_, value));
}
void IntParam::setValueAtTime(double time, int value) {
    throwSuiteStatusException(suite()->paramSetValueAtTime(handle_, time, value));
}
// Only writes the default property. No value is set, so this method itself does not move the
// parameter to the new default.
void IntParam::setDefault(int value) {
    props_.propSetInt(kOfxParamPropDefault, value);
}
int IntParam::getDefault() const {
    return props_.propGetInt(kOfxParamPropDefault);
}
void IntParam::setRange(int min, int max) {
    props_.propSetInt(kOfxParamPropMin, min);
    props_.propSetInt(kOfxParamPropMax, max);
}
void IntParam::getRange(int& min, int& max) const {
    min = props_.propGetInt(kOfxParamPropMin);
    max = props_.propGetInt(kOfxParamPropMax);
}
void IntParam::setDisplayRange(int min, int max) {
    props_.propSetInt(kOfxParamPropDisplayMin, min);
    props_.propSetInt(kOfxParamPropDisplayMax, max);
}
void IntParam::getDisplayRange(int& min, int& max) const {
    min = props_.propGetInt(kOfxParamPropDisplayMin);
    max = props_.propGetInt(kOfxParamPropDisplayMax);
}

// Double

DoubleParam::DoubleParam(const std::string& name, OfxParamHandle handle)
    : ValueParam(name, eDoubleParam, handle) {}
// Needs a double pointer: the host writes eight bytes through the untyped argument, and a float
// would be overrun.
void DoubleParam::getValue(double& value) const {
    throwSuiteStatusException(suite()->paramGetValue(handle_, &value));
}
double DoubleParam::getValue() const {
    double value = 0;
    getValue(value);
    return value;
}
void DoubleParam::getValueAtTime(double time, double& value) const {
    throwSuiteStatusException(suite()->paramGetValueAtTime(handle_, time, &value));
}
double DoubleParam::getValueAtTime(double time) const {
    double value = 0;
    getValueAtTime(time, value);
    return value;
}
// The argument must have type double when it reaches the suite. An integer literal passed straight
// to the variable-argument call would be misread, and the typed signature here converts it first.
void DoubleParam::setValue(double value) {
    throwSuiteStatusException(suite()->paramSetValue(handle_, value));
}
void DoubleParam::setValueAtTime(double time, double value) {
    throwSuiteStatusException(suite()->paramSetValueAtTime(handle_, time, value));
}
void DoubleParam::setDefault(double value) {
    props_.propSetDouble(kOfxParamPropDefault, value);
}
double DoubleParam::getDefault() const {
    return props_.propGetDouble(kOfxParamPropDefault);
}
void DoubleParam::setRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropMin, min);
    props_.propSetDouble(kOfxParamPropMax, max);
}
void DoubleParam::getRange(double& min, double& max) const {
    min = props_.propGetDouble(kOfxParamPropMin);
    max = props_.propGetDouble(kOfxParamPropMax);
}
void DoubleParam::setDisplayRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropDisplayMin, min);
    props_.propSetDouble(kOfxParamPropDisplayMax, max);
}
void DoubleParam::getDisplayRange(double& min, double& max) const {
    min = props_.propGetDouble(kOfxParamPropDisplayMin);
    max = props_.propGetDouble(kOfxParamPropDisplayMax);
}

// Double 2D

Double2DParam::Double2DParam(const std::string& name, OfxParamHandle handle)
    : ValueParam(name, eDouble2DParam, handle) {}
// One suite call fills both parts, so x and y belong to the same moment. The pointers must be
// passed in the order x, y, as the host writes them by position.
void Double2DParam::getValue(double& x, double& y) const {
    throwSuiteStatusException(suite()->paramGetValue(handle_, &x, &y));
}
// Passes the point's own fields as the output references, so no temporary copies are needed.
OfxPointD Double2DParam::getValue() const {
    OfxPointD p{0, 0};
    getValue(p.x, p.y);
    return p;
}
void Double2DParam::getValueAtTime(double time, double& x, double& y) const {
    throwSuiteStatusException(suite()->paramGetValueAtTime(handle_, time, &x, &y));
}
OfxPointD Double2DParam::getValueAtTime(double time) const {
    OfxPointD p{0, 0};
    getValueAtTime(time, p.x, p.y);
    return p;
}
void Double2DParam::setValue(double x, double y) {
    throwSuiteStatusException(suite()->paramSetValue(handle_, x, y));
}
// Both coordinates are set in a single call and so share one key time.
void Double2DParam::setValueAtTime(double time, double x, double y) {
    throwSuiteStatusException(suite()->paramSetValueAtTime(handle_, time, x, y));
}
void Double2DParam::setDefault(double x, double y) {
    props_.propSetDouble(kOfxParamPropDefault, x, 0);
    props_.propSetDouble(kOfxParamPropDefault, y, 1);
}
OfxPointD Double2DParam::getDefault() const {
    return {props_.propGetDouble(kOfxParamPropDefault, 0), props_.propGetDouble(kOfxParamPropDefault, 1)};
}

// RGBA

RGBAParam::RGBAParam(const std::string& name, OfxParamHandle handle) : ValueParam(name, eRGBAParam, handle) {}
// The host writes four doubles by position. Leaving out a pointer would compile, yet the host
// would write through a garbage address, so all four must always be passed.
void RGBAParam::getValue(double& r, double& g, double& b, double& a) const {
    throwSuiteStatusException(suite()->paramGetValue(handle_, &r, &g, &b, &a));
}
OfxRGBAColourD RGBAParam::getValue() const {
    OfxRGBAColourD c{0, 0, 0, 0};
    getValue(c.r, c.g, c.b, c.a);
    return c;
}
void RGBAParam::getValueAtTime(double time, double& r, double& g, double& b, double& a) const {
    throwSuiteStatusException(suite()->paramGetValueAtTime(handle_, time, &r, &g, &b, &a));
}
OfxRGBAColourD RGBAParam::getValueAtTime(double time) const {
    OfxRGBAColourD c{0, 0, 0, 0};
    getValueAtTime(time, c.r, c.g, c.b, c.a);
    return c;
}
void RGBAParam::setValue(double r, double g, double b, double a) {
    throwSuiteStatusException(suite()->paramSetValue(handle_, r, g, b, a));
}
// All four channels go in one call at one time, so a caller who wants to change only one channel
// must read the other three first and pass them back.
void RGBAParam::setValueAtTime(double time, double r, double g, double b, double a) {
    throwSuiteStatusException(suite()->paramSetValueAtTime(handle_, time, r, g, b, a));
}
void RGBAParam::setDefault(double r, double g, double b, double a) {
    const double values[] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) props_.propSetDouble(kOfxParamPropDefault, values[i], i);
}

// Boolean

BooleanParam::BooleanParam(const std::string& name, OfxParamHandle handle)
    : ValueParam(name, eBooleanParam, handle) {}
// The host stores booleans as int, so the result is received in an int and converted. Passing the
// address of a bool would let the host write past its single byte.
void BooleanParam::getValue(bool& value) const {
    int v = 0;
    throwSuiteStatusException(suite()->paramGetValue(handle_, &v));
    // Reached only if the status was good, so on an exception the caller's variable keeps its
    // earlier content.
    value = v != 0;
}
bool BooleanParam::getValue() const {
    bool value = false;
    getValue(value);
    return value;
}
void BooleanParam::getValueAtTime(double time, bool& value) const {
    int v = 0;
    throwSuiteStatusException(suite()->paramGetValueAtTime(handle_, time, &v));
    value = v != 0;
}
bool BooleanParam::getValueAtTime(double time) const {
    bool value = false;
    getValueAtTime(time, value);
    return value;
}
// Sends an int 1 or 0, matching the int that getValue reads back.
void BooleanParam::setValue(bool value) {
    throwSuiteStatusException(suite()->paramSetValue(handle_, value ? 1 : 0));
}
void BooleanParam::setValueAtTime(double time, bool value) {
    throwSuiteStatusException(suite()->paramSetValueAtTime(handle_, time, value ? 1 : 0));
}
void BooleanParam::setDefault(bool value) {
    props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0);
}
bool BooleanParam::getDefault() const {
    return props_.propGetInt(kOfxParamPropDefault) != 0;
}

// Choice

ChoiceParam::ChoiceParam(const std::string& name, OfxParamHandle handle)
    : ValueParam(name, eChoiceParam, handle) {}
// The value is the zero-based index of the chosen option; getOption turns it into text.
void ChoiceParam::getValue(int& value) const {
    throwSuiteStatusException(suite()->paramGetValue(handle_, &value));
}
int ChoiceParam::getValue() const {
    int value = 0;
    getValue(value);
    return value;
}
void ChoiceParam::getValueAtTime(double time, int& value) const {
    throwSuiteStatusException(suite()->paramGetValueAtTime(handle_, time, &value));
}
int ChoiceParam::getValueAtTime(double time) const {
    int value = 0;
    getValueAtTime(time, value);
    return value;
}
// No check is made against getNOptions, so the caller must keep the index between 0 and the count
// minus one.
void ChoiceParam::setValue(int value) {
    throwSuiteStatusException(suite()->paramSetValue(handle_, value));
}
void ChoiceParam::setValueAtTime(double time, int value) {
    throwSuiteStatusException(suite()->paramSetValueAtTime(handle_, time, value));
}
void ChoiceParam::setDefault(int value) {
    props_.propSetInt(kOfxParamPropDefault, value);
}
int ChoiceParam::getDefault() const {
    return props_.propGetInt(kOfxParamPropDefault);
}
int ChoiceParam::getNOptions() const {
    return props_.propGetDimension(kOfxParamPropChoiceOption);
}
// Same scheme as the descriptor's version, but on the live list. Existing options keep their
// positions, so an index already stored still means the same entry.
void ChoiceParam::appendOption(const std::string& option, const std::string& label) {
    int n = props_.propGetDimension(kOfxParamPropChoiceOption);
    props_.propSetString(kOfxParamPropChoiceOption, option, n);
    props_.propSetString(kOfxParamPropChoiceLabelOption, label.empty() ? option : label, n, false);
}
// Replaces the text at one position and leaves the others alone. The same text is written as the
// label, so a separate label given earlier through appendOption is lost.
void ChoiceParam::setOption(int item, const std::string& option) {
    props_.propSetString(kOfxParamPropChoiceOption, option, item);
    props_.propSetString(kOfxParamPropChoiceLabelOption, option, item, false);
}
// Returns the option text, not its label, so the two differ wherever appendOption was given a
// label of its own.
void ChoiceParam::getOption(int item, std::string& option) const {
    option = props_.propGetString(kOfxParamPropChoiceOption, item);
}
// Clears the lists but not the value, so an index chosen before may no longer match an entry.
// After refilling, set a valid value again if the options have changed.
void ChoiceParam::resetOptions() {
    props_.propReset(kOfxParamPropChoiceOption);
    props_.propReset(kOfxParamPropChoiceLabelOption, false);
}

// String choice

StrChoiceParam::StrChoiceParam(const std::string& name, OfxParamHandle handle)
    : ValueParam(name, eStrChoiceParam, handle) {}
// The host supplies a pointer to its own text instead of filling a buffer, hence the address of a
// char pointer. The text is copied at once, so the result does not depend on how long the host
// keeps its memory.
void StrChoiceParam::getValue(std::string& value) const {
    char* text = nullptr;
    throwSuiteStatusException(suite()->paramGetValue(handle_, &text));
    value = take_string(text);
}
std::string StrChoiceParam::getValue() const {
    std::string value;
    getValue(value);
    return value;
}
void StrChoiceParam::getValueAtTime(double time, std::string& value) const {
    char* text = nullptr;
    throwSuiteStatusException(suite()->paramGetValueAtTime(handle_, time, &text));
    value = take_string(text);
}
std::string StrChoiceParam::getValueAtTime(double time) const {
    std::string value;
    getValueAtTime(time, value);
    return value;
}
// A std::string cannot travel through a variable-argument C call, so the plain character pointer
// is passed. Text after an embedded null character is therefore not seen by the host.
void StrChoiceParam::setValue(const std::string& value) {
    throwSuiteStatusException(suite()->paramSetValue(handle_, value.c_str()));
}
void StrChoiceParam::setValueAtTime(double time, const std::string& value) {
    throwSuiteStatusException(suite()->paramSetValueAtTime(handle_, time, value.c_str()));
}
void StrChoiceParam::setDefault(const std::string& value) {
    props_.propSetString(kOfxParamPropDefault, value);
}
std::string StrChoiceParam::getDefault() const {
    return props_.propGetString(kOfxParamPropDefault);
}
// Counts the enum list, the same list appendOption uses to find its next index.
int StrChoiceParam::getNOptions() const {
    return props_.propGetDimension(kOfxParamPropChoiceEnum);
}
// Appending at the count keeps value and label at the same index, which getEnum and getOption rely
// on. With two entries present, both writes go to index 2.
void StrChoiceParam::appendOption(const std::string& value, const std::string& label) {
    int n = props_.propGetDimension(kOfxParamPropChoiceEnum);
    props_.propSetString(kOfxParamPropChoiceEnum, value, n);
    props_.propSetString(kOfxParamPropChoiceOption, label.empty() ? value : label, n);
}
// Gives the text shown to the user. To get something that setValue accepts, use getEnum with the
// same index.
void StrChoiceParam::getOption(int item, std::string& label) const {
    label = props_.propGetString(kOfxParamPropChoiceOption, item);
}
// Gives the stored value at this position, the same kind of string that getValue returns and
// setDefault takes.
void StrChoiceParam::getEnum(int item, std::string& value) const {
    value = props_.propGetString(kOfxParamPropChoiceEnum, item);
}
// The current value is a string and is not touched here, so it stays meaningful if an entry with
// the same value is added again.
void StrChoiceParam::resetOptions() {
    props_.propReset(kOfxParamPropChoiceEnum);
    props_.propReset(kOfxParamPropChoiceOption);
}

// String

StringParam::StringParam(const std::string& name, OfxParamHandle handle)
    : ValueParam(name, eStringParam, handle) {}
// A null from the host reads as an empty string, so callers cannot tell the two apart. The
// previous content of value is replaced only after the status check.
void StringParam::getValue(std::string& value) const {
    char* text = nullptr;
    throwSuiteStatusException(suite()->paramGetValue(handle_, &text));
    value = take_string(text);
}
std::string StringParam::getValue() const {
    std::string value;
    getValue(value);
    return value;
}
// Uses the same copy and null handling as getValue, with the time passed ahead of the output
// pointer.
void StringParam::getValueAtTime(double time, std::string& value) const {
    char* text = nullptr;
    throwSuiteStatusException(suite()->paramGetValueAtTime(handle_, time, &text));
    value = take_string(text);
}
std::string StringParam::getValueAtTime(double time) const {
    std::string value;
    getValueAtTime(time, value);
    return value;
}
void StringParam::setValue(const std::string& value) {
    throwSuiteStatusException(suite()->paramSetValue(handle_, value.c_str()));
}
// The pointer from c_str() is valid for the length of this call, since the string outlives it.
void StringParam::setValueAtTime(double time, const std::string& value) {
    throwSuiteStatusException(suite()->paramSetValueAtTime(handle_, time, value.c_str()));
}
void StringParam::setDefault(const std::string& value) {
    props_.propSetString(kOfxParamPropDefault, value);
}
std::string StringParam::getDefault() const {
    return props_.propGetString(kOfxParamPropDefault);
}

PushButtonParam::PushButtonParam(const std::string& name, OfxParamHandle handle)
    : Param(name, ePushButtonParam, handle) {}

GroupParam::GroupParam(const std::string& name, OfxParamHandle handle) : Param(name, eGroupParam, handle) {}
void GroupParam::setOpen(bool open) {
    props_.propSetInt(kOfxParamPropGroupOpen, open);
}
// Reads back the property that setOpen writes, with any non-zero value meaning open.
bool GroupParam::getIsOpen() const {
    return props_.propGetInt(kOfxParamPropGroupOpen) != 0;
}

PageParam::PageParam(const std::string& name, OfxParamHandle handle) : Param(name, ePageParam, handle) {}

}  // namespace OFX
