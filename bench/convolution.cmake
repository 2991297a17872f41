# The separable Gaussian blur and the fast blur of a UHD float RGBA frame against OpenCV's (on all
# cores) and an all-core memcpy of the frame.
tamsolen_add_benchmark(convolution_bench SOURCES convolution_bench.cpp LIBRARIES processing gpu mtl)
add_dependencies(convolution_bench metallib)
target_compile_definitions(convolution_bench PRIVATE INSTALLED_KERNEL_LIBRARY="$<TARGET_FILE:metallib>")
target_include_directories(convolution_bench SYSTEM PRIVATE ${TAMSOLEN_OPENCV_INCLUDE_DIR})
target_link_libraries(convolution_bench PRIVATE ${TAMSOLEN_OPENCV_imgproc} ${TAMSOLEN_OPENCV_core})
