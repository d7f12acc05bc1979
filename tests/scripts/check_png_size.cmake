# Runs a command that writes a PNG and checks the picture's size.
#   cmake "-DCMD=program;arg;..." -DOUT=file.png -DWIDTH=640 -DHEIGHT=960 -P check_png_size.cmake
file(REMOVE ${OUT})
execute_process(COMMAND ${CMD} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "command failed with ${rc}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/png_header.cmake)
check_png(${OUT} ${OUT})
