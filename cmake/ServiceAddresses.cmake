# The service a build talks to is fixed when it is configured: the REST API
# base and the IM service's WebSocket. A client given one without the other
# signs in but sits in the failed IM state from start-up, so such a
# configuration stops here.

# The API base of a build made for no service in particular (tests, benchmarks).
set(SORVANE_PLACEHOLDER_API_BASE_URL "https://api.sorvane.example/api/v1")

# Stops the configure step unless `api_base` and `im_url` are both given (the
# API base other than the placeholder) or both left out, each with its scheme.
function(sorvane_check_service_addresses api_base im_url)
  string(STRIP "${api_base}" _api)
  string(STRIP "${im_url}" _im)
  set(_example
      "  -DSORVANE_API_BASE_URL=https://<api host>/api/v1\n"
      "  -DSORVANE_IM_SERVICE_URL=wss://<IM host>[:port]")
  if(_api STREQUAL "")
    message(FATAL_ERROR "SORVANE_API_BASE_URL is empty. Give the REST API base, e.g.\n"
                        ${_example})
  endif()
  set(_has_api TRUE)
  if(_api STREQUAL SORVANE_PLACEHOLDER_API_BASE_URL)
    set(_has_api FALSE)
  endif()
  if(_has_api AND _im STREQUAL "")
    message(FATAL_ERROR
            "SORVANE_API_BASE_URL is set (${_api}) but SORVANE_IM_SERVICE_URL is not: "
            "the client would sign in and never reach chat. Give both, e.g.\n" ${_example})
  endif()
  if(NOT _has_api AND NOT _im STREQUAL "")
    message(FATAL_ERROR
            "SORVANE_IM_SERVICE_URL is set (${_im}) but SORVANE_API_BASE_URL is not: "
            "the IM login material comes from the REST API. Give both, e.g.\n" ${_example})
  endif()
  if(NOT _api MATCHES "^https?://[^/:]+")
    message(FATAL_ERROR "SORVANE_API_BASE_URL must be an http:// or https:// address, "
                        "not \"${_api}\", e.g.\n" ${_example})
  endif()
  if(NOT _im STREQUAL "" AND NOT _im MATCHES "^wss?://[^/:]+")
    message(FATAL_ERROR "SORVANE_IM_SERVICE_URL must be a ws:// or wss:// address, "
                        "not \"${_im}\", e.g.\n" ${_example})
  endif()
endfunction()
