# The analogue grain at its defaults on 1080p and UHD float frames (the grain generated on the film
# canvas and laid over the softened picture), the generator alone, and the digital grain, each
# against the all-core memcpy of its frame.
tamsolen_add_benchmark(grain_bench SOURCES grain_bench.cpp LIBRARIES processing gpu mtl)
add_dependencies(grain_bench metallib)
target_compile_definitions(grain_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
