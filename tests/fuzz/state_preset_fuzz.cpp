// State presets: whatever the text, a restore gives the state or error 400, and a state restored
// writes a document that restores to the same state.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "state/state.h"
#include "state/state_json.h"

namespace {

// Serves both the seeds and the target. The write returns an Error that tests true on failure, so
// the text is returned only after a write that succeeded.
std::string written(const tamsolen::State& state) {
    std::ostringstream out;
    if (tamsolen::state_json::write(out, state)) tamsolen::fuzz::contradiction("a restored state cannot be written");
    return out.str();
}

// One preset holds the defaults and the other sets fields in several groups, with negative and
// fractional numbers among them.
tamsolen::fuzz::Seeds presets() {
    tamsolen::State changed;
    changed.enabled = false;
    changed.print.exposure = -0.25f;
    changed.print.color_head.enabled = true;
    changed.print.color_head.yellow.value = 12.5f;
    changed.film.profile.id = "kodak-vision3-250d";
    changed.film_breath.enabled = true;
    changed.film_breath.period = 9;
    changed.gate_weave.enabled = true;
    changed.gate_weave.angle = 0.001f;
    changed.vignette.position = {{0.1f, -0.7f}, true};
    return {{"default.json", tamsolen::fuzz::bytes_of(written(tamsolen::State()))},
            {"changed.json", tamsolen::fuzz::bytes_of(written(changed))}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tamsolen::fuzz::write_seeds_if_asked(presets);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tamsolen::State state;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const tamsolen::Error error = tamsolen::state_json::read(in, state);
    // After a failure only the error's value is checked; the state is not looked at.
    if (error) {
        if (error.value() != 400) tamsolen::fuzz::contradiction("a failed restore is not error 400");
        return 0;
    }
    // Compared as documents, as a NaN equals nothing.
    const std::string document = written(state);
    // A fresh state, so a value missing from the document shows up as a difference instead of
    // being carried over from the first restore.
    tamsolen::State again;
    std::istringstream back(document);
    if (tamsolen::state_json::read(back, again)) tamsolen::fuzz::contradiction("a written state does not restore");
    // The input text is not compared. A number with more digits than a float holds may be rounded
    // by the first restore, but from then on the document must stay the same.
    if (written(again) != document) tamsolen::fuzz::contradiction("a written state restores to another one");
    return 0;
}
