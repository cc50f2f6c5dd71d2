# Warnings and hardening for every target of the project.

# The code uses GCC's and Clang's built-ins; on Windows it builds with
# MinGW-w64 (cross or native, as in Qt's MinGW kit).
if(MSVC)
  message(FATAL_ERROR "NORVANE builds with GCC or Clang; on Windows use MinGW-w64 (Qt's MinGW kit has it)")
endif()

# Warnings on every target of the project (the library, the programs,
# tests, benchmarks and fuzz targets), set once here, and as errors unless
# NORVANE_WERROR is off: a distribution's later compiler may warn of what
# ours does not; third-party headers come in as system headers.
if(NORVANE_WERROR)
  add_compile_options(-Werror)
endif()
add_compile_options(
  -Wall -Wextra
  -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wformat=2
  -Wimplicit-fallthrough -Wnull-dereference)

# Hardening of release builds: checked string and memory functions, stack
# canaries and clash protection, control-flow protection, position-independent
# executables and a read-only relocation table bound at start.
if(WIN32)
  # MinGW's equivalents: its checked functions (level 2 is its highest) and
  # canaries, both from libssp, linked in; an image that loads at a random
  # place anywhere in 64-bit space, with data never executed. The system
  # probes every page of a large stack frame itself, so there is no stack
  # clash to guard against, and the control-flow marks would need a loader
  # flag that the MinGW linker cannot set.
  if(NOT NORVANE_SANITIZE AND NOT NORVANE_BUILD_FUZZ)
    add_compile_options("$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
    add_link_options("$<$<CONFIG:Release>:-fstack-protector-strong>")
  endif()
  add_link_options(LINKER:--dynamicbase,--nxcompat,--high-entropy-va)
else()
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  if(NOT NORVANE_SANITIZE AND NOT NORVANE_BUILD_FUZZ)
    add_compile_options(
      "$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>"
      "$<$<CONFIG:Release>:-fstack-protector-strong;-fstack-clash-protection;-fcf-protection>")
    add_link_options("$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
  endif()
endif()

# The sanitizer build also checks the standard library's preconditions.
if(NORVANE_SANITIZE)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# Names in the debug information and in __FILE__ relative to the build
# folder, as the compiler cache gives them to the compiler when it compiles
# (it makes the paths under its base folder relative): the sources as
# ../../src/..., the build's own files as src/.... The build folder itself is
# named by its depth alone, each step up from it to the sources a "build"
# (build/release and build/cli-only are ./build/build), so that the relative
# names resolve from the source folder and an object is the same in every
# build folder at that depth, as the cache, which leaves the folder out of
# its key, takes it to be. A build through the cache and one without it then
# write the same bytes, from any clone. The compiler takes the last map that
# matches, and the build folder may lie in the source folder: the build
# folder's maps come last. ccache leaves these maps out of its key: whoever
# changes them builds once with CCACHE_RECACHE=1, or the cache hands back
# objects with the old names.
if(NORVANE_RELATIVE_PATHS)
  file(RELATIVE_PATH to_source ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  string(REGEX REPLACE "/$" "" to_source "${to_source}")
  if(to_source STREQUAL "")
    set(to_source .)
  endif()
  string(REPLACE ".." "build" build_name "${to_source}")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=${to_source}/
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=./${build_name}
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()
