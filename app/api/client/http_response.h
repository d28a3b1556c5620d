#pragma once

#include "http_headers.h"
#include "http_request.h"

#include <QUrl>
#include <nlohmann/json.hpp>

namespace orvat {

// A reply as the interceptors see it.
struct HttpResponse
{
    HttpRequest request; // the request this answers
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;
    // The body parsed as JSON; a body that is not JSON is kept as its text,
    // an empty body is null.
    nlohmann::json data;
    // Whether the request's `dataReader` read this reply's `data` (every
    // occurrence, or null when absent) while its successful envelope was
    // checked, so the bytes need no second pass.
    bool dataRead = false;
    QUrl finalUrl; // after same-origin redirects
};

} // namespace orvat
