# Checks that the game does not load at start the libraries it opens on first
# use: each brings a tree of others, whose loading the launch waits for.
#   cmake -DEXE=path/to/cookie -P check_launch_libraries.cmake
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${EXE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed with ${rc}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(lazy libpangocairo libpango- libcairo libglib libgobject libcrypto libsndfile libcurl libSDL2)
  foreach(library ${needed})
    if(library MATCHES "\\[${lazy}")
      string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" name "${library}")
      message(FATAL_ERROR "${EXE} loads ${name} at start; it is opened on first use")
    endif()
  endforeach()
endforeach()
list(LENGTH needed count)
message(STATUS "${count} libraries needed at start")
