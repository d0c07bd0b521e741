# Writes the build's version into OUT as SERPENTINE_BUILD_VERSION, only when it changed, so a build
# compiles the one source that reads it again only when the version moved. Run at every build, by the
# desktop and the browser builds alike: cmake -DSOURCE_DIR=... -DOUT=... -P build_version.cmake
#
# The version is the commit (git describe); a tree with changes adds "-dirty-" and the start of a hash
# of those changes, so two builds made from the same sources (the window and the page) name the same
# version and a recording made in one replays in the other, while builds of different changes differ.
execute_process(COMMAND git describe --always --dirty --abbrev=12
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT version)
  set(version dev)
elseif(version MATCHES "-dirty$")
  execute_process(COMMAND git diff HEAD --no-ext-diff --binary
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE changes ERROR_QUIET)
  string(SHA256 digest "${changes}")
  string(SUBSTRING "${digest}" 0 8 digest)
  set(version "${version}-${digest}")
endif()
set(text "#define SERPENTINE_BUILD_VERSION \"${version}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
