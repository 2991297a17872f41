# A UHD float frame through the stream transform of a built-in LUT space, against memcpy.
tamsolen_add_benchmark(stream_transform_bench SOURCES stream_transform_bench.cpp LIBRARIES gpu mtl)
add_dependencies(stream_transform_bench metallib)
target_compile_definitions(stream_transform_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
