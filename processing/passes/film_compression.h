#pragma once

#include <memory>
#include <string>

#include "gpu/command.h"
#include "metallib/arguments/film_compression.h"
#include "state/state.h"

namespace tamsolen {

// Film compression of the highlights. Keeps only the film compression record of the state.
class FilmCompression : public Kernel {
  public:
    // Set when the library loads.
    static const std::string kernel_name;

    FilmCompression(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);
    ~FilmCompression() override;

    void update_state(const State& state) { compression = state.film_compression; }
    void setup(CommandEncoder& encoder) override;

  private:
    State::FilmCompression compression;
};

}  // namespace tamsolen
