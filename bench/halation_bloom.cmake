# Halation, bloom and their mixer at their defaults on a UHD float frame, smooth and noisy, each
# against the all-core memcpy of it.
tamsolen_add_benchmark(halation_bloom_bench SOURCES halation_bloom_bench.cpp LIBRARIES processing gpu mtl)
add_dependencies(halation_bloom_bench metallib)
target_compile_definitions(halation_bloom_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
