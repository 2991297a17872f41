#pragma once

// Carries one render call from the host's images to the GPU and back: uploads the source frame,
// runs the colour-chart generator, the blur page's blur or a film chain built for the frame over
// it (in the upload itself where it may), and copies the result (or, when nothing ran, the
// source) into the host's output image.

#include <atomic>
#include <ctime>
#include <memory>

#include "gpu/io/image.h"
#include "gpu/io/transfer.h"
#include "gpu/texture.h"
#include "openfx/support/ofxs.h"
#include "processing/film.h"
#include "state/state.h"

namespace tamsolen::ofx {

// Seconds of the last texture-memory warning sent to any host instance; 0 before the first.
extern std::atomic<std::time_t> _last_time_;

// Whether the host renders a thumbnail: the standard's flag in the render arguments says so, and so
// does the source clip's vendor property where the host has one; a host without it says nothing.
bool is_thumbnail_render(OFX::Clip* source, const OFX::RenderArguments& args);
// A thumbnail goes without grain, halation, bloom, film breath and gate weave.
void switch_off_for_thumbnail(State& state);

class Processor : public OFX::ImageProcessor {
  public:
    // Texture-memory warnings reach the host at most once in this many seconds.
    static constexpr std::time_t kWarningInterval = 6;
    // The throttle's clock; tests step it.
    using Clock = std::time_t (*)();
    static void set_clock(Clock clock);
    static std::time_t now();

    // `kept_film`, when given, keeps the film chain from render to render; it outlives the
    // processor.
    Processor(OFX::ImageEffect* effect, const State& state, processor::KeptFilm* kept_film = nullptr);
    ~Processor() override;
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // Fetches the images and finds a command queue: the host's, or one borrowed from the device
    // cache in rotation. Never throws a std::exception: failures are logged and leave no queue.
    Processor& set_context(OFX::Clip* source, OFX::Clip* output, const OFX::RenderArguments& args);

    void process() override;
    void preProcess() override;
    void processImagesMetal() override;
    void postProcess() override;

    // kOfxStatOK, or the status of a render that failed inside process() without throwing: after
    // its error message, with the output not written or holding only the source; for a memory
    // failure whose warning the interval held back, without a message.
    OfxStatus status() const { return failure; }

  private:
    // Sends the warning when the interval has passed since the last one; true when it was sent.
    bool warn_memory(const texture::memory_exception& e);
    void send(OFX::Message::MessageTypeEnum type, const std::string& text);
    // After a failed chain that may have written the upload: the host's frame uploaded anew.
    void restore_source();

    OFX::ImageEffect* effect;
    bool wait_copy_back = false;
    State state;
    processor::KeptFilm* kept_film = nullptr;
    OFX::Clip* source_clip = nullptr;
    bool thumbnail = false;
    std::unique_ptr<Image> source_image;
    std::unique_ptr<Image> destination_image;
    std::unique_ptr<Image2Texture> source_upload;
    std::shared_ptr<TextureHolder> destination_texture;
    // Where the finished frame is: the destination, or the upload the chain worked in.
    std::shared_ptr<TextureHolder> result_texture;
    // Whether a chain was given the upload to write.
    bool source_written = false;
    void* command_queue = nullptr;
    bool queue_from_cache = false;
    bool processed = false;
    OfxStatus failure = kOfxStatOK;
};

}  // namespace tamsolen::ofx
