# The defringe (chromatic-aberration reduction) of a UHD frame, in place as the chain runs it, on a
# smooth picture and on noise, in 32-bit and 16-bit floats, against one memcpy of the 32-bit frame.
tamsolen_add_benchmark(ca_reduction_bench SOURCES ca_reduction_bench.cpp LIBRARIES processing gpu mtl)
add_dependencies(ca_reduction_bench metallib)
target_compile_definitions(ca_reduction_bench PRIVATE KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
