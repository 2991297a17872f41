# tamsolen_add_ofx_bundle(<target> BUNDLE_DIR <dir>/<Name>.ofx.bundle SOURCES <files...> [LIBRARIES <targets...>])
#
# Builds an OFX plug-in written against openfx/support into <dir>/<Name>.ofx.bundle/Contents/Linux-x86-64/<Name>.ofx.
# The binary exports only OfxGetNumberOfPlugins and OfxGetPlugin.
function(tamsolen_add_ofx_bundle target)
  cmake_parse_arguments(ARG "" "BUNDLE_DIR" "SOURCES;LIBRARIES" ${ARGN})
  set(exports_map ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ofx_exports.map)
  if(NOT ARG_BUNDLE_DIR MATCHES "\\.ofx\\.bundle$")
    message(FATAL_ERROR "tamsolen_add_ofx_bundle: BUNDLE_DIR must end in .ofx.bundle")
  endif()
  get_filename_component(bundle_name ${ARG_BUNDLE_DIR} NAME)
  string(REGEX REPLACE "\\.ofx\\.bundle$" "" binary_name ${bundle_name})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE openfx ${ARG_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".ofx"
    OUTPUT_NAME ${binary_name}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_BUNDLE_DIR}/Contents/Linux-x86-64
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports_map})
  # The entry points live in the static support library: ask for them so that they are linked in.
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${exports_map}"
    "LINKER:--undefined=OfxGetNumberOfPlugins"
    "LINKER:--undefined=OfxGetPlugin")
  file(MAKE_DIRECTORY ${ARG_BUNDLE_DIR}/Contents/Resources)
endfunction()
