# tamsolen-render over 24 UHD frames at the shipped defaults, writing PFM and half EXR, against the
# render actions of the same frames: the command's frame rate over the plug-in's.
tamsolen_add_benchmark(render_command_bench SOURCES render_command_bench.cpp LIBRARIES host_image_io host)
add_dependencies(render_command_bench tamsolen_plugin metallib tamsolen-render)
target_compile_definitions(render_command_bench PRIVATE PLUGIN_BUNDLE="${TAMSOLEN_BUNDLE_DIR}"
  RENDER_COMMAND="$<TARGET_FILE:tamsolen-render>")
