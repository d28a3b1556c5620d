# Helpers for the project's targets.

# Qt headers that nearly every translation unit includes; precompiling them
# saves most of the compile time of the small files.
set(SORVANE_QT_PCH
    <QtCore/QObject> <QtCore/QString> <QtCore/QVariant> <QtCore/QList>
    <QtCore/QHash> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QDateTime>
    <memory> <functional> <optional> <vector> <string>)
set(SORVANE_WIDGETS_PCH ${SORVANE_QT_PCH} <QtWidgets/QWidget> <QtGui/QPainter>)

# sorvane_test(<name> SOURCES ... LIBS ...): one GoogleTest executable run by CTest
# inside an offscreen QApplication with private XDG dirs (tests/support/test_main.cpp).
function(sorvane_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE sorvane_test_main ${T_LIBS})
  target_precompile_headers(${name} PRIVATE ${SORVANE_WIDGETS_PCH} <gtest/gtest.h>)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SORVANE_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output"
      TIMEOUT ${SORVANE_TEST_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Adds each listed subfolder that has a CMakeLists.txt, so a folder joins the
# build by getting one, without edits to the parent.
macro(sorvane_add_subdirs)
  foreach(_dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endmacro()

# sorvane_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark executable.
function(sorvane_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()

# sorvane_check_folder_sizes(<target> <root>...): before <target> builds,
# cmake/check_folder_sizes.pl refuses a folder under a root with more than 40
# sources, the size app/ keeps (app/ is checked with its layers).
function(sorvane_check_folder_sizes target)
  set(_files)
  foreach(_root ${ARGN})
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${_root}/*.h ${_root}/*.cpp)
    list(APPEND _files ${_found})
  endforeach()
  set(_check ${CMAKE_SOURCE_DIR}/cmake/check_folder_sizes.pl)
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_folder_sizes.stamp)
  add_custom_command(OUTPUT ${_stamp}
      COMMAND perl ${_check} --stamp ${_stamp} ${ARGN}
      DEPENDS ${_files} ${_check} ${CMAKE_SOURCE_DIR}/cmake/FolderSizes.pm
      COMMENT "Checking the folder sizes of ${target}"
      VERBATIM)
  add_custom_target(${target}_folder_sizes DEPENDS ${_stamp})
  add_dependencies(${target} ${target}_folder_sizes)
endfunction()

# The layers of the application module and of its tests.
include(${CMAKE_CURRENT_LIST_DIR}/AppLayers.cmake)

# sorvane_unity_groups(): puts the sources of every unity-built target into
# batches that share no file-scope name (cmake/unity_groups.pl), so files with
# helpers of the same name never meet in one unit. Called once, after every
# target exists; a source marked SKIP_UNITY_BUILD_INCLUSION compiles alone.
# The batches are worked out when the build is configured (`make build` and
# `make test` always configure).
function(sorvane_unity_groups)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set(_dirs ${CMAKE_SOURCE_DIR})
  set(_targets)
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    get_property(_own DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND _dirs ${_sub})
    list(APPEND _targets ${_own})
  endwhile()
  set(_script ${CMAKE_SOURCE_DIR}/cmake/unity_groups.pl)
  foreach(_target ${_targets})
    get_target_property(_unity ${_target} UNITY_BUILD)
    get_target_property(_type ${_target} TYPE)
    if(NOT _unity OR _type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(_sources ${_target} SOURCES)
    get_target_property(_source_dir ${_target} SOURCE_DIR)
    set(_list)
    foreach(_source ${_sources})
      if(_source MATCHES "\\$<" OR NOT _source MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_source_dir})
      get_source_file_property(_skip ${_source} TARGET_DIRECTORY ${_target} SKIP_UNITY_BUILD_INCLUSION)
      if(_skip OR NOT EXISTS ${_path})
        continue()
      endif()
      string(APPEND _list "${_path}\n")
    endforeach()
    if(NOT _list)
      continue()
    endif()
    set(_in ${CMAKE_BINARY_DIR}/unity_groups/${_target}.sources)
    set(_out ${CMAKE_BINARY_DIR}/unity_groups/${_target}.batches)
    file(WRITE ${_in} "${_list}")
    execute_process(COMMAND perl ${_script} ${CMAKE_UNITY_BUILD_BATCH_SIZE} ${_in} ${_out}
                    RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      message(FATAL_ERROR "cmake/unity_groups.pl failed for ${_target}")
    endif()
    file(STRINGS ${_out} _lines)
    foreach(_line ${_lines})
      string(REGEX MATCH "^([0-9]+|alone) (.*)$" _ ${_line})
      if(CMAKE_MATCH_1 STREQUAL "alone")
        set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${_target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      else()
        set_source_files_properties(${CMAKE_MATCH_2} TARGET_DIRECTORY ${_target}
                                    PROPERTIES UNITY_GROUP batch${CMAKE_MATCH_1})
      endif()
    endforeach()
    set_target_properties(${_target} PROPERTIES UNITY_BUILD_MODE GROUP)
  endforeach()
endfunction()
