#include "host/image_io.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace tamsolen::host {

namespace {

namespace oiio = OIIO;

// Fast rather than small: a sequence of frames is written as quickly as it renders.
constexpr int kPngCompression = 1;

std::string extension_of(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Where an image is written before it is complete: a hidden name beside the final one, with the
// same extension (the format goes by it), so a reader never sees half a file under the real name.
std::filesystem::path partial_name(const std::filesystem::path& path) {
    // Appended piece by piece: GCC 12 warns falsely about the operator+ chain once it is inlined.
    std::string partial(1, '.');
    partial.append(path.stem().string()).append(1, '.').append(std::to_string(getpid()));
    partial.append(".partial").append(path.extension().string());
    return path.parent_path() / partial;
}

// The encoded file to `path`, made sure of: a full disk (or a file size limit) fails a write, the
// flush to the disk or the close, and whichever fails says why. Libraries that write through
// buffered streams may lose that error, and leave an empty or cut file that looks written.
// The file comes in pieces: next() fills the next one (left empty once the file is complete).
using Pieces = std::function<void(std::vector<unsigned char>&)>;
std::expected<void, std::string> write_file(const std::filesystem::path& path, const Pieces& next) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    auto failed = [fd](int error) -> std::expected<void, std::string> {
        ::close(fd);
        return std::unexpected(std::string(std::strerror(error)));
    };
    std::vector<unsigned char> bytes;
    for (next(bytes); !bytes.empty(); next(bytes)) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failed(errno);
            done += static_cast<std::size_t>(n);
        }
    }
    if (::fsync(fd) != 0 && errno != EINVAL) return failed(errno);  // EINVAL: a file that cannot sync
    if (::close(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
    return {};
}

std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            const std::vector<unsigned char>& bytes) {
    bool given = false;
    return write_file(path, [&](std::vector<unsigned char>& piece) {
        piece.clear();
        if (!given) piece = bytes;
        given = true;
    });
}

// A file a format wrote by itself, read back whole: a full disk that its writer did not notice
// leaves a file that is empty or cut, and that no reader takes for the picture written.
bool reads_back(const std::filesystem::path& path, const oiio::ImageSpec& written) {
    auto in = oiio::ImageInput::open(path.string());
    if (!in) return false;
    const oiio::ImageSpec& spec = in->spec();
    if (spec.width != written.width || spec.height != written.height || spec.nchannels != written.nchannels)
        return false;
    std::vector<float> pixels(static_cast<std::size_t>(spec.width) * spec.height * spec.nchannels);
    return in->read_image(0, 0, 0, spec.nchannels, oiio::TypeDesc::FLOAT, pixels.data());
}

oiio::TypeDesc type_of(Depth depth) {
    switch (depth) {
        case Depth::Byte:
            return oiio::TypeDesc::UINT8;
        case Depth::Short:
            return oiio::TypeDesc::UINT16;
        case Depth::Half:
            return oiio::TypeDesc::HALF;
        case Depth::Float:
            return oiio::TypeDesc::FLOAT;
    }
    return oiio::TypeDesc::FLOAT;
}

// The depth of the pixels the host keeps for a depth a file stores.
Depth held(Depth stored) {
    return stored == Depth::Half ? Depth::Float : stored;
}

std::string reason(const std::string& error) {
    return error.empty() ? std::string("unknown or damaged format") : error;
}

// A portable float map, written here: OpenImageIO reads the format but has no writer for it. The
// header gives the size and a negative scale for little-endian floats; rows run from the bottom, as
// the host's do, in RGB ("PF") or grey ("Pf"), so an alpha is dropped. Written out as every other
// format is, a few megabytes of rows at a time.
std::expected<void, std::string> write_pfm(const std::string& path, const Image& image) {
    static_assert(std::endian::native == std::endian::little);
    constexpr std::size_t kPieceBytes = std::size_t(4) << 20;
    std::optional<Image> converted;
    const bool grey = image.format().components == Components::Alpha;
    if (image.format().depth != Depth::Float)
        converted = image.converted({Depth::Float, image.format().components});
    const Image& pixels = converted ? *converted : image;
    const std::size_t channels = grey ? 1 : 3;
    const std::size_t own = static_cast<std::size_t>(channels_of(pixels.format().components));
    const std::size_t width = static_cast<std::size_t>(pixels.width());
    const std::size_t row_bytes = width * channels * sizeof(float);
    const std::string header = std::string(grey ? "Pf" : "PF") + "\n" + std::to_string(pixels.width()) + " " +
                               std::to_string(pixels.height()) + "\n-1.0\n";
    const OfxRectI& b = pixels.bounds();
    int y = b.y1;
    bool header_written = false;
    std::vector<float> row(width * channels);
    const Pieces next = [&](std::vector<unsigned char>& piece) {
        piece.clear();
        if (!header_written) piece.assign(header.begin(), header.end());
        header_written = true;
        for (; y < b.y2 && piece.size() + row_bytes <= std::max(kPieceBytes, row_bytes); ++y) {
            const std::size_t at = piece.size();
            piece.resize(at + row_bytes);
            const auto* from = static_cast<const float*>(pixels.address(b.x1, y));
            if (own == channels) {
                std::memcpy(piece.data() + at, from, row_bytes);
                continue;
            }
            // The header leaves the rows unaligned: each row is packed first, then copied in.
            for (std::size_t x = 0; x < width; ++x)
                for (std::size_t c = 0; c < channels; ++c)
                    row[x * channels + c] = from[x * own + (grey ? own - 1 : c)];
            std::memcpy(piece.data() + at, row.data(), row_bytes);
        }
    };
    const std::filesystem::path partial = partial_name(path);
    auto stored = write_file(partial, next);
    std::error_code ec;
    if (stored) std::filesystem::rename(partial, path, ec);
    if (stored && !ec) return {};
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return std::unexpected("cannot write image " + path + " (" + (stored ? ec.message() : stored.error()) +
                           ")");
}

}  // namespace

std::expected<ImageFile, std::string> read_image_file(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::unexpected("no image file " + path);
    // Pixels as the file stores them: no premultiplying of files that keep a straight alpha.
    oiio::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = oiio::ImageInput::open(path, &config);
    if (!in) return std::unexpected("cannot read image " + path + " (" + reason(oiio::geterror()) + ")");
    const oiio::ImageSpec& spec = in->spec();
    if (spec.width <= 0 || spec.height <= 0 || spec.depth != 1 || spec.nchannels < 1)
        return std::unexpected("cannot use image " + path + ": it holds no flat picture");
    if (static_cast<long long>(spec.width) * spec.height > kMaxImagePixels)
        return std::unexpected("cannot use image " + path + ": " + std::to_string(spec.width) + " x " +
                               std::to_string(spec.height) + " pixels is more than the host holds");

    ImageFile file;
    switch (spec.format.basetype) {
        case oiio::TypeDesc::UINT8:
            file.depth = Depth::Byte;
            break;
        case oiio::TypeDesc::UINT16:
            file.depth = Depth::Short;
            break;
        case oiio::TypeDesc::HALF:
            file.depth = Depth::Half;
            break;
        default:
            file.depth = Depth::Float;  // other integers are read as floats
            break;
    }
    file.display_width = spec.full_width > 0 ? spec.full_width : spec.width;
    file.display_height = spec.full_height > 0 ? spec.full_height : spec.height;
    // The data window in the display window's bottom-up coordinates.
    const int x1 = spec.x - spec.full_x;
    const int y2 = spec.full_y + file.display_height - spec.y;
    const OfxRectI bounds{x1, y2 - spec.height, x1 + spec.width, y2};

    const int stored = std::min(spec.nchannels, 4);
    const Depth depth = held(file.depth);
    if (stored == 2) {
        // Grey and alpha: read both, then spread the grey over the colour channels.
        const std::size_t element = static_cast<std::size_t>(bytes_of(depth));
        std::vector<std::byte> grey_alpha(static_cast<std::size_t>(spec.width) * spec.height * 2 * element);
        if (!in->read_image(0, 0, 0, 2, type_of(depth), grey_alpha.data()))
            return std::unexpected("cannot read image " + path + " (" + reason(in->geterror()) + ")");
        file.image = Image(bounds, PixelFormat{depth, Components::RGBA});
        for (int row = 0; row < spec.height; ++row) {
            auto* out = static_cast<std::byte*>(file.image.address(bounds.x1, bounds.y2 - 1 - row));
            const std::byte* src =
                grey_alpha.data() + static_cast<std::size_t>(row) * spec.width * 2 * element;
            for (int x = 0; x < spec.width; ++x, src += 2 * element, out += 4 * element) {
                for (std::size_t c = 0; c < 3; ++c) std::memcpy(out + c * element, src, element);
                std::memcpy(out + 3 * element, src + element, element);
            }
        }
        return file;
    }
    const Components components = stored == 1   ? Components::Alpha
                                  : stored == 3 ? Components::RGB
                                                : Components::RGBA;
    Image image(bounds, PixelFormat{depth, components});
    // Straight into the bottom-up rows: start at the top row and step downwards.
    if (!in->read_image(0, 0, 0, stored, type_of(depth), image.address(bounds.x1, bounds.y2 - 1),
                        oiio::AutoStride, -static_cast<oiio::stride_t>(image.row_bytes())))
        return std::unexpected("cannot read image " + path + " (" + reason(in->geterror()) + ")");
    file.image = std::move(image);
    return file;
}

std::expected<Image, std::string> read_image(const std::string& path) {
    auto file = read_image_file(path);
    if (!file) return std::unexpected(file.error());
    return file->image.converted(PixelFormat{Depth::Float, Components::RGBA});
}

bool is_exr_compression(const std::string& name) {
    return std::any_of(std::begin(kExrCompressions), std::end(kExrCompressions),
                       [&](const char* known) { return name == known; });
}

Depth storable_depth(const std::string& path, Depth wanted) {
    const std::string ext = extension_of(path);
    if (ext == ".jpg" || ext == ".jpeg") return Depth::Byte;
    if (ext == ".pfm") return Depth::Float;
    if (ext == ".png" || ext == ".dpx") return wanted == Depth::Byte ? Depth::Byte : Depth::Short;
    if (ext == ".exr") {
        if (wanted == Depth::Byte) return Depth::Half;
        if (wanted == Depth::Short) return Depth::Float;  // half would lose shorts' precision
        return wanted;
    }
    return wanted;
}

std::expected<void, std::string> write_image(const std::string& path, const Image& image,
                                             const WriteOptions& options) {
    if (image.width() <= 0 || image.height() <= 0) return std::unexpected("nothing to write to " + path);
    if (extension_of(path) == ".pfm") return write_pfm(path, image);
    auto out = oiio::ImageOutput::create(path);
    if (!out) return std::unexpected("cannot write image " + path + " (" + reason(oiio::geterror()) + ")");

    const std::string ext = extension_of(path);
    const Depth depth = storable_depth(path, options.depth.value_or(image.format().depth));
    Components components = image.format().components;
    if ((ext == ".jpg" || ext == ".jpeg" || ext == ".pfm") && components == Components::RGBA)
        components = Components::RGB;  // neither holds an alpha
    // The host rounds integers itself, the same way at every depth. Pixels whose values the file
    // takes as they are go to it without a copy (an alpha the file does not hold is stepped over).
    const Components own = image.format().components;
    const bool as_they_are =
        image.format().depth == held(depth) &&
        (own == components || (own == Components::RGBA && components == Components::RGB));
    std::optional<Image> converted;
    if (!as_they_are) converted = image.converted(PixelFormat{held(depth), components});
    const Image& pixels = as_they_are ? image : *converted;
    const oiio::stride_t pixel_stride = as_they_are ? image.pixel_bytes() : oiio::AutoStride;

    const OfxRectI& b = pixels.bounds();
    const OfxRectI display = options.display.value_or(b);
    oiio::ImageSpec spec(pixels.width(), pixels.height(), channels_of(components), type_of(depth));
    spec.x = b.x1 - display.x1;
    spec.y = display.y2 - b.y2;
    spec.full_x = 0;
    spec.full_y = 0;
    spec.full_width = display.x2 - display.x1;
    spec.full_height = display.y2 - display.y1;
    spec.attribute("oiio:UnassociatedAlpha", 1);  // stored as they are, whatever the format's habit
    if (ext == ".png") spec.attribute("png:compressionLevel", kPngCompression);
    if (ext == ".exr") {
        const std::string compression = options.compression.value_or(kDefaultExrCompression);
        if (!is_exr_compression(compression))
            return std::unexpected("cannot write image " + path + " (no EXR compression \"" + compression +
                                   "\")");
        spec.attribute("compression", compression);
    }
    const std::filesystem::path partial = partial_name(path);
    auto fail = [&](const std::string& why) -> std::expected<void, std::string> {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return std::unexpected("cannot write image " + path + " (" + why + ")");
    };
    // Encoded in memory where the format allows, and written out by the host itself, so that no
    // failure of the disk is lost on the way.
    std::vector<unsigned char> encoded;
    oiio::Filesystem::IOVecOutput memory(encoded);
    const bool in_memory = out->supports("ioproxy") && out->set_ioproxy(&memory);
    if (!out->open(partial.string(), spec)) return fail(reason(out->geterror()));
    const bool written = out->write_image(type_of(held(depth)), pixels.address(b.x1, b.y2 - 1), pixel_stride,
                                          -static_cast<oiio::stride_t>(pixels.row_bytes()));
    const bool closed = out->close();
    if (!written || !closed) return fail(reason(out->geterror()));
    if (in_memory) {
        if (auto stored = write_file(partial, encoded); !stored) return fail(stored.error());
    } else if (!reads_back(partial, spec)) {
        return fail("the file written cannot be read back whole");
    }
    std::error_code renamed;
    std::filesystem::rename(partial, path, renamed);
    if (renamed) return fail(renamed.message());
    return {};
}

}  // namespace tamsolen::host
