// Percent-encoding: decoding takes any text; encoding any bytes decodes back to them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/url.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)tamsolen::url::decode(text);
    if (tamsolen::url::decode(tamsolen::url::encode(text)) != text)
        tamsolen::fuzz::contradiction("encoded text does not decode back");
    return 0;
}
