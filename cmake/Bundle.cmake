# The application bundle in the build tree: ${CMAKE_BINARY_DIR}/bundle.
# Shader sources are copied there on every build when they change.
set(ZC_BUNDLE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bundle)
# The content packages' archives, as the asset storage serves them (written by bundlegen).
set(ZC_ASSET_STORAGE_DIR ${CMAKE_BINARY_DIR}/asset-storage)

file(GLOB ZC_BUNDLE_SHADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/shaders/*)
set(_zc_bundle_outputs)
foreach(_src ${ZC_BUNDLE_SHADERS})
  get_filename_component(_name ${_src} NAME)
  set(_dst ${ZC_BUNDLE_OUTPUT_DIR}/${_name})
  add_custom_command(
    OUTPUT ${_dst}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZC_BUNDLE_OUTPUT_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_src} ${_dst}
    DEPENDS ${_src}
    COMMENT "Bundling ${_name}"
    VERBATIM)
  list(APPEND _zc_bundle_outputs ${_dst})
endforeach()
add_custom_target(bundle_shaders ALL DEPENDS ${_zc_bundle_outputs})
