/*
 * Declares the two sides of a plug-in parameter: descriptors, which fill in a property set while
 * the effect is being described, and instances, which wrap a host parameter handle to read or
 * change its value. Both trees have the same shape, with a common base, a layer for parameters
 * that carry a value, and small concrete classes on top. The bases keep name, type and property
 * set, and the instance base also keeps the handle. Apart from the destructors nothing is virtual,
 * so value calls have to go through the concrete class, which the stored ParamTypeEnum identifies.
 */
#pragma once

// Parameter descriptors (describe-in-context) and parameter instances (effect instance).

#include <string>

#include "openfx/support/ofxs_core.h"

namespace OFX {

// The enumerators are unscoped and count from 0, so their names land directly in namespace OFX and
// convert silently to int.
enum ParamTypeEnum {
    eStringParam,
    eIntParam,
    eInt2DParam,
    eInt3DParam,
    eDoubleParam,
    eDouble2DParam,
    eDouble3DParam,
    eRGBParam,
    eRGBAParam,
    eBooleanParam,
    eChoiceParam,
    eStrChoiceParam,
    eCustomParam,
    eGroupParam,
    ePageParam,
    ePushButtonParam,
};

// Tells the host what the number stands for, so that it can offer a fitting control and unit. The
// value itself stays a plain double whichever type is chosen.
enum DoubleTypeEnum {
    eDoubleTypePlain,
    eDoubleTypeAngle,
    eDoubleTypeScale,
    eDoubleTypeTime,
    eDoubleTypeAbsoluteTime,
    eDoubleTypeX,
    eDoubleTypeXAbsolute,
    eDoubleTypeY,
    eDoubleTypeYAbsolute,
    eDoubleTypeXY,
    eDoubleTypeXYAbsolute,
};

// States the space in which a default is given. On a project 1920 wide, a normalised 0.5 is the
// same place as a canonical 960.
enum DefaultCoordinateSystemEnum { eCoordinatesCanonical, eCoordinatesNormalised };

// Chooses how the host lets the user edit the text; the value is a string for the path kinds too.
enum StringTypeEnum {
    eStringTypeSingleLine,
    eStringTypeMultiLine,
    eStringTypeFilePath,
    eStringTypeDirectoryPath,
    eStringTypeLabel,
    eStringTypeRichTextFormat,
};

// How much cached output a change of the value makes stale: what the change itself touches,
// everything from there to the end, or all of it. Too narrow a choice leaves old frames in use
// when a value also affects later times, as in an effect that accumulates.
enum CacheInvalidationEnum {
    eCacheInvalidateValueChange,
    eCacheInvalidateValueChangeToEnd,
    eCacheInvalidateValueAll
};

const char* mapParamTypeEnumToString(ParamTypeEnum type);
// The fallback means that a result of eCustomParam does not prove that the text named a custom
// parameter.
ParamTypeEnum mapParamTypeStringToEnum(const std::string& text);  // eCustomParam when unknown

class GroupParamDescriptor;

// ---------------------------------------------------------------------------------------------
// Descriptors

class ParamDescriptor {
  public:
    ParamDescriptor(const std::string& name, ParamTypeEnum type, OfxPropertySetHandle props);
    // Copying is off, so one object stands for one described parameter; pass descriptors by
    // reference or pointer.
    ParamDescriptor(const ParamDescriptor&) = delete;
    ParamDescriptor& operator=(const ParamDescriptor&) = delete;
    // Virtual, so that an owner can destroy any kind of descriptor through a ParamDescriptor
    // pointer.
    virtual ~ParamDescriptor() = default;

    const std::string& getName() const { return name_; }
    ParamTypeEnum getType() const { return type_; }
    // Returns the live set, not a copy, so a property that has no setter here can still be written
    // directly.
    PropertySet& getPropertySet() { return props_; }

    void setLabel(const std::string& label);
    void setShortLabel(const std::string& label);
    void setLongLabel(const std::string& label);
    // All three arguments are strings, so the compiler does not notice when the short and long
    // labels are swapped.
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setHint(const std::string& hint);
    void setScriptName(const std::string& name);
    void setIsSecret(bool secret);
    void setEnabled(bool enabled);
    // Accepts only a group, so passing a page or a value parameter does not compile. The overload
    // taking a name has no such check.
    void setParent(const GroupParamDescriptor& parent);
    void setParent(const std::string& parentName);
    // True when the host has a native on-screen handle for this parameter; false where it does not
    // say.
    bool getHostHasNativeOverlayHandle() const;

  protected:
    std::string name_;
    ParamTypeEnum type_;
    PropertySet props_;
};

// Adds the settings that make sense only for a parameter holding a value. Buttons, groups and
// pages derive from ParamDescriptor directly and so do not offer them.
class ValueParamDescriptor : public ParamDescriptor {
  public:
    using ParamDescriptor::ParamDescriptor;
    void setAnimates(bool animates);
    void setIsPersistant(bool persistant);
    // With evaluation off, a change of the value does not by itself ask for a new render, which
    // suits parameters that only steer the user interface.
    void setEvaluateOnChange(bool evaluate);
    void setCanUndo(bool canUndo);
    void setCacheInvalidation(CacheInvalidationEnum invalidation);
};

class IntParamDescriptor : public ValueParamDescriptor {
  public:
    IntParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    void setDefault(int value);
    // Limits the value itself, whereas the display range only sets the span of the host's slider.
    // A range of 0 to 1000 with a display range of 0 to 100 gives a fine slider while 500 remains
    // a legal value.
    void setRange(int min, int max);
    void setDisplayRange(int min, int max);
};

// Shared by the one- and two-dimensional doubles. None of these settings takes a dimension, so
// each applies to the parameter as a whole.
class BaseDoubleParamDescriptor : public ValueParamDescriptor {
  public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDoubleType(DoubleTypeEnum type);
    // Changes how the numbers given to setDefault are read, so choose the two together.
    void setDefaultCoordinateSystem(DefaultCoordinateSystemEnum system);
    void setIncrement(double increment);
    void setDigits(int digits);
    // Only asks for the host's handle. Check getHostHasNativeOverlayHandle before leaving out a
    // handle that the plug-in would otherwise draw.
    void setUseHostNativeOverlayHandle(bool use);
};

class DoubleParamDescriptor : public BaseDoubleParamDescriptor {
  public:
    DoubleParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    void setDefault(double value);
    void setRange(double min, double max);
    void setDisplayRange(double min, double max);
};

class Double2DParamDescriptor : public BaseDoubleParamDescriptor {
  public:
    Double2DParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    void setDefault(double x, double y);
    // Takes both minima and then both maxima, not one pair per axis: x from 0 to 10 with y from 0
    // to 5 is written (0, 0, 10, 5).
    void setRange(double xmin, double ymin, double xmax, double ymax);
    void setDisplayRange(double xmin, double ymin, double xmax, double ymax);
    void setDimensionLabels(const std::string& x, const std::string& y);
};

class RGBAParamDescriptor : public ValueParamDescriptor {
  public:
    RGBAParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    void setDefault(double r, double g, double b, double a);
    // Four minima come first, then four maxima, each in the order red, green, blue, alpha. A span
    // of 0 to 1 on every channel is (0, 0, 0, 0, 1, 1, 1, 1).
    void setRange(double rmin, double gmin, double bmin, double amin, double rmax, double gmax, double bmax,
                  double amax);
    void setDisplayRange(double rmin, double gmin, double bmin, double amin, double rmax, double gmax,
                         double bmax, double amax);
};

class BooleanParamDescriptor : public ValueParamDescriptor {
  public:
    BooleanParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    void setDefault(bool value);
};

// Options are texts indexed by the value; each may carry a label of its own for the user.
class ChoiceParamDescriptor : public ValueParamDescriptor {
  public:
    ChoiceParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    // An index into the options in the order they were appended, counted from 0: after A, B and C,
    // the value 2 selects C. Putting a new option in front therefore shifts the meaning of every
    // saved index.
    void setDefault(int value);
    void appendOption(const std::string& option, const std::string& label = std::string());
    int getNOptions();
    void resetOptions();
};

// Options are stored strings (the value) with the text shown for each.
class StrChoiceParamDescriptor : public ValueParamDescriptor {
  public:
    StrChoiceParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    // Takes the stored string, not the text shown. Reordering or relabelling the options leaves it
    // naming the same one, unlike the index of a plain choice.
    void setDefault(const std::string& value);
    void appendOption(const std::string& value, const std::string& label = std::string());
    int getNOptions();
    void resetOptions();
};

class StringParamDescriptor : public ValueParamDescriptor {
  public:
    StringParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    void setDefault(const std::string& value);
    void setStringType(StringTypeEnum type);
    void setFilePathExists(bool exists);
};

class PushButtonParamDescriptor : public ParamDescriptor {
  public:
    PushButtonParamDescriptor(const std::string& name, OfxPropertySetHandle props);
};

class GroupParamDescriptor : public ParamDescriptor {
  public:
    GroupParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    void setOpen(bool open);
};

class PageParamDescriptor : public ParamDescriptor {
  public:
    PageParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    // A page keeps its children in the order they are added, so the two skip calls act at the
    // point where they are made between children.
    void addChild(const ParamDescriptor& child);
    void addSkipRow();
    void addSkipColumn();
};

// ---------------------------------------------------------------------------------------------
// Instances. Getters without a time read the value at the host's current time; render code reads
// at the render time.

class Param {
  public:
    Param(const std::string& name, ParamTypeEnum type, OfxParamHandle handle);
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;
    virtual ~Param() = default;

    const std::string& getName() const { return name_; }
    ParamTypeEnum getType() const { return type_; }
    // The handle belongs to the host. This object only wraps it, and its defaulted destructor does
    // not release it.
    OfxParamHandle getHandle() const { return handle_; }
    PropertySet& getPropertySet() { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    std::string getLabel() const;
    void setHint(const std::string& hint);
    std::string getHint() const;
    void setIsSecret(bool secret);
    bool getIsSecret() const;
    void setEnabled(bool enabled);
    bool getIsEnable() const;
    std::string getParentName() const;
    // True when the host draws its own on-screen handle for this parameter.
    bool getHostHasNativeOverlayHandle() const;

  protected:
    std::string name_;
    ParamTypeEnum type_;
    OfxParamHandle handle_;
    PropertySet props_;
};

class ValueParam : public Param {
  public:
    using Param::Param;
    bool getIsAnimating() const;
    // The count is unsigned, so test it for 0 before working out a last index: with no keys,
    // getNumKeys() - 1 wraps to a huge number. The index given to getKeyTime counts from 0.
    unsigned int getNumKeys() const;
    double getKeyTime(unsigned int nthKey) const;
    void deleteKeyAtTime(double time);
    void deleteAllKeys();
    void setEvaluateOnChange(bool evaluate);
};

class IntParam : public ValueParam {
  public:
    IntParam(const std::string& name, OfxParamHandle handle);
    void getValue(int& value) const;
    int getValue() const;
    void getValueAtTime(double time, int& value) const;
    int getValueAtTime(double time) const;
    void setValue(int value);
    // Setting a value at a time creates a key in OpenFX, so the parameter becomes animated.
    void setValueAtTime(double time, int value);
    void setDefault(int value);
    int getDefault() const;
    void setRange(int min, int max);
    void getRange(int& min, int& max) const;
    void setDisplayRange(int min, int max);
    void getDisplayRange(int& min, int& max) const;
};

class DoubleParam : public ValueParam {
  public:
    DoubleParam(const std::string& name, OfxParamHandle handle);
    void getValue(double& value) const;
    double getValue() const;
    void getValueAtTime(double time, double& value) const;
    double getValueAtTime(double time) const;
    void setValue(double value);
    void setValueAtTime(double time, double value);
    void setDefault(double value);
    double getDefault() const;
    void setRange(double min, double max);
    void getRange(double& min, double& max) const;
    void setDisplayRange(double min, double max);
    void getDisplayRange(double& min, double& max) const;
};

class Double2DParam : public ValueParam {
  public:
    Double2DParam(const std::string& name, OfxParamHandle handle);
    void getValue(double& x, double& y) const;
    OfxPointD getValue() const;
    void getValueAtTime(double time, double& x, double& y) const;
    OfxPointD getValueAtTime(double time) const;
    void setValue(double x, double y);
    // Unpacks the point into the two-number form, so both ways of setting the value take one path.
    void setValue(const OfxPointD& value) { setValue(value.x, value.y); }
    void setValueAtTime(double time, double x, double y);
    void setDefault(double x, double y);
    OfxPointD getDefault() const;
};

class RGBAParam : public ValueParam {
  public:
    RGBAParam(const std::string& name, OfxParamHandle handle);
    void getValue(double& r, double& g, double& b, double& a) const;
    OfxRGBAColourD getValue() const;
    void getValueAtTime(double time, double& r, double& g, double& b, double& a) const;
    OfxRGBAColourD getValueAtTime(double time) const;
    void setValue(double r, double g, double b, double a);
    void setValueAtTime(double time, double r, double g, double b, double a);
    void setDefault(double r, double g, double b, double a);
};

class BooleanParam : public ValueParam {
  public:
    BooleanParam(const std::string& name, OfxParamHandle handle);
    void getValue(bool& value) const;
    bool getValue() const;
    void getValueAtTime(double time, bool& value) const;
    bool getValueAtTime(double time) const;
    void setValue(bool value);
    void setValueAtTime(double time, bool value);
    void setDefault(bool value);
    bool getDefault() const;
};

class ChoiceParam : public ValueParam {
  public:
    ChoiceParam(const std::string& name, OfxParamHandle handle);
    void getValue(int& value) const;
    int getValue() const;
    void getValueAtTime(double time, int& value) const;
    int getValueAtTime(double time) const;
    void setValue(int value);
    void setValueAtTime(double time, int value);
    void setDefault(int value);
    int getDefault() const;
    int getNOptions() const;
    void appendOption(const std::string& option, const std::string& label = std::string());
    // Replaces the text of an existing option.
    void setOption(int item, const std::string& option);
    // The text comes back through the reference. Items count from 0, so a loop over them runs
    // while item is below getNOptions().
    void getOption(int item, std::string& option) const;
    void resetOptions();
};

class StrChoiceParam : public ValueParam {
  public:
    StrChoiceParam(const std::string& name, OfxParamHandle handle);
    void getValue(std::string& value) const;
    std::string getValue() const;
    void getValueAtTime(double time, std::string& value) const;
    std::string getValueAtTime(double time) const;
    void setValue(const std::string& value);
    void setValueAtTime(double time, const std::string& value);
    void setDefault(const std::string& value);
    std::string getDefault() const;
    int getNOptions() const;
    void appendOption(const std::string& value, const std::string& label = std::string());
    void getOption(int item, std::string& label) const;  // the text shown
    void getEnum(int item, std::string& value) const;    // the stored string
    void resetOptions();
};

class StringParam : public ValueParam {
  public:
    StringParam(const std::string& name, OfxParamHandle handle);
    void getValue(std::string& value) const;
    std::string getValue() const;
    void getValueAtTime(double time, std::string& value) const;
    std::string getValueAtTime(double time) const;
    void setValue(const std::string& value);
    void setValueAtTime(double time, const std::string& value);
    void setDefault(const std::string& value);
    std::string getDefault() const;
};

// Derives from Param, not ValueParam, because a click has no value to read, key or give a default.
class PushButtonParam : public Param {
  public:
    PushButtonParam(const std::string& name, OfxParamHandle handle);
};

class GroupParam : public Param {
  public:
    GroupParam(const std::string& name, OfxParamHandle handle);
    void setOpen(bool open);
    bool getIsOpen() const;
};

class PageParam : public Param {
  public:
    PageParam(const std::string& name, OfxParamHandle handle);
};

}  // namespace OFX
