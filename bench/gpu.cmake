# The software-Metal dispatch against memcpy: a one-texel-in, one-texel-out copy of a UHD frame.
tamsolen_add_kernel_library(gpu_bench_kernels OUTPUT_NAME bench OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/kernels
  SOURCES gpu_copy_kernel.cpp)
tamsolen_add_benchmark(gpu_dispatch_bench SOURCES gpu_dispatch_bench.cpp LIBRARIES gpu mtl)
add_dependencies(gpu_dispatch_bench gpu_bench_kernels)
target_compile_definitions(gpu_dispatch_bench PRIVATE BENCH_KERNEL_LIBRARY="$<TARGET_FILE:gpu_bench_kernels>")
