# The shipped configuration (film print, film breath, gate weave) at its defaults on a UHD float
# frame through our host, and its passes alone (some in both float widths) with the host's rows into
# and out of a texture, each against one memcpy of the frame; with the render's peak memory beyond
# the host's own images.
tamsolen_add_benchmark(print_bench SOURCES print_bench.cpp LIBRARIES host processing gpu mtl)
add_dependencies(print_bench tamsolen_plugin metallib)
target_compile_definitions(print_bench PRIVATE PLUGIN_BUNDLE="${TAMSOLEN_BUNDLE_DIR}"
  KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
