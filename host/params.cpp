// Parameters: the model (values, keyframes, interpolation) and the parameter suite.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "host/host_objects.h"

namespace tamsolen::host::detail {

namespace {

// One row of the type table: how many components a parameter type has and which kind of C value
// they are. Where is_text and is_integral are both false, a type that has a value uses doubles.
struct TypeShape {
    const char* type;
    int dimension;
    bool is_text;
    bool is_integral;
    // False for groups, pages, push buttons and parametric types; get_values and read_values
    // answer those with kOfxStatErrUnsupported.
    bool has_value;
    // Starting value of kOfxParamPropAnimates; param_define can still turn it on for booleans and
    // both kinds of choice.
    bool animates;
};

// Columns follow the order of TypeShape's fields. A type without a row here makes make_param
// return null, and the plug-in's define call then fails with kOfxStatErrUnknown.
constexpr TypeShape kShapes[] = {
    {kOfxParamTypeInteger, 1, false, true, true, true},
    {kOfxParamTypeInteger2D, 2, false, true, true, true},
    {kOfxParamTypeInteger3D, 3, false, true, true, true},
    {kOfxParamTypeDouble, 1, false, false, true, true},
    {kOfxParamTypeDouble2D, 2, false, false, true, true},
    {kOfxParamTypeDouble3D, 3, false, false, true, true},
    {kOfxParamTypeRGB, 3, false, false, true, true},
    {kOfxParamTypeRGBA, 4, false, false, true, true},
    {kOfxParamTypeBoolean, 1, false, true, true, false},
    {kOfxParamTypeChoice, 1, false, true, true, false},
    {kOfxParamTypeStrChoice, 1, true, false, true, false},
    {kOfxParamTypeString, 1, true, false, true, false},
    {kOfxParamTypeCustom, 1, true, false, true, false},
    {kOfxParamTypeGroup, 0, false, false, false, false},
    {kOfxParamTypePage, 0, false, false, false, false},
    {kOfxParamTypePushButton, 0, false, false, false, false},
    {kOfxParamTypeParametric, 0, false, false, false, false},
};

struct SpatialType {
    const char* type;
    Param::Axis axis;
    // True for positions, which take the project's offset as well as its size; false for
    // distances, which only scale.
    bool absolute;
    bool normalised;  // the old types, read and written by the plug-in as fractions of the project
};

// Double types missing here, such as the plain one make_param starts with, leave a parameter
// without spatial treatment.
constexpr SpatialType kSpatialTypes[] = {
    {kOfxParamDoubleTypeX, Param::Axis::X, false, false},
    {kOfxParamDoubleTypeXAbsolute, Param::Axis::X, true, false},
    {kOfxParamDoubleTypeY, Param::Axis::Y, false, false},
    {kOfxParamDoubleTypeYAbsolute, Param::Axis::Y, true, false},
    {kOfxParamDoubleTypeXY, Param::Axis::XY, false, false},
    {kOfxParamDoubleTypeXYAbsolute, Param::Axis::XY, true, false},
    {kOfxParamDoubleTypeNormalisedX, Param::Axis::X, false, true},
    {kOfxParamDoubleTypeNormalisedXAbsolute, Param::Axis::X, true, true},
    {kOfxParamDoubleTypeNormalisedY, Param::Axis::Y, false, true},
    {kOfxParamDoubleTypeNormalisedYAbsolute, Param::Axis::Y, true, true},
    {kOfxParamDoubleTypeNormalisedXY, Param::Axis::XY, false, true},
    {kOfxParamDoubleTypeNormalisedXYAbsolute, Param::Axis::XY, true, true},
};

// Spatial doubles say so by their double type; their defaults may be given as fractions of the
// project, and the old normalised types keep the plug-in's side in fractions too.
void read_spatial(Param& p) {
    // span works with x and y alone, so three-component doubles have no axis to be given.
    if (p.type != kOfxParamTypeDouble && p.type != kOfxParamTypeDouble2D) return;
    const std::string type = p.props.get_string(kOfxParamPropDoubleType);
    for (const SpatialType& t : kSpatialTypes) {
        if (type != t.type) continue;
        p.axis = t.axis;
        p.absolute = t.absolute;
        p.plugin_normalised = t.normalised;
        // The coordinate system property counts only once a listed type has matched; on a plain
        // double the loop ends without reading it.
        p.default_normalised = t.normalised || p.props.get_string(kOfxParamPropDefaultCoordinateSystem) ==
                                                   kOfxParamCoordinatesNormalised;
        return;
    }
}

const TypeShape* shape_of(const std::string& type) {
    for (const auto& s : kShapes) {
        if (type == s.type) return &s;
    }
    return nullptr;
}

// Keyframed values between keys: linear for doubles, linear then rounded for integers, the earlier
// key's value for booleans and choices.
std::vector<double> interpolate(const Param& p, double time) {
    // lower_bound gives the first key at or after the time. There must be at least one key: with
    // an empty map begin equals end, and the next line would read an entry that doesn't exist.
    auto hi = p.keys.lower_bound(time);
    if (hi == p.keys.begin()) return hi->second;
    // Past the last key its value holds, as the first key's value holds before it; nothing is
    // extrapolated.
    if (hi == p.keys.end()) return std::prev(hi)->second;
    if (hi->first == time) return hi->second;
    auto lo = std::prev(hi);
    if (p.type == kOfxParamTypeBoolean || p.type == kOfxParamTypeChoice) return lo->second;
    // The two keys differ in time here, so the divisor is above zero. With 10 at time 0 and 20 at
    // time 10, time 2.5 gives t = 0.25 and a value of 12.5, which an integer parameter rounds to
    // 13.
    double t = (time - lo->first) / (hi->first - lo->first);
    std::vector<double> v(lo->second.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Both keys must hold the same number of components, as the later one is indexed by the
        // earlier one's size.
        v[i] = lo->second[i] + (hi->second[i] - lo->second[i]) * t;
        if (p.is_integral) v[i] = std::round(v[i]);
    }
    return v;
}

// Seventeen significant digits let a double be read back to exactly the same value; the price is
// text such as 0.10000000000000001 for 0.1.
std::string number_text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// The project's size and offset along an axis, for spatial values.
struct Span {
    double size;
    double offset;
};

// XY parameters take x for component 0 and y for component 1. A project size that isn't set reads
// as 0, which to_normalised has to allow for.
Span span(const Param& p, int index) {
    const bool y = p.axis == Param::Axis::Y || (p.axis == Param::Axis::XY && index == 1);
    const PropertySet& e = p.effect->props;
    return {e.get_double(kOfxImageEffectPropProjectSize, y ? 1 : 0, 0),
            e.get_double(kOfxImageEffectPropProjectOffset, y ? 1 : 0, 0)};
}

// Turns fractions of the project into canonical coordinates. With a width of 1920 and an offset of
// 100, 0.5 becomes 960 as a distance and 1060 as an absolute position.
std::vector<double> to_canonical(const Param& p, std::vector<double> v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        Span s = span(p, int(i));
        v[i] = v[i] * s.size + (p.absolute ? s.offset : 0.0);
    }
    return v;
}

std::vector<double> to_normalised(const Param& p, std::vector<double> v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        Span s = span(p, int(i));
        // Undoes to_canonical: the offset comes off before the division, so 1060 gives (1060 -
        // 100) / 1920 = 0.5. A project size of 0 yields 0 instead of a division by zero.
        v[i] = s.size != 0 ? (v[i] - (p.absolute ? s.offset : 0.0)) / s.size : 0.0;
    }
    return v;
}

// Separates the two numbers of a point with a colon, points with commas and curves with
// semicolons, so two curves may read 0:0,1:1;0:0.5. An empty curve still keeps its place between
// the semicolons.
std::string curves_text(const Param& p) {
    std::string out;
    for (std::size_t c = 0; c < p.curves.size(); ++c) {
        if (c) out += ";";
        // Appended piece by piece: GCC 12 warns falsely about the operator+ chain once it is inlined.
        for (std::size_t i = 0; i < p.curves[c].size(); ++i) {
            if (i) out += ",";
            out.append(number_text(p.curves[c][i].first))
                .append(1, ':')
                .append(number_text(p.curves[c][i].second));
        }
    }
    return out;
}

}  // namespace

// Keys win over the static value and skip the conversion, since read_values has converted the
// plug-in's values on the way in.
std::vector<double> Param::value_at(double time) const {
    if (!keys.empty()) return interpolate(*this, time);
    // The normalised default follows the project until a value is set.
    return default_normalised && effect && effect->is_instance ? to_canonical(*this, value) : value;
}

// What the plug-in gets to see. A normalised distance with a default of 0.5 comes out of value_at
// as 960 on a project 1920 wide, and goes back to 0.5 here.
std::vector<double> Param::plugin_value_at(double time) const {
    std::vector<double> v = value_at(time);
    return plugin_normalised ? to_normalised(*this, std::move(v)) : v;
}

// Counterpart of plugin_value_at for values coming in: storage holds canonical coordinates, so the
// old normalised types are converted before anything is kept.
std::vector<double> Param::from_plugin(std::vector<double> values) const {
    return plugin_normalised ? to_canonical(*this, std::move(values)) : values;
}

// Fixes the default at the project's present size. The flag has to be cleared with it: left on,
// value_at would take the 960 made from 0.5 for a fraction and scale it by 1920 again. A second
// call does nothing.
void Param::settle_default() {
    if (!default_normalised) return;
    value = to_canonical(*this, value);
    default_normalised = false;
}

// Text isn't blended: a key's text holds until the next key. With keys at 0 and 10, time 9 gives
// the first text and time 10 the second; a time before the first key gives the first text too.
std::string Param::text_at(double time) const {
    if (text_keys.empty()) return text;
    auto hi = text_keys.upper_bound(time);
    if (hi == text_keys.begin()) return hi->second;
    return std::prev(hi)->second;
}

std::string Param::value_text(std::optional<double> time) const {
    // Without a time the effect's current one is used, or 0 for a parameter that isn't tied to an
    // effect.
    double t = time.value_or(effect ? effect->time : 0);
    // Has to come before the has_value test, because parametric types have no plain value and
    // would come out as empty text.
    if (is_parametric) return curves_text(*this);
    if (!has_value) return {};
    if (is_text) return text_at(t);
    std::string out;
    for (double v : value_at(t)) {
        if (!out.empty()) out += ",";
        out += number_text(v);
    }
    return out;
}

// Builds a parameter with the properties its type calls for. They are defined, not just set, so
// each starting value is also what a reset restores. The effect pointer is left for the caller to
// fill in.
std::unique_ptr<Param> make_param(const std::string& type, const std::string& name) {
    const TypeShape* shape = shape_of(type);
    if (!shape) return nullptr;
    auto p = std::make_unique<Param>();
    p->name = name;
    p->type = type;
    p->dimension = shape->dimension;
    p->is_text = shape->is_text;
    p->is_integral = shape->is_integral;
    p->has_value = shape->has_value;
    PropertySet& s = p->props;
    s.define(kOfxPropType, Property::of_strings({kOfxTypeParameter}));
    s.define(kOfxPropName, Property::of_strings({name}));
    s.define(kOfxParamPropType, Property::of_strings({type}));
    s.define(kOfxPropLabel, Property::of_strings({name}));
    s.define(kOfxPropShortLabel, Property::of_strings({name}));
    s.define(kOfxPropLongLabel, Property::of_strings({name}));
    s.define(kOfxParamPropHint, Property::of_strings({""}));
    s.define(kOfxParamPropScriptName, Property::of_strings({name}));
    s.define(kOfxParamPropParent, Property::of_strings({""}));
    s.define(kOfxParamPropSecret, Property::of_ints({0}));
    s.define(kOfxParamPropEnabled, Property::of_ints({1}));
    s.define(kOfxParamPropDataPtr, Property::of_pointers({nullptr}));
    if (type == kOfxParamTypeGroup) s.define(kOfxParamPropGroupOpen, Property::of_ints({1}));
    if (type == kOfxParamTypePage) s.define(kOfxParamPropPageChild, Property::of_strings({}));
    if (type == kOfxParamTypeGroup || type == kOfxParamTypePage) return p;

    // Every parameter but groups and pages may have an interact of its own and a host handle.
    s.define(kOfxParamPropInteractV1, Property::of_pointers({nullptr}));
    s.define(kOfxParamPropInteractSize, Property::of_doubles({0.0, 0.0}));
    s.define(kOfxParamPropInteractSizeAspect, Property::of_doubles({1.0}));
    s.define(kOfxParamPropInteractMinimumSize, Property::of_doubles({10.0, 10.0}));
    s.define(kOfxParamPropInteractPreferedSize, Property::of_ints({10, 10}));
    s.define(kOfxParamPropHasHostOverlayHandle, Property::of_ints({0}));
    s.define(kOfxParamPropUseHostOverlayHandle, Property::of_ints({0}));
    if (type == kOfxParamTypeParametric) {
        p->is_parametric = true;
        // One curve to begin with; curves_of turns this number into the actual list.
        s.define(kOfxParamPropParametricDimension, Property::of_ints({1}));
        s.define(kOfxParamPropParametricUIColour, Property::of_doubles({}));
        s.define(kOfxParamPropParametricInteractBackground, Property::of_pointers({nullptr}));
        s.define(kOfxParamPropParametricRange, Property::of_doubles({0.0, 1.0}));
        s.define(kOfxParamPropAnimates, Property::of_ints({0}));
        s.define(kOfxParamPropIsAnimating, Property::of_ints({0}));
        s.define(kOfxParamPropIsAutoKeying, Property::of_ints({0}));
        s.define(kOfxParamPropPersistant, Property::of_ints({1}));
        s.define(kOfxParamPropEvaluateOnChange, Property::of_ints({1}));
        s.define(kOfxParamPropCanUndo, Property::of_ints({1}));
        s.define(kOfxParamPropCacheInvalidation, Property::of_strings({kOfxParamInvalidateValueChange}));
        return p;
    }
    // Push buttons leave here: with no value, they get no default, range or animation properties.
    if (!shape->has_value) return p;

    auto n = static_cast<std::size_t>(shape->dimension);
    // The default must have the type that make_param_instance reads it with, because a getter
    // answers a type mismatch with its fallback.
    if (shape->is_text) {
        s.define(kOfxParamPropDefault, Property::of_strings({""}));
    } else if (shape->is_integral) {
        s.define(kOfxParamPropDefault, Property::of_ints(std::vector<int>(n, 0)));
    } else {
        s.define(kOfxParamPropDefault, Property::of_doubles(std::vector<double>(n, 0.0)));
    }
    s.define(kOfxParamPropAnimates, Property::of_ints({shape->animates ? 1 : 0}));
    s.define(kOfxParamPropIsAnimating, Property::of_ints({0}));
    s.define(kOfxParamPropIsAutoKeying, Property::of_ints({0}));
    s.define(kOfxParamPropPersistant, Property::of_ints({1}));
    s.define(kOfxParamPropEvaluateOnChange, Property::of_ints({1}));
    s.define(kOfxParamPropCanUndo, Property::of_ints({1}));
    s.define(kOfxParamPropCacheInvalidation, Property::of_strings({kOfxParamInvalidateValueChange}));
    // The types are tested by name because is_integral also covers booleans and choices, which get
    // no range.
    if (type == kOfxParamTypeInteger || type == kOfxParamTypeInteger2D || type == kOfxParamTypeInteger3D) {
        for (const char* key : {kOfxParamPropMin, kOfxParamPropDisplayMin})
            s.define(key, Property::of_ints(std::vector<int>(n, INT_MIN)));
        for (const char* key : {kOfxParamPropMax, kOfxParamPropDisplayMax})
            s.define(key, Property::of_ints(std::vector<int>(n, INT_MAX)));
    } else if (!shape->is_text && !shape->is_integral) {
        // Colours range from 0 to 1. The other doubles are unbounded and need -DBL_MAX as their
        // lower end, since DBL_MIN is the smallest positive normal double.
        bool colour = type == kOfxParamTypeRGB || type == kOfxParamTypeRGBA;
        for (const char* key : {kOfxParamPropMin, kOfxParamPropDisplayMin})
            s.define(key, Property::of_doubles(std::vector<double>(n, colour ? 0.0 : -DBL_MAX)));
        for (const char* key : {kOfxParamPropMax, kOfxParamPropDisplayMax})
            s.define(key, Property::of_doubles(std::vector<double>(n, colour ? 1.0 : DBL_MAX)));
        if (!colour) {
            s.define(kOfxParamPropIncrement, Property::of_doubles({1.0}));
            s.define(kOfxParamPropDigits, Property::of_ints({2}));
            s.define(kOfxParamPropDoubleType, Property::of_strings({kOfxParamDoubleTypePlain}));
            s.define(kOfxParamPropDefaultCoordinateSystem,
                     Property::of_strings({kOfxParamCoordinatesCanonical}));
        }
        if (type == kOfxParamTypeDouble) s.define(kOfxParamPropShowTimeMarker, Property::of_ints({0}));
    }
    if (type == kOfxParamTypeChoice) {
        // Starts empty so that options can be added one by one: suite_set appends when the index
        // equals the current count.
        s.define(kOfxParamPropChoiceOption, Property::of_strings({}));
        s.define(kOfxParamPropChoiceLabelOption, Property::of_strings({}));
    }
    if (type == kOfxParamTypeStrChoice) {
        s.define(kOfxParamPropChoiceOption, Property::of_strings({}));
        s.define(kOfxParamPropChoiceEnum, Property::of_strings({}));
    }
    if (type == kOfxParamTypeString) {
        s.define(kOfxParamPropStringMode, Property::of_strings({kOfxParamStringIsSingleLine}));
        s.define(kOfxParamPropStringFilePathExists, Property::of_ints({1}));
    }
    // Zeros whatever the default property says; make_param_instance reads the default later, when
    // the plug-in has had its chance to set it.
    p->value.assign(n, 0.0);
    return p;
}

// The parameter must belong to an effect, as the core and its records are reached through it.
void record_change(Param& param, const char* reason, double time) {
    Core& core = *param.effect->core;
    std::lock_guard lock(core.mutex);
    core.records.param_changes.push_back({param.name, reason, time, param.value_text(time)});
}

// A handle is the Param's own address. The magic number tells a Param from another object passed
// by mistake, such as a parameter set; that case and a null handle both come back as null.
Param* param_from(OfxParamHandle handle) {
    auto* p = reinterpret_cast<Param*>(handle);
    return p && p->magic == kParamMagic ? p : nullptr;
}

// Records each edit, but queues it in pending only for a finished instance: values set on a
// descriptor, or while an instance is being created, leave nothing pending.
void plugin_changed(Param& p, double time) {
    record_change(p, kOfxChangePluginEdited, time);
    Effect& e = *p.effect;
    // record_change has let go of the mutex by now. Taking this lock before that call would make
    // one thread lock it twice.
    std::lock_guard lock(e.core->mutex);  // plug-ins may set values from their worker threads
    if (e.is_instance && !e.creating) e.pending.push_back({p.name, time});
}

namespace {

ParamSet* set_from(OfxParamSetHandle handle) {
    auto* s = reinterpret_cast<ParamSet*>(handle);
    return s && s->magic == kParamSetMagic ? s : nullptr;
}

// The plug-in passes one pointer per component: int* for integers, booleans and choices, double*
// for other numbers, and a single char** for text. A variable-argument call carries no types, so
// they follow from the parameter alone.
OfxStatus get_values(Param& p, double time, va_list args) {
    if (!p.has_value) return kOfxStatErrUnsupported;
    if (p.is_text) {
        char** out = va_arg(args, char**);
        if (!out) return kOfxStatErrBadHandle;
        // Valid until the next call on this thread, which is all the API promises.
        thread_local std::string returned;
        // Kept in the thread's buffer because text_at returns a temporary, whose characters would
        // be gone at the end of the statement.
        returned = p.text_at(time);
        *out = returned.data();
        return kOfxStatOK;
    }
    std::vector<double> v = p.plugin_value_at(time);
    for (int i = 0; i < p.dimension; ++i) {
        if (p.is_integral) {
            int* out = va_arg(args, int*);
            if (!out) return kOfxStatErrBadHandle;
            *out = static_cast<int>(std::lround(v[static_cast<std::size_t>(i)]));
        } else {
            double* out = va_arg(args, double*);
            if (!out) return kOfxStatErrBadHandle;
            *out = v[static_cast<std::size_t>(i)];
        }
    }
    return kOfxStatOK;
}

// Counterpart of get_values: fills text for text types and values for the rest, leaving the other
// one untouched. A null string is taken as empty text.
OfxStatus read_values(Param& p, va_list args, std::vector<double>& values, std::string& text) {
    if (!p.has_value) return kOfxStatErrUnsupported;
    if (p.is_text) {
        const char* s = va_arg(args, const char*);
        text = s ? s : "";
        return kOfxStatOK;
    }
    values.resize(static_cast<std::size_t>(p.dimension));
    // Each va_arg takes the next argument, so components are read in the order of the call. A
    // float arrives as a double and a short as an int through the language's default promotions.
    for (auto& v : values) v = p.is_integral ? static_cast<double>(va_arg(args, int)) : va_arg(args, double);
    values = p.from_plugin(std::move(values));
    return kOfxStatOK;
}

}  // namespace

// Writes a key when a time is given or keys already exist: with keys at 0 and 10 and the effect at
// time 5, a set without a time adds a key at 5. A key at the same time is replaced. Without keys
// or a time, the static value changes.
void store_value(Param& p, std::optional<double> key_time, const std::vector<double>& values,
                 const std::string& text) {
    // Done even when a key is written, so the static value beneath the keys is canonical from now
    // on and no longer follows the project.
    p.settle_default();
    if (p.is_text) {
        if (key_time || !p.text_keys.empty()) {
            p.text_keys[key_time.value_or(p.effect->time)] = text;
        } else {
            p.text = text;
        }
    } else {
        if (key_time || !p.keys.empty()) {
            p.keys[key_time.value_or(p.effect->time)] = values;
        } else {
            p.value = values;
        }
    }
    p.props.set_int(kOfxParamPropIsAnimating, (p.keys.empty() && p.text_keys.empty()) ? 0 : 1);
}

namespace {

// paramSetValue and paramSetValueAtTime: no time sets a key only when the parameter has keys.
OfxStatus set_from_arguments(Param& p, std::optional<double> time, va_list args) {
    std::vector<double> values;
    std::string text;
    // The arguments are read before anything is stored, so a type without a value leaves the
    // parameter and the change records as they were.
    OfxStatus status = read_values(p, args, values, text);
    if (status != kOfxStatOK) return status;
    store_value(p, time, values, text);
    // Comes after the store, because the record takes its text from the parameter.
    plugin_changed(p, time.value_or(p.effect->time));
    return kOfxStatOK;
}

OfxStatus param_define(OfxParamSetHandle set_handle, const char* type, const char* name,
                       OfxPropertySetHandle* props) {
    ParamSet* set = set_from(set_handle);
    // Parameters are defined on the descriptor. An instance gets its own through
    // make_param_instance, so a define call on one is refused.
    if (!set || set->effect->is_instance) return kOfxStatErrBadHandle;
    if (!type || !name) return kOfxStatErrValue;
    Effect& e = *set->effect;
    if (e.core->options.unsupported_param_types.count(type)) return kOfxStatErrUnsupported;
    if (e.find_param(name)) return kOfxStatErrExists;
    auto p = make_param(type, name);
    if (!p) return kOfxStatErrUnknown;
    p->effect = &e;
    // Booleans and choices animate where the host says it can animate them.
    const char* animation = p->type == kOfxParamTypeBoolean     ? kOfxParamHostPropSupportsBooleanAnimation
                            : p->type == kOfxParamTypeChoice    ? kOfxParamHostPropSupportsChoiceAnimation
                            : p->type == kOfxParamTypeStrChoice ? kOfxParamHostPropSupportsStrChoiceAnimation
                                                                : nullptr;
    // Defined again rather than set, which makes 1 the default too, so a reset doesn't switch
    // animation off.
    if (animation && e.core->host_props.get_int(animation) == 1)
        p->props.define(kOfxParamPropAnimates, Property::of_ints({1}));
    if (e.core->options.native_overlay_params.count(name))
        p->props.set_int(kOfxParamPropHasHostOverlayHandle, 1);
    // Must be taken before the move below, which leaves p null. The Param itself stays at its
    // address, so the handle holds for as long as the effect keeps the parameter.
    if (props) *props = p->props.handle();
    e.params.push_back(std::move(p));
    return kOfxStatOK;
}

// Either output pointer may be null if the caller doesn't want it.
OfxStatus param_get_handle(OfxParamSetHandle set_handle, const char* name, OfxParamHandle* param,
                           OfxPropertySetHandle* props) {
    ParamSet* set = set_from(set_handle);
    if (!set) return kOfxStatErrBadHandle;
    if (!name) return kOfxStatErrUnknown;
    Param* p = set->effect->find_param(name);
    if (!p) return kOfxStatErrUnknown;
    if (param) *param = reinterpret_cast<OfxParamHandle>(p);
    if (props) *props = p->props.handle();
    return kOfxStatOK;
}

OfxStatus param_set_get_property_set(OfxParamSetHandle set_handle, OfxPropertySetHandle* props) {
    ParamSet* set = set_from(set_handle);
    if (!set || !props) return kOfxStatErrBadHandle;
    *props = set->effect->props.handle();
    return kOfxStatOK;
}

OfxStatus param_get_property_set(OfxParamHandle handle, OfxPropertySetHandle* props) {
    Param* p = param_from(handle);
    if (!p || !props) return kOfxStatErrBadHandle;
    *props = p->props.handle();
    return kOfxStatOK;
}

// Like the other value calls, this starts the argument list after the last named parameter and
// hands it to a shared helper. An early return between va_start and va_end isn't allowed, hence
// the status variable.
OfxStatus param_get_value(OfxParamHandle handle, ...) {
    Param* p = param_from(handle);
    if (!p) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, handle);
    OfxStatus status = get_values(*p, p->effect->time, args);
    va_end(args);
    return status;
}

OfxStatus param_get_value_at_time(OfxParamHandle handle, OfxTime time, ...) {
    Param* p = param_from(handle);
    if (!p) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, time);
    OfxStatus status = get_values(*p, time, args);
    va_end(args);
    return status;
}

// Derivatives and integrals aren't offered: a good handle gets kOfxStatErrUnsupported, and the
// outputs stay untouched.
OfxStatus param_get_derivative(OfxParamHandle handle, OfxTime, ...) {
    return param_from(handle) ? kOfxStatErrUnsupported : kOfxStatErrBadHandle;
}

OfxStatus param_get_integral(OfxParamHandle handle, OfxTime, OfxTime, ...) {
    return param_from(handle) ? kOfxStatErrUnsupported : kOfxStatErrBadHandle;
}

OfxStatus param_set_value(OfxParamHandle handle, ...) {
    Param* p = param_from(handle);
    if (!p) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, handle);
    OfxStatus status = set_from_arguments(*p, std::nullopt, args);
    va_end(args);
    return status;
}

// Unlike param_set_value, this makes a key even on a parameter that had none, which turns a static
// value into an animated one.
OfxStatus param_set_value_at_time(OfxParamHandle handle, OfxTime time, ...) {
    Param* p = param_from(handle);
    if (!p) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, time);
    OfxStatus status = set_from_arguments(*p, time, args);
    va_end(args);
    return status;
}

// store_value picks the map by is_text, so a parameter fills one of the two and the list comes out
// in ascending order. param_get_key_index depends on that order.
std::vector<double> key_times(const Param& p) {
    std::vector<double> times;
    for (const auto& [t, v] : p.keys) times.push_back(t);
    for (const auto& [t, v] : p.text_keys) times.push_back(t);
    return times;
}

OfxStatus param_get_num_keys(OfxParamHandle handle, unsigned int* count) {
    Param* p = param_from(handle);
    if (!p || !count) return kOfxStatErrBadHandle;
    *count = static_cast<unsigned int>(key_times(*p).size());
    return kOfxStatOK;
}

OfxStatus param_get_key_time(OfxParamHandle handle, unsigned int nth, OfxTime* time) {
    Param* p = param_from(handle);
    if (!p || !time) return kOfxStatErrBadHandle;
    auto times = key_times(*p);
    if (nth >= times.size()) return kOfxStatErrBadIndex;
    *time = times[nth];
    return kOfxStatOK;
}

// Finds the key exactly at the time (direction 0), the nearest before it (negative) or the nearest
// after it (positive). With keys at 0, 10 and 20 and time 15, a negative direction gives index 1,
// a positive one gives 2, and 0 fails.
OfxStatus param_get_key_index(OfxParamHandle handle, OfxTime time, int direction, int* index) {
    Param* p = param_from(handle);
    if (!p || !index) return kOfxStatErrBadHandle;
    auto times = key_times(*p);
    for (std::size_t i = 0; i < times.size(); ++i) {
        bool match = direction == 0 ? times[i] == time : direction < 0 ? times[i] < time : times[i] > time;
        if (!match) continue;
        if (direction < 0) {
            // The first match is the earliest key, not the nearest, so walk on to the last one
            // still before the time.
            std::size_t j = i;
            while (j + 1 < times.size() && times[j + 1] < time) ++j;
            *index = static_cast<int>(j);
        } else {
            *index = static_cast<int>(i);
        }
        return kOfxStatOK;
    }
    return kOfxStatFailed;
}

OfxStatus param_delete_key(OfxParamHandle handle, OfxTime time) {
    Param* p = param_from(handle);
    if (!p) return kOfxStatErrBadHandle;
    // The time must equal the key's exactly. Where neither map has such a key, no change is
    // recorded.
    if (p->keys.erase(time) + p->text_keys.erase(time) == 0) return kOfxStatErrBadIndex;
    plugin_changed(*p, time);
    return kOfxStatOK;
}

OfxStatus param_delete_all_keys(OfxParamHandle handle) {
    Param* p = param_from(handle);
    if (!p) return kOfxStatErrBadHandle;
    // From here the parameter falls back to its static value, which store_value leaves alone while
    // there are keys.
    p->keys.clear();
    p->text_keys.clear();
    p->props.set_int(kOfxParamPropIsAnimating, 0);
    plugin_changed(*p, p->effect->time);
    return kOfxStatOK;
}

OfxStatus param_copy(OfxParamHandle to, OfxParamHandle from, OfxTime, const OfxRangeD*) {
    Param* a = param_from(to);
    Param* b = param_from(from);
    if (!a || !b) return kOfxStatErrBadHandle;
    // Equal types also mean equal dimensions, so the copied values fit the target.
    if (a->type != b->type) return kOfxStatErrValue;
    a->value = b->value_at(b->effect->time);
    // value_at has already turned a default held as fractions into canonical coordinates, so with
    // the flag left on the value would be scaled twice.
    a->default_normalised = false;
    a->text = b->text;
    a->keys = b->keys;
    a->text_keys = b->text_keys;
    a->curves = b->curves;
    plugin_changed(*a, a->effect->time);
    return kOfxStatOK;
}

OfxStatus param_edit_begin(OfxParamSetHandle set_handle, const char* name) {
    ParamSet* set = set_from(set_handle);
    if (!set) return kOfxStatErrBadHandle;
    Effect& e = *set->effect;
    ++e.edit_depth;
    std::lock_guard lock(e.core->mutex);
    e.core->records.edit_blocks.push_back(name ? name : "");
    return kOfxStatOK;
}

OfxStatus param_edit_end(OfxParamSetHandle set_handle) {
    ParamSet* set = set_from(set_handle);
    if (!set) return kOfxStatErrBadHandle;
    // An end without a begin fails here, which keeps the count of open blocks from dropping below
    // zero.
    if (set->effect->edit_depth == 0) return kOfxStatFailed;
    --set->effect->edit_depth;
    return kOfxStatOK;
}

// Filled by position, so the order has to match the suite struct. param_get_value and
// param_set_value have the same signature, and swapping them would still compile.
const OfxParameterSuiteV1 kParamSuite = {
    param_define,        param_get_handle,        param_set_get_property_set, param_get_property_set,
    param_get_value,     param_get_value_at_time, param_get_derivative,       param_get_integral,
    param_set_value,     param_set_value_at_time, param_get_num_keys,         param_get_key_time,
    param_get_key_index, param_delete_key,        param_delete_all_keys,      param_copy,
    param_edit_begin,    param_edit_end,
};

}  // namespace

const OfxParameterSuiteV1* parameter_suite() {
    return &kParamSuite;
}

// Makes an instance's own parameter from the described one. It gets a copy of the properties, with
// any defaults the plug-in has set, but no keys, so it starts from its default value.
std::unique_ptr<Param> make_param_instance(const Param& dp, Effect& instance) {
    auto ip = std::make_unique<Param>();
    ip->effect = &instance;
    ip->name = dp.name;
    ip->type = dp.type;
    ip->props = dp.props;
    ip->dimension = dp.dimension;
    ip->is_text = dp.is_text;
    ip->is_integral = dp.is_integral;
    ip->has_value = dp.has_value;
    // Has to follow the copy of the properties, which would put the descriptor's type back.
    ip->props.set_string(kOfxPropType, kOfxTypeParameterInstance);
    ip->props.set_int(kOfxParamPropHasHostOverlayHandle,
                      instance.core->options.native_overlay_params.count(dp.name) ? 1 : 0);
    if (ip->has_value) {
        if (ip->is_text) {
            ip->text = ip->props.get_string(kOfxParamPropDefault);
        } else {
            ip->value.assign(static_cast<std::size_t>(ip->dimension), 0.0);
            for (int i = 0; i < ip->dimension; ++i) {
                ip->value[static_cast<std::size_t>(i)] = ip->is_integral
                                                             ? ip->props.get_int(kOfxParamPropDefault, i)
                                                             : ip->props.get_double(kOfxParamPropDefault, i);
            }
        }
    }
    // Needs the type and properties in place, since it decides from them whether the value just
    // read is a fraction or canonical.
    read_spatial(*ip);
    if (dp.is_parametric) {
        ip->is_parametric = true;
        ip->curves = dp.curves;
        // Called for what it does to the list: it brings the number of curves in line with the
        // dimension property.
        curves_of(*ip);
    }
    return ip;
}

// Resizes the list on each call, so callers see as many curves as the property asks for. The count
// is held between 1 and 64: 0 gives 1 and 100 gives 64. Growing adds empty curves, while shrinking
// drops the last ones with their points.
std::vector<std::vector<std::pair<double, double>>>& curves_of(Param& p) {
    const int n = std::clamp(p.props.get_int(kOfxParamPropParametricDimension, 0, 1), 1, 64);
    p.curves.resize(static_cast<std::size_t>(n));
    return p.curves;
}

}  // namespace tamsolen::host::detail
