#include "processing/film.h"

namespace tamsolen::processor {

bool look_on(const State& s) {
    return s.input.ca_reduction.enabled || s.expand.enabled || s.print.enabled ||
           s.print.color_head.enabled || s.film.enabled || s.grain.enabled || s.bloom.enabled ||
           s.halation.enabled || s.vignette.enabled || s.film_breath.enabled;
}

Base::Base(const void* command_queue, const State& state, bool, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name = kName;
    const auto& input = state.input;

    if (input.camera.present && input.present) {
        input_transform =
            std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, input.space, TSLN_FromStream,
                                              1.0f, wait_until_completed, library_path);
        output_transform =
            std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, input.space, TSLN_ToStream,
                                              1.0f, wait_until_completed, library_path);
        add(input_transform, input.space_active, true);
    }

    // The look's passes join here, in their running order, as they are built.

    if (output_transform) add(output_transform, state.output.space_active, true);
}

void Base::update_state(const State& state) {
    const bool look = look_on(state);
    set_enable(input_transform, state.input.space_active && look);
    set_enable(output_transform, look && state.output.space_active);
}

Post::Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>&, const std::shared_ptr<TextureHolder>& destination,
           const OverlaySettings&, bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name = kName;
    // The output blend, gate weave and monitoring passes join here, in this order, as they are built.
    if (state.gate_weave.present) {
        // The weave reads around every texel, so it never runs in place.
        gate_weave_kernel = std::make_shared<GateWeaveKernel>(command_queue, state, nullptr, nullptr,
                                                              wait_until_completed, library_path);
        add(gate_weave_kernel, true, false);
    }
}

void Post::update_state(const State& state) {
    // The weave keeps the state it was built with: a chain lives for one render.
    set_enable(gate_weave_kernel, state.gate_weave.enabled);
}

void Post::set_input(const std::shared_ptr<TextureHolder>&) {}

Film::Film(const void* command_queue, const State& state, bool flag,
           const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
           const OverlaySettings& overlay_settings, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path),
      base(std::make_shared<Base>(command_queue, state, flag, source, destination, wait_until_completed,
                                  library_path)),
      post(std::make_shared<Post>(command_queue, state, source, source, destination, overlay_settings,
                                  wait_until_completed, library_path)) {
    name = kName;
    add(std::static_pointer_cast<Filter>(base), true, true);
    add(std::static_pointer_cast<Filter>(post), true, true);
    base->update_state(state);
    post->update_state(state);
}

Film::Film(const void* command_queue) : Film(command_queue, State{}, false) {}

void Film::update_state(const State& state) {
    base->update_state(state);
    post->update_state(state);
}

void Film::set_source(const std::shared_ptr<TextureHolder>& source) {
    Filter::set_source(source);
    post->set_input(source);
}

}  // namespace tamsolen::processor
