#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include "foundation/error.h"
#include "gpu/texture.h"

namespace tamsolen {

namespace impl {
class TextureInput;
}

// Turns encoded images and RGBA float arrays into 4-channel 32-bit float textures on one command
// queue (8-bit images may keep their eight bits). Each successful load replaces the current texture; a failed
// one keeps it.
class TextureInput {
  public:
    // What an image's samples become: always 32-bit floats, or kept at eight bits a channel where
    // the image has no more (8-bit images then make 8-bit textures read as 0..1).
    enum class Precision { float32, as_decoded };
    // Which of the image's rows becomes the texture's first: the file's first (top), or its last,
    // so that the image stands upright in a frame whose first row is the bottom one.
    enum class RowOrder { as_stored, bottom_up };

    explicit TextureInput(const void* command_queue);

    virtual std::shared_ptr<TextureHolder>& get_texture();
    virtual const std::shared_ptr<TextureHolder>& get_texture() const;
    // PNG, JPEG, TIFF and whatever else the image decoder reads, rows in the file's order; an
    // image whose header declares a size beyond the texture limits is refused before decoding.
    virtual Error load_from_image(const std::vector<uint8_t>& buffer);
    virtual Error load_from_image(const uint8_t* buffer, size_t length);
    Error load_from_image(const std::vector<uint8_t>& buffer, Precision precision,
                          RowOrder rows = RowOrder::as_stored);
    // width × height × depth RGBA entries: 3D from depth 2, else 1D for one row, else 2D.
    virtual Error load_from_data(const std::vector<float>& data, size_t width, size_t height, size_t depth);
    virtual Error load_from_data(const std::vector<float>& data, size_t width, size_t height);
    // A width alone is not supported.
    virtual Error load_from_data(const std::vector<float>& data, size_t width);
    virtual Error load_from_data(float* data, size_t width, size_t height, size_t depth);
    virtual Error load_from_data(float* data, size_t width, size_t height);
    virtual Error load_from_data(float* data, size_t width);
    virtual ~TextureInput();

    // The current texture's sizes; 0 without one.
    size_t get_width() const;
    size_t get_height() const;
    size_t get_depth() const;
    size_t get_channels() const;
    size_t get_length() const;

  protected:
    std::shared_ptr<impl::TextureInput> impl_;
};

// Reads the rest of the stream as an encoded image; a failed load throws std::ios_base::failure
// with the error's message.
std::istream& operator>>(std::istream& stream, TextureInput& input);

namespace texture_input {
// The factor that turns samples of each decoded type (OpenCV depth codes 0..7) into floats; 0
// where the type is refused. 8-bit samples scale by 1/256, so 255 becomes 0.99609375.
double depth_scale(int depth);
}  // namespace texture_input

}  // namespace tamsolen
