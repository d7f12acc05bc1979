# The system libraries the platform layer, the engine and the audio engine stand
# on, and how a library finds its sources. Shared by this project and the fuzz
# project, which builds the same library targets with its own flags.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# Sources are globbed per library so that a new class is one new pair of files.
function(zc_sources out dir)
  file(GLOB_RECURSE _s CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${_s} PARENT_SCOPE)
endfunction()

# Unity (jumbo) builds: each target compiles its sources in batches of
# ZC_UNITY_BATCH, one translation unit per batch, which parses the common
# headers and emits their inline code once per batch instead of once per file
# (about half the compile time; a cold build on two cores fits CI that way).
# File-local names (anonymous namespaces, statics) and file-scope `using` share
# a batch, so they must not clash between files of one target: a helper that
# several files need goes into a shared header, the others are named for
# their file (scripts/unity-clashes compiles each target as one unit to find
# them). zc_unity_alone() is for files that must not meet the others'
# headers.
# -DZC_UNITY=OFF compiles file by file.
option(ZC_UNITY "Compile each target's sources in batches (unity build)" ON)
set(ZC_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
if(ZC_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZC_UNITY_BATCH})
  # GCC takes the batched files for headers and warns of every type of theirs
  # that uses an anonymous namespace: true of the batch, not of the code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# Files (relative to the calling CMakeLists' folder) that keep a translation
# unit of their own: their headers' macros or declarations must not reach the
# other files of a batch.
function(zc_unity_alone target)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
