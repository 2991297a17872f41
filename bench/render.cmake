# The project's test picture, for the demo and for anyone who wants a frame to render.
add_executable(tamsolen-test-picture test_picture.cpp)
target_include_directories(tamsolen-test-picture SYSTEM PRIVATE ${TAMSOLEN_OPENCV_INCLUDE_DIR})
target_link_libraries(tamsolen-test-picture PRIVATE ${TAMSOLEN_OPENCV_imgcodecs} ${TAMSOLEN_OPENCV_imgproc}
  ${TAMSOLEN_OPENCV_core})

# A whole UHD render through our host and the plug-in bundle, against memcpy; peak memory of renders.
tamsolen_add_benchmark(render_bench SOURCES render_bench.cpp LIBRARIES host)
add_dependencies(render_bench tamsolen_plugin metallib)
target_compile_definitions(render_bench PRIVATE PLUGIN_BUNDLE="${TAMSOLEN_BUNDLE_DIR}")
