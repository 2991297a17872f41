/*
 * Stores named, typed lists of values and offers them to plug-ins through the C property suite.
 * The suite functions turn a handle back into a PropertySet and pass the call on to its suite_
 * methods, which answer with status codes, while the plain getters answer with a fallback instead.
 * Each set keeps two maps, the current values and the defaults, and define fills both so that a
 * reset can restore the one from the other. The calls for several values repeat the call for one
 * value in index order.
 */
#include "host/property_set.h"

namespace tamsolen::host {

// Counts the one list that the type tag selects; the other three aren't looked at.
int Property::dimension() const {
    switch (type) {
        case Type::Int:
            return static_cast<int>(ints.size());
        case Type::Double:
            return static_cast<int>(doubles.size());
        case Type::String:
            return static_cast<int>(strings.size());
        case Type::Pointer:
            return static_cast<int>(pointers.size());
    }
    return 0;
}

// The four factories set the tag and the matching list together, a pairing that dimension and the
// getters rely on.
Property Property::of_ints(std::vector<int> values) {
    Property p;
    p.type = Type::Int;
    p.ints = std::move(values);
    return p;
}
Property Property::of_doubles(std::vector<double> values) {
    Property p;
    p.type = Type::Double;
    p.doubles = std::move(values);
    return p;
}
Property Property::of_strings(std::vector<std::string> values) {
    Property p;
    p.type = Type::String;
    p.strings = std::move(values);
    return p;
}
Property Property::of_pointers(std::vector<void*> values) {
    Property p;
    p.type = Type::Pointer;
    p.pointers = std::move(values);
    return p;
}

// A copy takes the values and defaults but starts without an owner.
PropertySet::PropertySet(const PropertySet& other)
    : owner(nullptr), values_(other.values_), defaults_(other.defaults_) {}

// Unlike the copy constructor, assignment leaves this set's own owner as it was.
PropertySet& PropertySet::operator=(const PropertySet& other) {
    values_ = other.values_;
    defaults_ = other.defaults_;
    return *this;
}

// The handle is the set's own address, and the magic number tells it from other objects. The suite
// functions turn a null result into kOfxStatErrBadHandle.
PropertySet* PropertySet::from(OfxPropertySetHandle handle) {
    auto* set = reinterpret_cast<PropertySet*>(handle);
    if (!set || set->magic_ != kMagic) return nullptr;
    return set;
}

void PropertySet::define(const std::string& name, Property value) {
    // Copied here and moved on the next line; in the other order the default would be made from an
    // emptied value.
    defaults_[name] = value;
    values_[name] = std::move(value);
}

// Replaces the whole property, type included, without touching the default that a reset goes back
// to.
void PropertySet::set(const std::string& name, Property value) {
    values_[name] = std::move(value);
}

// The name goes from both maps, so the property is unknown again, even to a reset.
void PropertySet::remove(const std::string& name) {
    values_.erase(name);
    defaults_.erase(name);
}

const Property* PropertySet::find(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

// Gives 0 for an unknown name as well as for an empty list; suite_dimension tells the two apart by
// its status.
int PropertySet::dimension(const std::string& name) const {
    const Property* p = find(name);
    return p ? p->dimension() : 0;
}

// The getters don't convert: asking for an int where a double is stored gives the fallback, just
// as an unknown name or an index out of range does.
int PropertySet::get_int(const std::string& name, int index, int fallback) const {
    const Property* p = find(name);
    if (!p || p->type != Property::Type::Int || index < 0 || index >= p->dimension()) return fallback;
    return p->ints[static_cast<std::size_t>(index)];
}

double PropertySet::get_double(const std::string& name, int index, double fallback) const {
    const Property* p = find(name);
    if (!p || p->type != Property::Type::Double || index < 0 || index >= p->dimension()) return fallback;
    return p->doubles[static_cast<std::size_t>(index)];
}

std::string PropertySet::get_string(const std::string& name, int index, const std::string& fallback) const {
    const Property* p = find(name);
    if (!p || p->type != Property::Type::String || index < 0 || index >= p->dimension()) return fallback;
    return p->strings[static_cast<std::size_t>(index)];
}

// Null may be a stored null or a failed lookup; the caller can't tell which from the result.
void* PropertySet::get_pointer(const std::string& name, int index) const {
    const Property* p = find(name);
    if (!p || p->type != Property::Type::Pointer || index < 0 || index >= p->dimension()) return nullptr;
    return p->pointers[static_cast<std::size_t>(index)];
}

namespace {

// Picks a property's list by element type, so that suite_set and suite_get can be written once for
// the four types.
template <class T>
std::vector<T>& values_of(Property& p);
template <>
std::vector<int>& values_of<int>(Property& p) {
    return p.ints;
}
template <>
std::vector<double>& values_of<double>(Property& p) {
    return p.doubles;
}
template <>
std::vector<std::string>& values_of<std::string>(Property& p) {
    return p.strings;
}
template <>
std::vector<void*>& values_of<void*>(Property& p) {
    return p.pointers;
}

// Strings come in as C pointers but are kept as std::string, so the set owns its text and doesn't
// depend on the caller's memory.
template <class T>
struct Stored {
    using type = T;
};
template <>
struct Stored<const char*> {
    using type = std::string;
};
template <>
struct Stored<char*> {
    using type = std::string;
};

}  // namespace

// Writes one value, replacing an old one or growing the list by one. With two values stored, index
// 1 replaces, index 2 appends and index 3 gives kOfxStatErrBadIndex, so a list has no gaps.
template <class T>
OfxStatus PropertySet::suite_set(const char* name, int index, Property::Type type, T value) {
    if (!name) return kOfxStatErrUnknown;
    if (index < 0) return kOfxStatErrBadIndex;
    using S = typename Stored<T>::type;
    auto it = values_.find(name);
    if (it == values_.end()) {
        // Plug-ins set properties the host never listed (extensions, later versions): keep them.
        if (index != 0) return kOfxStatErrBadIndex;
        Property p;
        p.type = type;
        // The new property takes its type from this first call, and a later set with another type
        // is refused. Nothing goes into defaults_, which is how suite_reset recognises it.
        it = values_.emplace(name, std::move(p)).first;
    }
    Property& p = it->second;
    if (p.type != type) return kOfxStatErrValue;
    auto& v = values_of<S>(p);
    auto i = static_cast<std::size_t>(index);
    if (i > v.size()) return kOfxStatErrBadIndex;
    S stored;
    if constexpr (std::is_same_v<S, std::string>) {
        // Building a std::string from null is undefined, so a null pointer is stored as empty
        // text.
        stored = value ? std::string(value) : std::string();
    } else {
        stored = value;
    }
    if (i == v.size()) {
        v.push_back(std::move(stored));
    } else {
        v[i] = std::move(stored);
    }
    return kOfxStatOK;
}

template <class T>
OfxStatus PropertySet::suite_get(const char* name, int index, Property::Type type, T* value) {
    if (!name || !value) return kOfxStatErrUnknown;
    auto it = values_.find(name);
    if (it == values_.end()) return kOfxStatErrUnknown;
    Property& p = it->second;
    if (p.type != type) return kOfxStatErrValue;
    if (index < 0 || index >= p.dimension()) return kOfxStatErrBadIndex;
    auto i = static_cast<std::size_t>(index);
    // A string comes back as a pointer into the stored text, not as a copy, so it holds until that
    // value is next changed or removed.
    if constexpr (std::is_same_v<T, char*>) {
        *value = p.strings[i].data();
    } else {
        *value = values_of<T>(p)[i];
    }
    return kOfxStatOK;
}

OfxStatus PropertySet::suite_reset(const char* name) {
    if (!name) return kOfxStatErrUnknown;
    auto it = values_.find(name);
    if (it == values_.end()) return kOfxStatErrUnknown;
    auto d = defaults_.find(name);
    if (d != defaults_.end()) {
        // The whole list goes back to what define was given: a property defined as 0, 0 and since
        // grown to three values has two zeros again.
        it->second = d->second;
    } else {
        // A property the plug-in added itself resets to no values.
        Property::Type type = it->second.type;
        // The type is saved first because the fresh Property overwrites it; without it, suite_set
        // could refuse the plug-in's next value as the wrong type.
        it->second = Property();
        it->second.type = type;
    }
    return kOfxStatOK;
}

OfxStatus PropertySet::suite_dimension(const char* name, int* count) const {
    if (!name || !count) return kOfxStatErrUnknown;
    const Property* p = find(name);
    if (!p) return kOfxStatErrUnknown;
    *count = p->dimension();
    return kOfxStatOK;
}

namespace {

// Each function for one value passes a type tag that goes with its C type. suite_set compares the
// tag with the stored property but not with the C type, so the two must be kept matched here.
OfxStatus set_pointer(OfxPropertySetHandle h, const char* name, int index, void* value) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_set(name, index, Property::Type::Pointer, value) : kOfxStatErrBadHandle;
}
OfxStatus set_string(OfxPropertySetHandle h, const char* name, int index, const char* value) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_set(name, index, Property::Type::String, value) : kOfxStatErrBadHandle;
}
OfxStatus set_double(OfxPropertySetHandle h, const char* name, int index, double value) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_set(name, index, Property::Type::Double, value) : kOfxStatErrBadHandle;
}
OfxStatus set_int(OfxPropertySetHandle h, const char* name, int index, int value) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_set(name, index, Property::Type::Int, value) : kOfxStatErrBadHandle;
}

template <class T, class F>
OfxStatus set_n(OfxPropertySetHandle h, const char* name, int count, const T* values, F one) {
    // Null values are accepted when the count is 0, and the call then succeeds without doing
    // anything.
    if (count < 0 || (count > 0 && !values)) return kOfxStatErrValue;
    for (int i = 0; i < count; ++i) {
        // Going up from index 0 lets a list grow value by value, as suite_set appends only right
        // at its end. A failure stops the loop and leaves the earlier values written.
        OfxStatus status = one(h, name, i, values[i]);
        if (status != kOfxStatOK) return status;
    }
    return kOfxStatOK;
}

OfxStatus set_pointer_n(OfxPropertySetHandle h, const char* name, int count, void* const* values) {
    return set_n(h, name, count, values, set_pointer);
}
OfxStatus set_string_n(OfxPropertySetHandle h, const char* name, int count, const char* const* values) {
    return set_n(h, name, count, values, set_string);
}
OfxStatus set_double_n(OfxPropertySetHandle h, const char* name, int count, const double* values) {
    return set_n(h, name, count, values, set_double);
}
OfxStatus set_int_n(OfxPropertySetHandle h, const char* name, int count, const int* values) {
    return set_n(h, name, count, values, set_int);
}

OfxStatus get_pointer(OfxPropertySetHandle h, const char* name, int index, void** value) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_get(name, index, Property::Type::Pointer, value) : kOfxStatErrBadHandle;
}
OfxStatus get_string(OfxPropertySetHandle h, const char* name, int index, char** value) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_get(name, index, Property::Type::String, value) : kOfxStatErrBadHandle;
}
OfxStatus get_double(OfxPropertySetHandle h, const char* name, int index, double* value) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_get(name, index, Property::Type::Double, value) : kOfxStatErrBadHandle;
}
OfxStatus get_int(OfxPropertySetHandle h, const char* name, int index, int* value) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_get(name, index, Property::Type::Int, value) : kOfxStatErrBadHandle;
}

// Asking for more than is stored fills what there is and then fails: a count of 3 on two values
// writes both and returns kOfxStatErrBadIndex.
template <class T, class F>
OfxStatus get_n(OfxPropertySetHandle h, const char* name, int count, T* values, F one) {
    if (count < 0 || (count > 0 && !values)) return kOfxStatErrValue;
    for (int i = 0; i < count; ++i) {
        OfxStatus status = one(h, name, i, &values[i]);
        if (status != kOfxStatOK) return status;
    }
    return kOfxStatOK;
}

OfxStatus get_pointer_n(OfxPropertySetHandle h, const char* name, int count, void** values) {
    return get_n(h, name, count, values, get_pointer);
}
// The caller's array receives pointers into the set's own text, with the same lifetime as those
// from get_string.
OfxStatus get_string_n(OfxPropertySetHandle h, const char* name, int count, char** values) {
    return get_n(h, name, count, values, get_string);
}
OfxStatus get_double_n(OfxPropertySetHandle h, const char* name, int count, double* values) {
    return get_n(h, name, count, values, get_double);
}
OfxStatus get_int_n(OfxPropertySetHandle h, const char* name, int count, int* values) {
    return get_n(h, name, count, values, get_int);
}

OfxStatus reset(OfxPropertySetHandle h, const char* name) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_reset(name) : kOfxStatErrBadHandle;
}

OfxStatus dimension(OfxPropertySetHandle h, const char* name, int* count) {
    PropertySet* set = PropertySet::from(h);
    return set ? set->suite_dimension(name, count) : kOfxStatErrBadHandle;
}

// Filled by position, so the order must be that of the suite struct.
const OfxPropertySuiteV1 kSuite = {
    set_pointer,   set_string,   set_double,   set_int,    set_pointer_n, set_string_n,
    set_double_n,  set_int_n,    get_pointer,  get_string, get_double,    get_int,
    get_pointer_n, get_string_n, get_double_n, get_int_n,  reset,         dimension,
};

}  // namespace

const OfxPropertySuiteV1* property_suite() {
    return &kSuite;
}

}  // namespace tamsolen::host
