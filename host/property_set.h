#pragma once

// The host's property sets: the objects behind every OfxPropertySetHandle it hands out.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "openfx/include/ofx.h"

namespace tamsolen::host {

struct Property {
    enum class Type { Int, Double, String, Pointer };
    Type type = Type::Int;
    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    std::vector<void*> pointers;

    int dimension() const;
    static Property of_ints(std::vector<int> values);
    static Property of_doubles(std::vector<double> values);
    static Property of_strings(std::vector<std::string> values);
    static Property of_pointers(std::vector<void*> values);
};

class PropertySet {
  public:
    PropertySet() = default;
    PropertySet(const PropertySet& other);
    PropertySet& operator=(const PropertySet& other);

    OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
    // Null when the handle is not one of ours.
    static PropertySet* from(OfxPropertySetHandle handle);

    // Defines a property and remembers its value as the default that propReset restores.
    void define(const std::string& name, Property value);
    void set(const std::string& name, Property value);
    void set_int(const std::string& name, int value) { set(name, Property::of_ints({value})); }
    void set_double(const std::string& name, double value) { set(name, Property::of_doubles({value})); }
    void set_string(const std::string& name, const std::string& value) {
        set(name, Property::of_strings({value}));
    }
    void set_pointer(const std::string& name, void* value) { set(name, Property::of_pointers({value})); }
    void remove(const std::string& name);

    bool has(const std::string& name) const { return values_.count(name) != 0; }
    const Property* find(const std::string& name) const;
    int dimension(const std::string& name) const;
    int get_int(const std::string& name, int index = 0, int fallback = 0) const;
    double get_double(const std::string& name, int index = 0, double fallback = 0) const;
    std::string get_string(const std::string& name, int index = 0, const std::string& fallback = {}) const;
    void* get_pointer(const std::string& name, int index = 0) const;
    const std::map<std::string, Property>& values() const { return values_; }

    // The property suite's operations.
    template <class T>
    OfxStatus suite_set(const char* name, int index, Property::Type type, T value);
    template <class T>
    OfxStatus suite_get(const char* name, int index, Property::Type type, T* value);
    OfxStatus suite_reset(const char* name);
    OfxStatus suite_dimension(const char* name, int* count) const;

    // What owns this set (the host for its descriptor); the suites find their way back through it.
    void* owner = nullptr;

  private:
    static constexpr std::uint32_t kMagic = 0x50524f50;  // "PROP"
    std::uint32_t magic_ = kMagic;
    std::map<std::string, Property> values_;
    std::map<std::string, Property> defaults_;
};

const OfxPropertySuiteV1* property_suite();

}  // namespace tamsolen::host
