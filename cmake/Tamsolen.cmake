# Shared helpers for the project's CMake files.

# The bundle that the plug-in, the kernel library and the helper applications are assembled into.
set(TAMSOLEN_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Tamsolen.ofx.bundle)
set(TAMSOLEN_BUNDLE_BINARY_DIR ${TAMSOLEN_BUNDLE_DIR}/Contents/Linux-x86-64)
set(TAMSOLEN_BUNDLE_RESOURCES_DIR ${TAMSOLEN_BUNDLE_DIR}/Contents/Resources)
# Beside it, never installed: the same plug-in registered with every page, for tests.
set(TAMSOLEN_FULL_BUNDLE_DIR ${CMAKE_BINARY_DIR}/TamsolenFull.ofx.bundle)
set(TAMSOLEN_FULL_BUNDLE_RESOURCES_DIR ${TAMSOLEN_FULL_BUNDLE_DIR}/Contents/Resources)

find_package(GTest QUIET)

# tamsolen_add_test_program(<name> SOURCES <files...> LIBRARIES <targets...>)
# One GoogleTest program per folder; every test runs in a process of its own.
function(tamsolen_add_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # Tests find the source tree (fixtures) and the build tree (bundle, kernel library) through these.
  target_compile_definitions(${name} PRIVATE TAMSOLEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             TAMSOLEN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "TAMSOLEN_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
