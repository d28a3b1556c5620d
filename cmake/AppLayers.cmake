# The layers of the application module (app/) and of its tests (tests/app/).
#
# A layer is a static library, sorvane_app_<layer>, that links only the layer
# below it (and so, transitively, all lower ones). app/CMakeLists.txt names the
# layers bottom first, each with the top-level folders of app/ it holds, then
# builds them:
#
#   sorvane_app_layer(models models)
#   ...
#   sorvane_app_add_layers()
#
# A layer gets its library once one of its folders has a CMakeLists.txt, so a
# folder of a named layer joins by getting one; a new top-level folder joins a
# layer by being named in its line. Area folders add their files with
# sorvane_app_sources(); the layer follows from the folder. Before any layer
# compiles, check_app_layers.pl refuses an include that runs upward, an
# include loop between folders and a folder of more than 40 sources.
#
# Tests: one executable per layer, app_<layer>_tests, linking that layer.
# A folder of tests/app/ adds its tests with sorvane_app_tests() and helpers
# that tests of higher layers use too with sorvane_app_test_helpers();
# tests/app/CMakeLists.txt ends with sorvane_app_finish_tests().

set(SORVANE_APP_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_app_layers.pl)

# sorvane_app_layer(<layer> <folder>...): names the next layer up.
function(sorvane_app_layer layer)
  set_property(GLOBAL APPEND PROPERTY SORVANE_APP_LAYERS ${layer})
  set_property(GLOBAL PROPERTY SORVANE_APP_LAYER_FOLDERS_${layer} ${ARGN})
  foreach(_folder ${ARGN})
    set_property(GLOBAL PROPERTY SORVANE_APP_FOLDER_LAYER_${_folder} ${layer})
  endforeach()
endfunction()

# Creates the check, then each present layer's library bottom up, adding its
# folders; then makes sure every source went to the library of its layer.
function(sorvane_app_add_layers)
  get_property(_layers GLOBAL PROPERTY SORVANE_APP_LAYERS)
  set(_table)
  foreach(_layer ${_layers})
    get_property(_folders GLOBAL PROPERTY SORVANE_APP_LAYER_FOLDERS_${_layer})
    list(JOIN _folders "," _joined)
    list(APPEND _table "${_layer}=${_joined}")
  endforeach()
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/app_layers.stamp)
  add_custom_command(OUTPUT ${_stamp}
      COMMAND perl ${SORVANE_APP_CHECK} --app ${CMAKE_CURRENT_SOURCE_DIR} --stamp ${_stamp}
              --layers ${_table}
      DEPENDS ${_files} ${SORVANE_APP_CHECK} ${CMAKE_SOURCE_DIR}/cmake/FolderSizes.pm
      COMMENT "Checking the layers of app/"
      VERBATIM)
  add_custom_target(sorvane_app_layer_check DEPENDS ${_stamp})

  set(_below)
  foreach(_layer ${_layers})
    get_property(_folders GLOBAL PROPERTY SORVANE_APP_LAYER_FOLDERS_${_layer})
    set(_present)
    foreach(_folder ${_folders})
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_folder}/CMakeLists.txt)
        list(APPEND _present ${_folder})
      endif()
    endforeach()
    if(NOT _present)
      continue()
    endif()
    set(_target sorvane_app_${_layer})
    add_library(${_target} STATIC)
    if(_below)
      target_link_libraries(${_target} PUBLIC ${_below})
    else()
      # The floor: what every layer stands on.
      target_include_directories(${_target} PUBLIC ${CMAKE_SOURCE_DIR})
      target_link_libraries(${_target} PUBLIC sorvane_framework sorvane_engine Qt6::Widgets)
    endif()
    target_precompile_headers(${_target} PRIVATE ${SORVANE_WIDGETS_PCH})
    add_dependencies(${_target} sorvane_app_layer_check)
    set_property(GLOBAL APPEND PROPERTY SORVANE_APP_TARGETS ${_target})
    foreach(_folder ${_present})
      add_subdirectory(${_folder})
    endforeach()
    set(_below ${_target})
  endforeach()

  get_property(_targets GLOBAL PROPERTY SORVANE_APP_TARGETS)
  foreach(_target ${_targets})
    string(REPLACE "sorvane_app_" "" _layer ${_target})
    get_target_property(_sources ${_target} SOURCES)
    set(_own FALSE)
    foreach(_source ${_sources})
      if(NOT _source MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/([^/]+)/")
        continue()
      endif()
      get_property(_of GLOBAL PROPERTY SORVANE_APP_FOLDER_LAYER_${CMAKE_MATCH_1})
      if(NOT _of STREQUAL _layer)
        message(FATAL_ERROR "${_source} belongs to layer ${_of} but was added to ${_target};"
                            " add it with sorvane_app_sources()")
      endif()
      set(_own TRUE)
    endforeach()
    if(NOT _own)
      # Folders with headers only still make a library.
      set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${_target}_empty.cpp)
      file(WRITE ${_empty} "// ${_target} has headers only so far.\n")
      target_sources(${_target} PRIVATE ${_empty})
    endif()
  endforeach()
endfunction()

# The layer of the folder being configured, under `root` (app/ or tests/app/).
function(sorvane_app_layer_of_current_dir out root)
  file(RELATIVE_PATH _rel ${root} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" _top "${_rel}")
  get_property(_layer GLOBAL PROPERTY SORVANE_APP_FOLDER_LAYER_${_top})
  if(NOT _layer)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: app/${_top} belongs to no layer;"
                        " name it in app/CMakeLists.txt")
  endif()
  set(${out} ${_layer} PARENT_SCOPE)
endfunction()

# sorvane_app_sources(<file>...): adds files of this folder to its layer.
function(sorvane_app_sources)
  sorvane_app_target(_target)
  target_sources(${_target} PRIVATE ${ARGN})
endfunction()

# sorvane_app_target(<var>): the library of this folder's layer (for link
# options), in app/ or in tests/app/.
function(sorvane_app_target out)
  set(_root ${CMAKE_SOURCE_DIR}/app)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/tests/app(/|$)")
    set(_root ${CMAKE_SOURCE_DIR}/tests/app)
  endif()
  sorvane_app_layer_of_current_dir(_layer ${_root})
  set(${out} sorvane_app_${_layer} PARENT_SCOPE)
endfunction()

# sorvane_app_tests([LAYER <layer>] <file>...): tests of this folder, into the
# test executable of its layer (or of LAYER, for tests that need a higher one).
function(sorvane_app_tests)
  cmake_parse_arguments(T "" "LAYER" "" ${ARGN})
  if(NOT T_LAYER)
    sorvane_app_layer_of_current_dir(T_LAYER ${CMAKE_SOURCE_DIR}/tests/app)
  endif()
  set(_exe app_${T_LAYER}_tests)
  if(TARGET ${_exe})
    target_sources(${_exe} PRIVATE ${T_UNPARSED_ARGUMENTS})
  else()
    sorvane_test(${_exe} SOURCES ${T_UNPARSED_ARGUMENTS}
                 LIBS sorvane_app_${T_LAYER} sorvane_test_support)
    set_property(GLOBAL APPEND PROPERTY SORVANE_APP_TEST_TARGETS ${_exe})
    set_property(GLOBAL PROPERTY SORVANE_APP_TEST_LAYER_${_exe} ${T_LAYER})
  endif()
endfunction()

# sorvane_app_test_helpers(<file>...): helpers of this folder's tests that the
# tests of higher layers use too.
function(sorvane_app_test_helpers)
  sorvane_app_layer_of_current_dir(_layer ${CMAKE_SOURCE_DIR}/tests/app)
  set(_lib app_${_layer}_test_helpers)
  if(TARGET ${_lib})
    target_sources(${_lib} PRIVATE ${ARGN})
  else()
    add_library(${_lib} STATIC ${ARGN})
    target_link_libraries(${_lib} PUBLIC sorvane_app_${_layer} sorvane_test_support)
  endif()
endfunction()

# Links each test executable with the helpers of its layer and those below,
# and each layer's helpers with the helpers below them.
function(sorvane_app_finish_tests)
  get_property(_layers GLOBAL PROPERTY SORVANE_APP_LAYERS)
  set(_below)
  foreach(_layer ${_layers})
    if(TARGET app_${_layer}_test_helpers)
      if(_below)
        target_link_libraries(app_${_layer}_test_helpers PUBLIC ${_below})
      endif()
      list(APPEND _below app_${_layer}_test_helpers)
    endif()
  endforeach()
  get_property(_exes GLOBAL PROPERTY SORVANE_APP_TEST_TARGETS)
  foreach(_exe ${_exes})
    get_property(_own GLOBAL PROPERTY SORVANE_APP_TEST_LAYER_${_exe})
    foreach(_layer ${_layers})
      if(TARGET app_${_layer}_test_helpers)
        target_link_libraries(${_exe} PRIVATE app_${_layer}_test_helpers)
      endif()
      if(_layer STREQUAL _own)
        break()
      endif()
    endforeach()
  endforeach()
endfunction()
