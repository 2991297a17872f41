/*
 * Loads encoded images and raw RGBA floats into textures on one command queue. The public class
 * forwards to a shared implementation object that holds the current texture, so copies of it see
 * the same one. An image passes the header size check, is decoded, reordered to RGBA and scaled to
 * floats, then takes the same upload as raw data; an 8-bit image may go to an 8-bit texture
 * instead. The texture is replaced only after a new one has been made, and exceptions from
 * decoding or upload come back as errors.
 */
#include "gpu/io/texture_input.h"

#include <exception>
#include <ios>
#include <iterator>
#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "foundation/log.h"
#include "gpu/command.h"
#include "gpu/io/image_header.h"

namespace tamsolen {

namespace {
constexpr const char* kDepthNotSupported = "Image pixel depth is not supported";
constexpr const char* kChannelsNotSupported = "Image channels depth is not supported";
constexpr const char* kTextureNotCreated = "Texture could not be created from the image";
constexpr const char* kDataTooShort = "Texture data holds %zu floats, %zu x %zu x %zu entries need %zu";
constexpr const char* kNoData = "Texture data is missing";
constexpr const char* kImageTooLarge = "Image of %llu x %llu exceeds the texture limit of %zu x %zu";
constexpr size_t kChannels = 4;

// width × height × depth × 4, or nothing when it overflows.
std::optional<size_t> float_count(size_t width, size_t height, size_t depth) {
    size_t n = kChannels;
    for (size_t f : {width, height, depth}) {
        // Dividing before multiplying detects the overflow before it happens; the zero test
        // protects the division. 1920 x 1080 x 1 gives 8294400 floats, and a zero side gives 0.
        if (f != 0 && n > std::numeric_limits<size_t>::max() / f) return std::nullopt;
        n *= f;
    }
    return n;
}
}  // namespace

namespace impl {

class TextureInput : public Command {
  public:
    explicit TextureInput(const void* command_queue) : Command(command_queue, true) {}

    std::shared_ptr<TextureHolder> texture;

    // Only the pointer is checked here. The caller must guarantee width x height x depth x 4
    // readable floats, since the length is not known at this level.
    Error load_from_data(const float* data, size_t width, size_t height, size_t depth) {
        if (!data) return Error(CommonError::not_supported, error_string("%s", kNoData));
        try {
            TextureDesc desc;
            desc.width = width;
            desc.height = height;
            desc.depth = depth;
            desc.channels = kChannels;
            desc.pixel_format = TextureDesc::rgba32float;
            // Depth is tested first, so 16 x 1 x 2 is 3D although it has one row; 256 x 1 x 1 is
            // 1D and 1920 x 1080 x 1 is 2D.
            desc.type = depth >= 2 ? TextureDesc::i3d : height == 1 ? TextureDesc::i1d : TextureDesc::i2d;
            desc.mem_flags = MemoryDesc::read_write;
            auto made = TextureHolder::Make(get_command_queue(), desc, data);
            if (!made) return Error(CommonError::not_supported, error_string("%s", kTextureNotCreated));
            // Assigned last, so that a failure on the way leaves the previous texture in place.
            texture = std::move(made);
            return Error::ok();
        } catch (const std::exception& e) {
            return Error(CommonError::exception, e.what());
        }
    }

    // Refuses, from the header alone, an image that no texture of this device could hold.
    Error check_declared_size(const std::vector<uint8_t>& buffer) const {
        const auto size = image_header::probe(buffer.data(), buffer.size());
        // An unknown size is no error: formats the probe does not read go on to the decoder.
        if (!size) return Error::ok();
        // The limit is taken for the texture type the loaders choose later, where a single row
        // becomes 1D. Both limits are inclusive.
        const TextureInfo limit = get_texture_info(size->height == 1 ? TextureDesc::i1d : TextureDesc::i2d);
        if (size->width <= limit.width && size->height <= limit.height) return Error::ok();
        log::printl("TextureInput: image of %llu x %llu refused",
                    static_cast<unsigned long long>(size->width),
                    static_cast<unsigned long long>(size->height));
        return Error(CommonError::not_supported,
                     error_string(kImageTooLarge, static_cast<unsigned long long>(size->width),
                                  static_cast<unsigned long long>(size->height), limit.width, limit.height));
    }

    // The decoded 8-bit RGBA pixels as an 8-bit texture, its samples read as value / 255.
    Error load_8bit(const cv::Mat& rgba) {
        // Needs four 8-bit channels with no gaps between rows, because only the start of the
        // pixels is handed over; the caller clones a matrix that has gaps. A sample of 255 reads
        // as 1.0 here but as 0.99609375 on the float path.
        try {
            TextureDesc desc;
            desc.width = size_t(rgba.cols);
            desc.height = size_t(rgba.rows);
            desc.channels = kChannels;
            desc.pixel_format = TextureDesc::rgba8unorm;
            desc.type = desc.height == 1 ? TextureDesc::i1d : TextureDesc::i2d;
            desc.mem_flags = MemoryDesc::read_write;
            // The texel bytes go through the float pointer of the upload as they are.
            auto made =
                TextureHolder::Make(get_command_queue(), desc, reinterpret_cast<const float*>(rgba.data));
            if (!made) return Error(CommonError::not_supported, error_string("%s", kTextureNotCreated));
            texture = std::move(made);
            return Error::ok();
        } catch (const std::exception& e) {
            return Error(CommonError::exception, e.what());
        }
    }

    Error load_from_image(
        const std::vector<uint8_t>& buffer,
        tamsolen::TextureInput::Precision precision = tamsolen::TextureInput::Precision::float32,
        tamsolen::TextureInput::RowOrder rows = tamsolen::TextureInput::RowOrder::as_stored) {
        // Runs before the decoder, so an oversized picture is turned away without allocating
        // memory for its pixels.
        if (Error e = check_declared_size(buffer)) return e;
        try {
            // Unchanged decoding keeps the file's sample depth and alpha channel, and does not
            // apply an orientation stored in the metadata.
            cv::Mat decoded = cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
            // An undecodable buffer gives an empty matrix, which must skip the flip. It reports
            // 8-bit depth and one channel, so it passes the checks below and ends as an exception
            // in the colour conversion.
            if (rows == tamsolen::TextureInput::RowOrder::bottom_up && !decoded.empty())
                cv::flip(decoded, decoded, 0);
            const int depth = decoded.depth();
            const double scale = texture_input::depth_scale(depth);
            if (scale == 0.0)
                return Error(CommonError::not_supported, error_string("%s", kDepthNotSupported));
            // The decoder delivers colour as BGR, so three and four channels are swapped to RGBA
            // and a single grey channel is repeated into R, G and B. Other counts, such as two,
            // are refused.
            int code = -1;
            switch (decoded.channels()) {
                case 1:
                    code = cv::COLOR_GRAY2RGBA;
                    break;
                case 3:
                    code = cv::COLOR_BGR2RGBA;
                    break;
                case 4:
                    code = cv::COLOR_BGRA2RGBA;
                    break;
                default:
                    return Error(CommonError::not_supported, error_string("%s", kChannelsNotSupported));
            }
            cv::Mat rgba, pixels;
            // The colour conversion takes 8-bit, 16-bit and float samples (an undecodable buffer
            // fails in it); the others are scaled to float first, so their alpha becomes 1.
            if (depth == CV_8U || depth == CV_16U || depth == CV_32F) {
                cv::cvtColor(decoded, rgba, code);
                // Keeping the decoded precision matters for 8-bit images only; 16-bit and float
                // ones go on to 32-bit floats whatever was asked.
                if (depth == CV_8U && precision == tamsolen::TextureInput::Precision::as_decoded) {
                    if (!rgba.isContinuous()) rgba = rgba.clone();
                    return load_8bit(rgba);
                }
                // An alpha added by the conversion is the integer maximum and is scaled with the
                // colours: 255 becomes 0.99609375 and 65535 becomes about 0.99998. For float
                // images it is 1.
                rgba.convertTo(pixels, CV_32F, scale);
            } else {
                cv::Mat scaled;
                decoded.convertTo(scaled, CV_32F, scale);
                cv::cvtColor(scaled, pixels, code);
            }
            // The upload gets one plain pointer and no row stride, so the rows must follow each
            // other without gaps.
            if (!pixels.isContinuous()) pixels = pixels.clone();
            return load_from_data(pixels.ptr<float>(), size_t(pixels.cols), size_t(pixels.rows), 1);
        } catch (const std::exception& e) {  // the decoder's cv::Exception among them
            return Error(CommonError::exception, e.what());
        }
    }
};

}  // namespace impl

namespace texture_input {
// Integers are divided by a power of two and not by their maximum, so 65535 becomes just under 1.
// Signed 8-bit samples share the unsigned divisor and run from -0.5 to 0.49609375. Floating-point
// samples keep their values, also beyond 1. The loader takes a result of 0 as a refusal, so a
// supported type must never return it.
double depth_scale(int depth) {
    switch (depth) {
        case CV_8U:
        case CV_8S:
            return 1.0 / 256.0;
        case CV_16U:
            return 1.0 / 65536.0;
        case CV_32S:
            return 1.0 / 16777216.0;
        case CV_32F:
        case CV_64F:
        case CV_16F:
            return 1.0;
        default:
            return 0.0;
    }
}
}  // namespace texture_input

TextureInput::TextureInput(const void* command_queue)
    : impl_(std::make_shared<impl::TextureInput>(command_queue)) {}

TextureInput::~TextureInput() = default;

// Returns the slot itself, not a copy: assigning through the reference changes the current
// texture, and a later load shows through it.
std::shared_ptr<TextureHolder>& TextureInput::get_texture() {
    return impl_->texture;
}
const std::shared_ptr<TextureHolder>& TextureInput::get_texture() const {
    return impl_->texture;
}

// Uses the defaults of the implementation: 32-bit floats, rows as stored.
Error TextureInput::load_from_image(const std::vector<uint8_t>& buffer) {
    return impl_->load_from_image(buffer);
}
Error TextureInput::load_from_image(const std::vector<uint8_t>& buffer, Precision precision, RowOrder rows) {
    return impl_->load_from_image(buffer, precision, rows);
}
// Copies the bytes and goes through the virtual vector overload, so an override of that one
// applies here too. A null pointer counts as an empty buffer, whatever the length, and fails as a
// load.
Error TextureInput::load_from_image(const uint8_t* buffer, size_t length) {
    return load_from_image(buffer ? std::vector<uint8_t>(buffer, buffer + length) : std::vector<uint8_t>());
}

Error TextureInput::load_from_data(const std::vector<float>& data, size_t width, size_t height,
                                   size_t depth) {
    // The vector's length is known, so a description larger than the data is refused instead of read past.
    const auto needed = float_count(width, height, depth);
    // A 2 x 2 x 1 texture needs 16 floats; 15 are refused, while a longer vector is accepted. When
    // the product overflows, the message shows the largest size_t as the need.
    if (!needed || data.size() < *needed)
        return Error(CommonError::size_mismatch,
                     error_string(kDataTooShort, data.size(), width, height, depth,
                                  needed ? *needed : std::numeric_limits<size_t>::max()));
    return impl_->load_from_data(data.data(), width, height, depth);
}
Error TextureInput::load_from_data(const std::vector<float>& data, size_t width, size_t height) {
    return load_from_data(data, width, height, 1);
}
// Refuses without looking at the data, and the current texture stays.
Error TextureInput::load_from_data(const std::vector<float>&, size_t) {
    return Error(CommonError::not_supported, std::string());
}
// With a bare pointer the size check of the vector overload is impossible, so the caller answers
// for the length.
Error TextureInput::load_from_data(float* data, size_t width, size_t height, size_t depth) {
    return impl_->load_from_data(data, width, height, depth);
}
Error TextureInput::load_from_data(float* data, size_t width, size_t height) {
    return load_from_data(data, width, height, 1);
}
Error TextureInput::load_from_data(float*, size_t) {
    return Error(CommonError::not_supported, std::string());
}

// Like the other size getters, describes the last successful load, so after a failed one it still
// gives the earlier texture's value.
size_t TextureInput::get_width() const {
    return impl_->texture ? impl_->texture->get_width() : 0;
}
size_t TextureInput::get_height() const {
    return impl_->texture ? impl_->texture->get_height() : 0;
}
size_t TextureInput::get_depth() const {
    return impl_->texture ? impl_->texture->get_depth() : 0;
}
size_t TextureInput::get_channels() const {
    return impl_->texture ? impl_->texture->get_channels() : 0;
}
size_t TextureInput::get_length() const {
    return impl_->texture ? impl_->texture->get_length() : 0;
}

std::istream& operator>>(std::istream& stream, TextureInput& input) {
    // Stream buffer iterators take the raw bytes; formatted extraction would drop those that look
    // like white space. The stream is read to its end even when the load then fails.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                     std::istreambuf_iterator<char>()};
    // The failure is thrown directly and not recorded in the stream's state bits, so callers have
    // to catch it instead of testing the stream.
    if (Error e = input.load_from_image(bytes))
        throw std::ios_base::failure(e.message(), std::io_errc::stream);
    return stream;
}

}  // namespace tamsolen
