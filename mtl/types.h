#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tamsolen::mtl {

// Pixel formats under Metal's numbers; only these have storage here.
enum class PixelFormat : uint32_t {
    Invalid = 0,
    R32Float = 55,
    RGBA8Unorm = 70,
    RGBA8Unorm_sRGB = 71,
    RGBA8Uint = 73,
    BGRA8Unorm = 80,
    BGRA8Unorm_sRGB = 81,
    RGBA16Uint = 113,
    RGBA16Float = 115,
    RGBA32Uint = 123,
    RGBA32Float = 125,
};

// Bytes of one texel, 0 for a format without storage.
size_t bytes_per_pixel(PixelFormat format);

enum class TextureType : uint32_t {
    Type1D = 0,
    Type1DArray = 1,
    Type2D = 2,
    Type2DArray = 3,
    Type2DMultisample = 4,
    TypeCube = 5,
    TypeCubeArray = 6,
    Type3D = 7,
};

enum class StorageMode : uint32_t { Shared = 0, Managed = 1, Private = 2, Memoryless = 3 };
enum class CPUCacheMode : uint32_t { DefaultCache = 0, WriteCombined = 1 };

// Resource options pack the CPU cache mode (bits 0-3) and the storage mode (bits 4-7).
using ResourceOptions = uint32_t;
constexpr uint32_t ResourceStorageModeShift = 4;
constexpr ResourceOptions ResourceCPUCacheModeDefaultCache = 0;
constexpr ResourceOptions ResourceStorageModeShared = 0u << ResourceStorageModeShift;
constexpr ResourceOptions ResourceStorageModeManaged = 1u << ResourceStorageModeShift;
constexpr ResourceOptions ResourceStorageModePrivate = 2u << ResourceStorageModeShift;
inline StorageMode storage_mode_of(ResourceOptions options) {
    return static_cast<StorageMode>((options >> ResourceStorageModeShift) & 0xF);
}
inline CPUCacheMode cpu_cache_mode_of(ResourceOptions options) {
    return static_cast<CPUCacheMode>(options & 0xF);
}

using TextureUsage = uint32_t;
constexpr TextureUsage TextureUsageUnknown = 0;
constexpr TextureUsage TextureUsageShaderRead = 1;
constexpr TextureUsage TextureUsageShaderWrite = 2;
constexpr TextureUsage TextureUsageRenderTarget = 4;

// GPU families under Metal's numbers.
enum class GPUFamily : int {
    Apple1 = 1001,
    Apple2 = 1002,
    Apple3 = 1003,
    Apple4 = 1004,
    Apple5 = 1005,
    Apple6 = 1006,
    Apple7 = 1007,
    Apple8 = 1008,
    Mac1 = 2001,
    Mac2 = 2002,
    Common1 = 3001,
    Common2 = 3002,
    Common3 = 3003,
    MacCatalyst1 = 4001,
    MacCatalyst2 = 4002,
    Metal3 = 5001,
};

struct Origin {
    size_t x = 0, y = 0, z = 0;
};
struct Size {
    size_t width = 0, height = 0, depth = 0;
};
struct Region {
    Origin origin;
    Size size;
};

inline Region region_make_3d(size_t x, size_t y, size_t z, size_t width, size_t height, size_t depth) {
    return Region{{x, y, z}, {width, height, depth}};
}

// Misuse that Metal's validation layer would stop: out-of-range copies, host access to private
// storage, encoding on a finished command buffer. Thrown at the call, before anything is touched.
class ValidationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tamsolen::mtl
