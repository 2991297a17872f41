# The camera profile pass on a UHD frame, in 32-bit and 16-bit floats, against one memcpy of it.
tamsolen_add_benchmark(camera_profile_bench SOURCES camera_profile_bench.cpp LIBRARIES processing gpu mtl)
add_dependencies(camera_profile_bench metallib)
target_compile_definitions(camera_profile_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
