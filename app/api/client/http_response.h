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
    QUrl finalUrl; // after same-origin redirects
};

} // namespace orvat
