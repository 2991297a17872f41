# A UHD frame from host memory into a texture, through the pass-through and back, against memcpy.
tamsolen_add_benchmark(transfer_bench SOURCES transfer_bench.cpp LIBRARIES gpu mtl)
add_dependencies(transfer_bench metallib)
target_compile_definitions(transfer_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
