#include "host/image_io.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/parallel.h>
#include <fcntl.h>
#include <immintrin.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

// A file written under its partial name put in place under its real one; when it was not written
// whole, or cannot be renamed, it is removed, and the error says why.
std::expected<void, std::string> put_in_place(const std::filesystem::path& partial, const std::string& path,
                                              const std::expected<void, std::string>& stored) {
    std::error_code renamed;
    if (stored) std::filesystem::rename(partial, path, renamed);
    if (stored && !renamed) return {};
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return std::unexpected("cannot write image " + path + " (" +
                           (stored ? renamed.message() : stored.error()) + ")");
}

// A file written by the host itself, made sure of: a full disk (or a file size limit) fails a write
// or the close, and the first failure says why. Libraries that write through buffered streams may
// lose that error, and leave an empty or cut file that looks written; a format that writes through
// this proxy cannot. Writes at offsets may come from several threads at once.
class FileOutput final : public oiio::Filesystem::IOProxy {
  public:
    explicit FileOutput(const std::filesystem::path& path) : IOProxy(path.string(), Write) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) fail(errno);
    }
    ~FileOutput() override {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    const char* proxytype() const override { return "checkedfile"; }
    size_t write(const void* buf, size_t size) override {
        const size_t n = pwrite(buf, size, m_pos);
        m_pos += static_cast<int64_t>(n);
        return n;
    }
    size_t pwrite(const void* buf, size_t size, int64_t offset) override {
        if (fd_ < 0 || offset < 0) return 0;
        const auto* bytes = static_cast<const unsigned char*>(buf);
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fail(n < 0 ? errno : EIO);
                return done;
            }
            done += static_cast<size_t>(n);
        }
        std::lock_guard lock(mutex_);
        end_ = std::max(end_, static_cast<size_t>(offset) + size);
        return size;
    }
    size_t size() const override {
        std::lock_guard lock(mutex_);
        return end_;
    }

    // Marks the file failed, for a writer that cannot go on.
    void fail(int error) {
        std::lock_guard lock(mutex_);
        if (error_ == 0) error_ = error;
    }

    // The file closed; why not, when any write or the close failed.
    std::expected<void, std::string> finish() {
        if (fd_ >= 0 && ::close(fd_) != 0) fail(errno);
        fd_ = -1;
        std::lock_guard lock(mutex_);
        if (error_ != 0) return std::unexpected(std::string(std::strerror(error_)));
        return {};
    }

  private:
    int fd_ = -1;
    mutable std::mutex mutex_;
    int error_ = 0;
    size_t end_ = 0;
};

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

// Floats to half floats, eight an instruction: F16C rounds to the nearest, ties to even, as the
// library does.
__attribute__((target("avx,f16c"))) void to_halves(const float* from, std::uint16_t* to, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(from + i), _MM_FROUND_TO_NEAREST_INT));
    for (; i < count; ++i) to[i] = _cvtss_sh(from[i], _MM_FROUND_TO_NEAREST_INT);
}

// The pixels of a float image as half floats in rows from the top, converted on every core; with
// F16C a row at a time where the pixels lie tight, else by the library.
bool convert_to_halves(const Image& pixels, int channels, oiio::stride_t x_stride, std::uint16_t* halves) {
    const OfxRectI& b = pixels.bounds();
    const std::size_t row = static_cast<std::size_t>(pixels.width()) * static_cast<std::size_t>(channels);
    const bool tight =
        x_stride == oiio::AutoStride || x_stride == static_cast<oiio::stride_t>(channels * sizeof(float));
    static const bool f16c = __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
    if (!tight || !f16c)
        return oiio::parallel_convert_image(channels, pixels.width(), pixels.height(), 1,
                                            pixels.address(b.x1, b.y2 - 1), oiio::TypeDesc::FLOAT, x_stride,
                                            -static_cast<oiio::stride_t>(pixels.row_bytes()),
                                            oiio::AutoStride, halves, oiio::TypeDesc::HALF, oiio::AutoStride,
                                            oiio::AutoStride, oiio::AutoStride);
    oiio::parallel_for_range(int64_t(0), int64_t(pixels.height()), [&](int64_t first, int64_t end) {
        for (int64_t y = first; y < end; ++y)
            to_halves(static_cast<const float*>(pixels.address(b.x1, b.y2 - 1 - static_cast<int>(y))),
                      halves + static_cast<std::size_t>(y) * row, row);
    });
    return true;
}

// A portable float map, written here: OpenImageIO reads the format but has no writer for it. The
// header gives the size and a negative scale for little-endian floats; rows run from the bottom, as
// the host's do, in RGB ("PF") or grey ("Pf"), so an alpha is dropped. Every row has its place in
// the file, so bands of rows are packed and written by a few threads at once, each a megabyte or so
// at a time (one writer alone is bound by the copy into the kernel).
std::expected<void, std::string> write_pfm(const std::string& path, const Image& image) {
    static_assert(std::endian::native == std::endian::little);
    constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
    constexpr int kBands = 2;
    std::optional<Image> converted;
    const bool grey = image.format().components == Components::Alpha;
    if (image.format().depth != Depth::Float)
        converted = image.converted({Depth::Float, image.format().components});
    const Image& pixels = converted ? *converted : image;
    const std::size_t channels = grey ? 1 : 3;
    const std::size_t own = static_cast<std::size_t>(channels_of(pixels.format().components));
    const std::size_t width = static_cast<std::size_t>(pixels.width());
    const std::size_t row_bytes = width * channels * sizeof(float);
    const std::size_t rows_per_piece = std::max<std::size_t>(1, kPieceBytes / row_bytes);
    const std::string header = std::string(grey ? "Pf" : "PF") + "\n" + std::to_string(pixels.width()) + " " +
                               std::to_string(pixels.height()) + "\n-1.0\n";
    const OfxRectI& b = pixels.bounds();
    const int height = pixels.height();

    const std::filesystem::path partial = partial_name(path);
    FileOutput file(partial);
    file.write(header.data(), header.size());
    // Rows [first, last) of the picture, from the bottom, at their place after the header.
    auto write_rows = [&](int first, int last) noexcept {
        std::vector<float> piece;
        try {
            piece.resize(rows_per_piece * width * channels);
        } catch (const std::bad_alloc&) {
            file.fail(ENOMEM);
            return;
        }
        for (int y = first; y < last;) {
            const int rows = std::min<int>(last - y, static_cast<int>(rows_per_piece));
            for (int r = 0; r < rows; ++r) {
                const auto* from = static_cast<const float*>(pixels.address(b.x1, b.y1 + y + r));
                float* to = piece.data() + static_cast<std::size_t>(r) * width * channels;
                if (own == channels) {
                    std::memcpy(to, from, row_bytes);
                    continue;
                }
                if (own == 4 && channels == 3) {
                    // RGBA to RGB: each pixel's four floats go in whole and the next pixel's
                    // colour covers the alpha; the last pixel goes in three.
                    for (std::size_t x = 0; x + 1 < width; ++x) std::memcpy(to + x * 3, from + x * 4, 16);
                    std::memcpy(to + (width - 1) * 3, from + (width - 1) * 4, 12);
                    continue;
                }
                for (std::size_t x = 0; x < width; ++x)
                    for (std::size_t c = 0; c < channels; ++c)
                        to[x * channels + c] = from[x * own + (grey ? own - 1 : c)];
            }
            const std::size_t bytes = static_cast<std::size_t>(rows) * row_bytes;
            const auto at = static_cast<int64_t>(header.size() + static_cast<std::size_t>(y) * row_bytes);
            if (file.pwrite(piece.data(), bytes, at) != bytes) return;  // the file says why
            y += rows;
        }
    };
    {
        std::vector<std::jthread> bands;
        const int step = (height + kBands - 1) / kBands;
        for (int first = step; first < height; first += step)
            bands.emplace_back(write_rows, first, std::min(height, first + step));
        write_rows(0, std::min(height, step));
    }
    return put_in_place(partial, path, file.finish());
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
    std::optional<FileOutput> file;  // outlives the output that writes through it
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
    auto fail = [&](const std::string& why) { return put_in_place(partial, path, std::unexpected(why)); };
    // Written through the host's own checked file where the format allows, so that no failure of
    // the disk is lost on the way.
    if (out->supports("ioproxy")) {
        file.emplace(partial);
        if (!out->set_ioproxy(&*file)) file.reset();
    }
    // Half files get their halves here, converted on every core at once, rather than by the library
    // on the writer's one thread.
    const void* data = pixels.address(b.x1, b.y2 - 1);
    oiio::TypeDesc data_type = type_of(held(depth));
    oiio::stride_t x_stride = pixel_stride, y_stride = -static_cast<oiio::stride_t>(pixels.row_bytes());
    Bytes halves;
    if (depth == Depth::Half) {
        const int n = channels_of(components);
        halves =
            Bytes(static_cast<std::size_t>(pixels.width()) * pixels.height() * n * sizeof(std::uint16_t));
        if (!convert_to_halves(pixels, n, x_stride, reinterpret_cast<std::uint16_t*>(halves.data())))
            return fail("cannot convert the pixels to half floats");
        data = halves.data();
        data_type = oiio::TypeDesc::HALF;
        x_stride = y_stride = oiio::AutoStride;
    }
    if (!out->open(partial.string(), spec)) return fail(reason(out->geterror()));
    const bool written = out->write_image(data_type, data, x_stride, y_stride);
    const bool closed = out->close();
    // The disk's own reason first: the library's words for a failed write say less.
    if (file)
        if (auto stored = file->finish(); !stored) return fail(stored.error());
    if (!written || !closed) return fail(reason(out->geterror()));
    if (!file && !reads_back(partial, spec)) return fail("the file written cannot be read back whole");
    return put_in_place(partial, path, {});
}

}  // namespace tamsolen::host
