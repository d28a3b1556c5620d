#pragma once

#include "api_error.h"
#include "framework/json/json.h"

#include <QByteArray>
#include <QList>
#include <utility>

namespace orvat::standin {

// What the server answers to one request.
struct Reply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The connection closes without this answer (what the handler did stays
    // done): a reply the network lost, for tests of uncertain outcomes.
    bool dropConnection = false;

    // The success envelope {"code": 0, "message": "ok", "trace_id", "data"}.
    static Reply data(const OrderedJson &data);
    // The error envelope of a refusal; `data` is null.
    static Reply failure(const ApiError &error);
    // Raw bytes (documents, images).
    static Reply bytes(QByteArray body, QByteArray contentType);
};

} // namespace orvat::standin
