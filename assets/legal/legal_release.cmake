# The shipped legal release as Qt resources under ":/assets/legal/releases/".
# The manifest's document digests are the SHA-256 of the HTML files, computed
# here whenever a document or the manifest template changes, so the manifest
# and its documents can never drift apart.
function(sorvane_add_legal_release target)
  set(_dir ${CMAKE_SOURCE_DIR}/assets/legal/releases)
  file(GLOB _documents CONFIGURE_DEPENDS ${_dir}/*.html)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_documents})
  foreach(_document ${_documents})
    get_filename_component(_name ${_document} NAME_WE)
    string(MAKE_C_IDENTIFIER ${_name} _id)
    file(SHA256 ${_document} SHA256_${_id})
  endforeach()
  set(_manifest ${CMAKE_CURRENT_BINARY_DIR}/legal_release/prod.json)
  configure_file(${_dir}/prod.json.in ${_manifest} @ONLY)

  set(_files ${_manifest})
  set_source_files_properties(${_manifest} PROPERTIES
      QT_RESOURCE_ALIAS assets/legal/releases/prod.json)
  foreach(_document ${_documents})
    get_filename_component(_file ${_document} NAME)
    set_source_files_properties(${_document} PROPERTIES
        QT_RESOURCE_ALIAS assets/legal/releases/${_file})
    list(APPEND _files ${_document})
  endforeach()
  qt_add_resources(${target} sorvane_legal_release PREFIX "/" FILES ${_files})
endfunction()
