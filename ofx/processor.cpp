#include "ofx/processor.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/singleton.h"
#include "gpu/device_cache.h"
#include "gpu/passes/channels.h"
#include "gpu/passes/convolution.h"
#include "processing/film.h"
#include "processing/passes/color_checker.h"
#include "processing/passes/fast_blur.h"
#include "state/settings.h"

namespace tamsolen::ofx {

std::atomic<std::time_t> _last_time_{0};

namespace {

constexpr const char* kGpuModeFormat = "GPU processing mode should be enabled with %s";
constexpr const char* kGpuModeName = "Metal";
constexpr const char* kProcessingError = "Processing error: %s";
constexpr const char* kNoCommandQueue = "command queue could not be created";
constexpr const char* kUnknownError = "unknown...";
constexpr const char* kTextureMemoryError = "Processing [process] error: TEXTURE MEMORY ERROR %s";
constexpr const char* kFormatMismatch =
    " *** Processor: output depth %i, components %i differ from source %i, %i";
constexpr const char* kNoSourceImage = "the host gave no source image for the render time";
constexpr const char* kNoOutputImage = "the host gave no output image for the render time";
constexpr const char* kImageTooLarge =
    "Image of %d x %d texels is larger than the %zu texels the device accepts";

// The legacy blur: every channel blurred as it is, with the clamping border and its accuracy.
constexpr TSLN_EdgeMode kLegacyEdgeMode = static_cast<TSLN_EdgeMode>(0);
constexpr float kLegacyAccuracy = 0.001f;
const ChannelsDesc::Transform kLegacyTransform{
    0, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, TSLN_NoTransform, true};

std::time_t system_clock() {
    return std::time(nullptr);
}
std::atomic<Processor::Clock> clock_{&system_clock};

// The host's image as the transfer sees it; deleting it hands the image back to the host.
class ClipImage final : public HostImage {
  public:
    explicit ClipImage(OFX::Image* image) : image_(image) {}
    Bounds get_bounds() const override {
        const OfxRectI& b = image_->getBounds();
        return {b.x1, b.y1, b.x2, b.y2};
    }
    ptrdiff_t get_row_bytes() const override { return image_->getRowBytes(); }
    void* get_pixel_data() const override { return image_->getPixelData(); }

  private:
    std::unique_ptr<OFX::Image> image_;
};

// Null when the host has no image for the time.
std::unique_ptr<Image> fetch(OFX::Clip* clip, double time) {
    if (!clip) return nullptr;
    OFX::Image* image = clip->fetchImage(time);
    if (!image) return nullptr;
    return std::make_unique<Image>(new ClipImage(image));
}

// Every device, listed once by the first render that needs a queue of its own.
const std::vector<void*>& devices() {
    static const std::vector<void*> list =
        SimpleSingleton<gpu_device_cache>::Instance().get_device_list(device::kMetalDeviceType);
    return list;
}
std::atomic<int> current_index{0};

// The next device in rotation: index mod size, and the index moves on to that plus one.
void* next_device(const std::vector<void*>& list) {
    const int size = static_cast<int>(list.size());
    int index = current_index.load();
    int taken = 0;
    do {
        taken = index % size;
    } while (!current_index.compare_exchange_weak(index, taken + 1));
    return list[static_cast<size_t>(taken)];
}

// The chart the colour-chart page chose; an index outside the list fails this render.
std::shared_ptr<ColorCheckerHolder> chosen_chart(std::int32_t index) {
    auto chart = SimpleSingleton<Settings::Main::ColorChecker::cc_list>::Instance().chart(index);
    if (!chart) throw std::out_of_range(chart.error().message());
    return *chart;
}

}  // namespace

bool is_thumbnail_render(OFX::Clip* source, const OFX::RenderArguments& args) {
    if (args.thumbnailRender) return true;
    // Read without the support layer's failure report: most hosts do not have the property.
    return source && source->getPropertySet().propGetInt(kOfxImageClipPropThumbnail, 0, false) != 0;
}

void switch_off_for_thumbnail(State& state) {
    state.grain.enabled = false;
    state.halation.enabled = false;
    state.bloom.enabled = false;
    state.gate_weave.enabled = false;
    state.film_breath.enabled = false;
}

void Processor::set_clock(Clock clock) {
    clock_.store(clock ? clock : &system_clock);
}

std::time_t Processor::now() {
    return clock_.load()();
}

Processor::Processor(OFX::ImageEffect* effect, const State& state, processor::KeptFilm* kept_film)
    : OFX::ImageProcessor(*effect), effect(effect), state(state), kept_film(kept_film) {}

Processor::~Processor() {
    if (queue_from_cache && command_queue) {
        // A queue the cache cannot take back would be lent for ever; that is no state to go on in.
        try {
            SimpleSingleton<gpu_device_cache>::Instance().return_command_queue(command_queue);
        } catch (...) {
            std::abort();
        }
    }
}

Processor& Processor::set_context(OFX::Clip* source, OFX::Clip* output, const OFX::RenderArguments& args) {
    try {
        source_clip = source;
        thumbnail = is_thumbnail_render(source, args);
        source_image = fetch(source, args.time);
        destination_image = fetch(output, args.time);

        setGPURenderArgs(args);
        setRenderWindow(args.renderWindow);

        if (source && output &&
            (output->getPixelDepth() != source->getPixelDepth() ||
             output->getPixelComponentCount() != source->getPixelComponentCount())) {
            log::print(kFormatMismatch, int(output->getPixelDepth()), output->getPixelComponentCount(),
                       int(source->getPixelDepth()), source->getPixelComponentCount());
            OFX::throwSuiteStatusException(kOfxStatErrValue);
        }

        setDstImg(nullptr);
        command_queue = args.isEnabledMetalRender ? args.pMetalCmdQ : nullptr;
        if (command_queue) return *this;

        const std::vector<void*>& list = devices();
        if (!list.empty()) {
            void* device = next_device(list);
            command_queue =
                SimpleSingleton<gpu_device_cache>::Instance().get_command_queue(device::get_id(device));
            queue_from_cache = command_queue != nullptr;
        }
        if (!command_queue) throw std::runtime_error(error_string(kGpuModeFormat, kGpuModeName));
    } catch (const std::exception& e) {
        log::print(kProcessingError, e.what());
        if (!queue_from_cache) command_queue = nullptr;
    }
    return *this;
}

void Processor::send(OFX::Message::MessageTypeEnum type, const std::string& text) {
    effect->sendMessage(type, text, text);
}

bool Processor::warn_memory(const texture::memory_exception& e) {
    const std::time_t time = now();
    std::time_t last = _last_time_.load();
    if (time - last < kWarningInterval) return false;
    // Of two renders failing at once, one sends the warning.
    if (!_last_time_.compare_exchange_strong(last, time)) return false;
    send(OFX::Message::eMessageWarning, e.what());
    return true;
}

void Processor::process() {
    // Without both images there is nothing to read or nowhere to write: end before any work.
    if (!source_image || !source_image->get_pixel_data() || !destination_image ||
        !destination_image->get_pixel_data()) {
        send(OFX::Message::eMessageError,
             error_string(
                 "%s", !source_image || !source_image->get_pixel_data() ? kNoSourceImage : kNoOutputImage));
        failure = kOfxStatFailed;
        return;
    }
    try {
        preProcess();
        processImagesMetal();
        postProcess();
    } catch (const texture::memory_exception& e) {
        log::print(kTextureMemoryError, e.what());
        // Within the interval the host hears nothing more, but the frame is still not written.
        if (!warn_memory(e)) {
            failure = kOfxStatErrMemory;
            return;
        }
        OFX::throwSuiteStatusException(kOfxStatErrMemory);
    }
}

void Processor::preProcess() {
    // Refused before any texture or buffer is made for it: no device could hold the frame, and
    // that is no shortage of memory.
    if (command_queue) {
        const TextureInfo limit = Command(command_queue, false).get_texture_info(TextureDesc::i2d);
        const int width = source_image->width, height = source_image->height;
        if (width > 0 && height > 0 && (size_t(width) > limit.width || size_t(height) > limit.height))
            throw std::runtime_error(error_string(kImageTooLarge, width, height,
                                                  size_t(width) > limit.width ? limit.width : limit.height));
    }
    source_upload =
        std::make_unique<Image2Texture>(command_queue, *source_image, !queue_from_cache,
                                        state.input.precision_half, Command::WAIT_UNTIL_COMPLETED, "");
    const std::shared_ptr<TextureHolder> source = source_upload->get_texture();
    if (!source) throw std::runtime_error(error_string("%s", kNoSourceImage));
}

void Processor::processImagesMetal() {
    if (!command_queue) {
        log::print(kProcessingError, kNoCommandQueue);
        return;
    }
    if (!state.enabled) return;

    const std::shared_ptr<TextureHolder> source = source_upload->get_texture();
    const bool wait = Command::WAIT_UNTIL_COMPLETED;
    try {
        // The generator and the blurs write a texture of their own; the film chain makes one only
        // when it needs it.
        auto make_destination = [&] {
            destination_texture = source->get_desc().make(command_queue);
            return destination_texture;
        };
        if (state.color_checker.present && state.color_checker.enabled) {
            CCGenerator generator(command_queue, nullptr, nullptr,
                                  chosen_chart(state.color_checker.chart_index), wait, "");
            generator.set_source(source);
            generator.set_destination(make_destination());
            generator.process();
            result_texture = destination_texture;
            processed = true;
            return;
        }
        if (state.blur.present) {
            if (!state.blur.enabled) return;
            if (state.blur.legacy) {
                GaussianBlur blur(command_queue, 0.0f, kLegacyTransform, kLegacyEdgeMode, kLegacyAccuracy,
                                  wait, "");
                blur.set_radius(std::array<float, 4>{state.blur.red_radius.get_value(),
                                                     state.blur.green_radius.get_value(),
                                                     state.blur.blue_radius.get_value(), 0.0f});
                blur.process(source, make_destination());
            } else {
                FastBlur blur(command_queue, nullptr, nullptr, 0.0f, wait, "");
                blur.set_radius(state.blur.red_radius.get_value());
                blur.process(source, make_destination());
            }
            result_texture = destination_texture;
            processed = true;
            return;
        }

        if (thumbnail) switch_off_for_thumbnail(state);
        // The queues of the device cache live as long as the process: on them the instance's chain
        // is kept from render to render. A host's queue gets a chain of this render's own.
        processor::KeptFilm* const keeper = queue_from_cache ? kept_film : nullptr;
        struct GiveBack {
            processor::KeptFilm* keeper;
            std::shared_ptr<processor::Film> film;
            bool failed = true;
            ~GiveBack() {
                if (keeper && film) keeper->give_back(film, failed);
            }
        } chain{keeper, keeper ? keeper->take(command_queue, state)
                               : std::make_shared<processor::Film>(command_queue, state, false)};
        processor::Film& film = *chain.film;
        for (const std::string& warning : film.take_warnings()) send(OFX::Message::eMessageWarning, warning);
        // The upload is this render's own: the chain works in it where it may, and the frame is
        // read back from wherever the chain leaves it.
        film.set_source(source);
        film.set_source_writable(true);
        if (!film.finishes_in_source()) film.set_destination(make_destination());
        source_written = true;
        film.process();
        result_texture = film.get_result();
        chain.failed = false;
        processed = true;
    } catch (const texture::memory_exception& e) {
        log::print(kTextureMemoryError, e.what());
        warn_memory(e);
        OFX::throwSuiteStatusException(kOfxStatErrMemory);
    } catch (const std::exception& e) {
        // The output receives the unprocessed source, and the host hears that the frame failed.
        log::print(kProcessingError, e.what());
        send(OFX::Message::eMessageError, e.what());
        failure = kOfxStatFailed;
        restore_source();
    } catch (...) {
        log::print(kProcessingError, kUnknownError);
        failure = kOfxStatFailed;
        restore_source();
    }
}

void Processor::restore_source() {
    // The chain may have left the upload half processed: the host's frame is uploaded again.
    if (!source_written) return;
    source_written = false;
    source_upload =
        std::make_unique<Image2Texture>(command_queue, *source_image, !queue_from_cache,
                                        state.input.precision_half, Command::WAIT_UNTIL_COMPLETED, "");
}

void Processor::postProcess() {
    const std::shared_ptr<TextureHolder>& result =
        processed && result_texture ? result_texture : source_upload->get_texture();
    const ImageFromTexture copy_back(command_queue, *destination_image, result, !queue_from_cache,
                                     state.input.precision_half, wait_copy_back, "");
    const Error error = copy_back.get_error();
    source_upload.reset();
    destination_texture.reset();
    result_texture.reset();
    if (error) throw std::runtime_error(error.message());
}

}  // namespace tamsolen::ofx
