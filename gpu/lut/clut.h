#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "gpu/colour/stream_space.h"
#include "gpu/command.h"
#include "gpu/io/texture_input.h"
#include "gpu/texture.h"
#include "metallib/arguments/clut.h"

namespace tamsolen {

// A colour look-up table held in a texture.
//
// The square (2D) layout: a 2D LUT of tile count s has s² entries per axis and lies in an
// s³ × s³ texture of s × s tiles, each tile s² × s² texels. Texel (x, y) holds the entry
// red = x mod s², green = y mod s², blue = (y div s²) × s + (x div s²): red runs along a tile's
// rows, green down its columns, blue from tile to tile, left to right, then top to bottom.
// A 3D LUT of size n is an n × n × n texture, red along x, green along y, blue along z; a 1D LUT
// of size n is n texels, each channel a curve of its own. Entry i of an axis of n entries stands
// for the value i / (n − 1).
class CLut {
  public:
    enum Type : int32_t {
        lut1d = 0,
        lut2d = 1,
        lut3d = 2,
        hald = 3,  // a Hald image: only ever the source of a conversion
    };

    virtual std::shared_ptr<TextureHolder>& get_texture() = 0;
    virtual const std::shared_ptr<TextureHolder>& get_texture() const = 0;
    virtual size_t get_lut_size() const = 0;
    virtual Type get_lut_type() const = 0;
    // The texture's channels, 0 without a texture.
    virtual size_t get_channels() {
        const auto& texture = get_texture();
        return texture ? texture->get_channels() : 0;
    }
    virtual ~CLut() = default;
};

// A LUT that holds its own texture.
template <CLut::Type Kind>
class OwnedLut : public CLut {
  public:
    std::shared_ptr<TextureHolder>& get_texture() override { return texture_; }
    const std::shared_ptr<TextureHolder>& get_texture() const override { return texture_; }
    size_t get_lut_size() const override { return size_; }
    Type get_lut_type() const override { return Kind; }

  protected:
    explicit OwnedLut(size_t size) : size_(size) {}
    std::shared_ptr<TextureHolder> texture_;
    size_t size_;
};

// Identity LUTs, made on the GPU inside the constructor.
class CLut1DIdentity : public Function, public OwnedLut<CLut::lut1d> {
  public:
    CLut1DIdentity(const void* command_queue, size_t n, bool wait = Command::WAIT_UNTIL_COMPLETED,
                   const std::string& library_path = "");
};

// Reports size n, but only the s² = ⌊√n⌋² entries per axis of its s³ × s³ texture exist.
class CLut2DIdentity : public Function, public OwnedLut<CLut::lut2d> {
  public:
    CLut2DIdentity(const void* command_queue, size_t n, bool wait = Command::WAIT_UNTIL_COMPLETED,
                   const std::string& library_path = "");
    uint32_t get_tiles() const { return tiles_; }

  private:
    uint32_t tiles_;
};

class CLut3DIdentity : public Function, public OwnedLut<CLut::lut3d> {
  public:
    // The texels are of the commands' 3D format unless `format` names another.
    CLut3DIdentity(const void* command_queue, uint32_t n, bool wait = Command::WAIT_UNTIL_COMPLETED,
                   const std::string& library_path = "",
                   TextureDesc::PixelFormat format = Command::pixel_format_3d);
};

// One conversion dispatch: the target at 0 (read) and 1 (write), the source at 2, over the target.
class CLutTransformFunction : public Function {
  public:
    CLutTransformFunction(const void* command_queue, const std::string& kernel_name,
                          const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& target, bool wait,
                          const std::string& library_path);
};

// A Hald image read as the 3D LUT it is: its texels in order are the 3D entries in order.
class CLutHaldTo3DTransform : public OwnedLut<CLut::lut3d> {
  public:
    CLutHaldTo3DTransform(const void* command_queue, const CLut& source);
};

// A LUT converted to another kind and size, at once and waited for. The space and direction are
// kept with the result (by value) and do not change the conversion.
class CLutTransform : public CLut {
  public:
    // A size of 0 keeps the source's size.
    // A 3D target's texels are of `lut3d_format`.
    CLutTransform(const void* command_queue, const CLut& source, CLut::Type target_kind, size_t lut_size,
                  const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction,
                  bool wait = Command::WAIT_UNTIL_COMPLETED, const std::string& library_path = "",
                  TextureDesc::PixelFormat lut3d_format = Command::pixel_format_3d);

    // Chooses the conversion and makes the target identity; false when the kinds have none.
    bool initializer(const void* command_queue, const CLut& source, CLut::Type target_kind);

    std::shared_ptr<TextureHolder>& get_texture() override;
    const std::shared_ptr<TextureHolder>& get_texture() const override;
    size_t get_lut_size() const override { return size_; }
    Type get_lut_type() const override { return kind_; }
    const _TSLN_StreamSpace_& get_space() const { return space_; }
    TSLN_TransformDirection get_direction() const { return direction_; }
    const std::string& get_function_name() const { return function_name_; }

  private:
    _TSLN_StreamSpace_ space_;
    TSLN_TransformDirection direction_;
    std::shared_ptr<CLut> target_;
    std::shared_ptr<CLut> hald_;
    size_t size_;
    Type kind_;
    std::string function_name_;
    std::string library_path_;
    TextureDesc::PixelFormat lut3d_format_;
    std::shared_ptr<TextureHolder> none_;
};

// A 3D LUT from RGBA entries: Cube text or a built-in table.
class CLutCubeInput : public CLut, public TextureInput {
  public:
    explicit CLutCubeInput(const void* command_queue);
    using CLut::get_channels;
    using TextureInput::load_from_data;

    std::shared_ptr<TextureHolder>& get_texture() override { return TextureInput::get_texture(); }
    const std::shared_ptr<TextureHolder>& get_texture() const override { return TextureInput::get_texture(); }
    size_t get_lut_size() const override { return size_; }
    Type get_lut_type() const override { return lut3d; }

    // size³ entries of 4 floats.
    virtual Error load_from_data(float* data, size_t size);
    virtual Error load_from_data(const std::vector<float>& data, size_t size);

  private:
    Error stored(Error e, size_t size);
    size_t size_ = 0;
};

// Reads Cube text into the LUT; reader errors (tamsolen::Error) pass through, a failed load sets
// the stream's failbit.
std::istream& operator>>(std::istream& stream, CLutCubeInput& lut);

// A square 2D LUT image (the profile LUTs). Its size follows the texture width w: round(∛w)².
class CLutSquareInput : public CLut, public TextureInput {
  public:
    explicit CLutSquareInput(const void* command_queue);
    using CLut::get_channels;
    using TextureInput::load_from_data;
    using TextureInput::load_from_image;

    std::shared_ptr<TextureHolder>& get_texture() override { return TextureInput::get_texture(); }
    const std::shared_ptr<TextureHolder>& get_texture() const override { return TextureInput::get_texture(); }
    size_t get_lut_size() const override { return size_; }
    Type get_lut_type() const override { return lut2d; }

    Error load_from_data(float* data, size_t width, size_t height, size_t depth) override;
    Error load_from_data(const std::vector<float>& data, size_t width, size_t height, size_t depth) override;
    Error load_from_data(const std::vector<float>& data, size_t width, size_t height) override;
    Error load_from_image(const std::vector<uint8_t>& buffer) override;
    Error load_from_image(const uint8_t* buffer, size_t length) override;

    void update_lut_size();

  private:
    Error updated(Error e);
    size_t size_ = 0;
};

namespace clut {
// Entries per axis of a square LUT texture of width w: round(∛w)², in single precision; 0 for 0.
size_t square_lut_size(size_t width);

// Names of the compute functions.
inline constexpr const char* kMake1D = tsln::kl::args::Make1DLut::name;
inline constexpr const char* kMake2D = tsln::kl::args::Make2DLut::name;
inline constexpr const char* kMake3D = tsln::kl::args::Make3DLut::name;
inline constexpr const char* kPassthrough = "kernel_passthrough";
inline constexpr const char* kResample1DTo1D = "kernel_resample1DLut_to_1DLut";
inline constexpr const char* kConvert1DTo2D = "kernel_convert1DLut_to_2DLut";
inline constexpr const char* kConvert1DTo3D = "kernel_convert1DLut_to_3DLut";
inline constexpr const char* kConvert2DTo1D = "kernel_convert2DLut_to_1DLut";
inline constexpr const char* kResample2DTo2D = "kernel_resample2DLut_to_2DLut";
inline constexpr const char* kConvert2DTo3D = "kernel_convert2DLut_to_3DLut";
inline constexpr const char* kConvert3DTo1D = "kernel_convert3DLut_to_1DLut";
inline constexpr const char* kConvert3DTo2D = "kernel_convert3DLut_to_2DLut";
inline constexpr const char* kResample3DTo3D = "kernel_resample3DLut_to_3DLut";
}  // namespace clut

}  // namespace tamsolen
