# The film profile pass on a UHD frame, with one and three LUTs, in 32-bit and 16-bit floats, against
# one memcpy of it.
tamsolen_add_benchmark(film_profile_bench SOURCES film_profile_bench.cpp LIBRARIES processing gpu mtl)
add_dependencies(film_profile_bench metallib)
target_compile_definitions(film_profile_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
