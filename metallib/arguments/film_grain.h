#pragma once

// The arguments of the analogue grain's functions (metallib/film_grain.cpp): the generator, which
// makes the grain on a texture of the film canvas's size, and the resampler, which lays it over the
// picture. Each has an 8-bit form whose grain texture holds 8-bit unsigned integers.

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct FilmGrainGeneratorArguments {
    // Only the size of the picture is known to the generator, never its content.
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};  // the grain texture
    // Non-zero: the grain gathers into clusters.
    static constexpr ValueArgument<int32_t> clustered{2, "clustered"};
    // The clusters' size, in units of four canvas texels.
    static constexpr ValueArgument<float> cluster_size{3, "cluster_size"};
    // The grain size on the canvas; 1 is the canvas's own texel.
    static constexpr ValueArgument<float> scale{4, "scale"};
    // Octaves of cluster detail, each half the size of the one before (1 to 4).
    static constexpr ValueArgument<int32_t> layers{5, "layers"};
    // The chroma: 0 the same grain in red, green and blue, 1 a grain of each channel's own.
    static constexpr ValueArgument<float> color{6, "color"};
    // Angle of the cluster lattice, radians: it keeps the clusters off the picture's axes.
    static constexpr ValueArgument<float> rotation{7, "rotation"};
    // A random draw in [0, 1]: a new grain for every value.
    static constexpr ValueArgument<float> seed{8, "seed"};
    static constexpr auto reflection =
        reflect(source, destination, clustered, cluster_size, scale, layers, color, rotation, seed);
};
struct FilmGrainGenerator : FilmGrainGeneratorArguments {
    static constexpr const char* name = "kernel_film_grain_generator";
};
struct FilmGrainGenerator8bit : FilmGrainGeneratorArguments {
    static constexpr const char* name = "kernel_film_grain_generator_8bit";
};

// The zone arguments are responses 0.68 t + 0.12 t² + 0.2 of slider positions t in [0, 1]: 0.2 is
// no grain, 1 full grain.
struct FilmGrainResamplerArguments {
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument grain{2, "grain"};
    // Magnification of the grain about the frame's centre (1: the canvas spans the frame).
    static constexpr ValueArgument<float> scale{3, "scale"};
    static constexpr ValueArgument<float> amount{4, "amount"};
    static constexpr ValueArgument<float> shadows{5, "shadows"};
    static constexpr ValueArgument<float> midtones{6, "midtones"};
    static constexpr ValueArgument<float> highlights{7, "highlights"};
    static constexpr auto reflection =
        reflect(source, destination, grain, scale, amount, shadows, midtones, highlights);
};
struct FilmGrainResampler : FilmGrainResamplerArguments {
    static constexpr const char* name = "kernel_film_grain_resampler";
};
struct FilmGrainResampler8bit : FilmGrainResamplerArguments {
    static constexpr const char* name = "kernel_film_grain_resampler_8bit";
};

}  // namespace tsln::kl::args
