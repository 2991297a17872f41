#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Exiv2 {
class Value;
}

namespace tamsolen {

// What the LUT file readers keep of an XMP packet: every item that is not a LUT payload, by its full
// Exiv2 key, each value owned by the map. Copies clone the values.
class XmpAttributeMap : public std::map<std::string, std::unique_ptr<Exiv2::Value>> {
  public:
    XmpAttributeMap();
    XmpAttributeMap(const XmpAttributeMap& other);
    XmpAttributeMap(XmpAttributeMap&& other) noexcept;
    XmpAttributeMap& operator=(const XmpAttributeMap& other);
    XmpAttributeMap& operator=(XmpAttributeMap&& other) noexcept;
    ~XmpAttributeMap();
};

// The cipher key of profile LUT payloads and reader-cache files. The readers never log or store it.
using LutKey = std::vector<std::uint8_t>;

}  // namespace tamsolen
