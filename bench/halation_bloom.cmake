# Halation and bloom at their defaults on a UHD float frame, each against an all-core memcpy of it.
find_package(TBB REQUIRED)
tamsolen_add_benchmark(halation_bloom_bench SOURCES halation_bloom_bench.cpp LIBRARIES processing gpu mtl TBB::tbb)
add_dependencies(halation_bloom_bench metallib)
target_compile_definitions(halation_bloom_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
