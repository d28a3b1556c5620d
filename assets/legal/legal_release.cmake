# The shipped legal release as Qt resources. The manifest's document digests
# are the SHA-256 of the HTML files, computed here whenever a document or the
# manifest template changes, so the manifest and its documents can never
# drift apart. The manifest is configured once per build tree, so the client
# and the stand-in service carry the very same bytes.

# Writes <build>/legal_release/prod.json from the template; sets `out_manifest`
# to its path and `out_documents` to the HTML files it names.
function(sorvane_configure_legal_release out_manifest out_documents)
  set(_dir ${CMAKE_SOURCE_DIR}/assets/legal/releases)
  file(GLOB _documents CONFIGURE_DEPENDS ${_dir}/*.html)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_documents})
  foreach(_document ${_documents})
    get_filename_component(_name ${_document} NAME_WE)
    string(MAKE_C_IDENTIFIER ${_name} _id)
    file(SHA256 ${_document} SHA256_${_id})
  endforeach()
  set(_manifest ${CMAKE_BINARY_DIR}/legal_release/prod.json)
  configure_file(${_dir}/prod.json.in ${_manifest} @ONLY)
  set(${out_manifest} ${_manifest} PARENT_SCOPE)
  set(${out_documents} ${_documents} PARENT_SCOPE)
endfunction()

# sorvane_add_legal_release(<target> [PREFIX <resource folder>]): the manifest
# as "prod.json" and each document under its file name, in the resource folder
# (default "/assets/legal/releases", where the client reads its release).
function(sorvane_add_legal_release target)
  cmake_parse_arguments(R "" "PREFIX" "" ${ARGN})
  if(NOT R_PREFIX)
    set(R_PREFIX /assets/legal/releases)
  endif()
  sorvane_configure_legal_release(_manifest _documents)
  set_source_files_properties(${_manifest} PROPERTIES QT_RESOURCE_ALIAS prod.json)
  set(_files ${_manifest})
  foreach(_document ${_documents})
    get_filename_component(_file ${_document} NAME)
    set_source_files_properties(${_document} PROPERTIES QT_RESOURCE_ALIAS ${_file})
    list(APPEND _files ${_document})
  endforeach()
  # Named after the target: a program may link the client's and the stand-in's.
  string(MAKE_C_IDENTIFIER ${target}_legal_release _name)
  qt_add_resources(${target} ${_name} PREFIX ${R_PREFIX} FILES ${_files})
endfunction()
