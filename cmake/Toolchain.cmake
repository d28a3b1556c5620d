# Compiler settings shared by every target.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "" FORCE)
endif()
# Light debug info keeps objects small and the cache hot; -O1 keeps tests quick.
set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1" CACHE STRING "" FORCE)

# Everything lands next to the executable so the runner finds the app module.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN")

# ccache with the source dir as base, so a fresh clone elsewhere reuses the cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_ccache_launcher ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_MAXSIZE=8G
      ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache_launcher})
endif()

# A unity build compiles a target's sources in batches, one compiler run per
# batch, so the Qt, QCoro, JSON and test headers are read and their templates
# instantiated once per batch instead of once per file: a cold build costs a
# fraction of the CPU time. OFF compiles each file alone (quicker to rebuild
# after touching one file). A file that cannot share a unit is marked
# SKIP_UNITY_BUILD_INCLUSION where its target lists it.
option(SORVANE_UNITY_BUILD "Compile each target's sources in batches" OFF)
set(SORVANE_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")
if(SORVANE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${SORVANE_UNITY_BATCH_SIZE})
  # GCC takes a source included into a unity unit for a header and warns of
  # each type there that holds one from the source's anonymous namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# lld links the large test executables in a fraction of the time GNU ld takes.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" SORVANE_HAVE_LLD)
if(SORVANE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers
                    -fdiagnostics-color=always)

# `make test` (and so CI) builds with warnings as errors, so none creeps back.
option(SORVANE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(SORVANE_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

# `make sanitize` builds everything with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer into its own folder; any report fails the test.
# Test time limits (seconds): a suite, and one end-to-end road.
set(SORVANE_TEST_TIMEOUT 600)
set(SORVANE_E2E_TIMEOUT 300)

# GCC 12's flow analysis at -O2 and above reports the moves of std::variant
# and std::optional members as reads of uninitialised memory; the warning is
# known to be false there, and an optimised build must print none.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  add_compile_options(-Wno-maybe-uninitialized)
endif()

option(SORVANE_SANITIZE "Build with -fsanitize=address,undefined" OFF)
if(SORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(SORVANE_SANITIZE=1)
  # GCC's flow analysis sees the sanitizers' extra branches as uninitialised
  # reads of std::optional members; the warning is known to be false there.
  add_compile_options(-Wno-maybe-uninitialized)
  # The sanitizers make the code several times slower.
  set(SORVANE_TEST_TIMEOUT 1800)
  set(SORVANE_E2E_TIMEOUT 900)
endif()

# `make fuzz` builds the fuzz harnesses (fuzz/) with clang's libFuzzer into its
# own folder: every library they link is instrumented for coverage and built
# with AddressSanitizer and UndefinedBehaviorSanitizer; the harnesses link
# libFuzzer's own main.
option(SORVANE_FUZZ "Build the fuzz harnesses with libFuzzer (clang only)" OFF)
if(SORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SORVANE_FUZZ needs clang (make fuzz uses clang++-16)")
  endif()
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # QCoro's CMake still asks clang for the Coroutines TS flag, which C++20
  # makes redundant.
  add_compile_options(-Wno-deprecated-experimental-coroutine)
endif()
