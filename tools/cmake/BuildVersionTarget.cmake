# serpentine_build_version(TARGET SOURCE_ROOT): works the build's version out at every build of TARGET
# (build_version.cmake beside this file) and gives it to the one source that reads it,
# engine/input/InputRecording.cpp, as SERPENTINE_BUILD_VERSION. The desktop and the browser builds both
# use it, so the same sources give the same version: a recording plays frame-exactly only in a build of
# the version that recorded it.
function(serpentine_build_version target root)
  set(header ${CMAKE_CURRENT_BINARY_DIR}/version/BuildVersion.h)
  add_custom_target(build_version
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -DOUT=${header} -P ${root}/tools/cmake/build_version.cmake
    BYPRODUCTS ${header}
    COMMENT "" VERBATIM)
  add_dependencies(${target} build_version)
  set_source_files_properties(${root}/engine/input/InputRecording.cpp PROPERTIES
    INCLUDE_DIRECTORIES ${CMAKE_CURRENT_BINARY_DIR}/version COMPILE_DEFINITIONS SERPENTINE_HAS_BUILD_VERSION)
endfunction()
