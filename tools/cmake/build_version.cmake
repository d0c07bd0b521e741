# Writes the build's version (the commit, marked -dirty when the tree has changes) into OUT as
# SERPENTINE_BUILD_VERSION, only when it changed, so a build compiles the one source that reads it again
# only when the version moved. Run at every build: cmake -DSOURCE_DIR=... -DOUT=... -P build_version.cmake
execute_process(COMMAND git describe --always --dirty --abbrev=12
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT version)
  set(version dev)
endif()
set(text "#define SERPENTINE_BUILD_VERSION \"${version}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
