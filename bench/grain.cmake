# The analogue grain at its defaults on 1080p and UHD float frames (the grain generated on the film
# canvas and laid over the softened picture), the generator alone, and the digital grain, each
# against one all-core memcpy of the frame.
find_package(TBB REQUIRED)
tamsolen_add_benchmark(grain_bench SOURCES grain_bench.cpp LIBRARIES processing gpu mtl TBB::tbb)
add_dependencies(grain_bench metallib)
target_compile_definitions(grain_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
