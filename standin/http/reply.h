#pragma once

#include "api_error.h"
#include "framework/json/json.h"

#include <QByteArray>
#include <QList>
#include <chrono>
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
    // Answered only after this long (what the handler did stays done): an
    // answer that arrives after the client gave up waiting.
    std::chrono::milliseconds holdFor{0};

    // The success envelope {"code": 0, "message": "ok", "trace_id", "data"}.
    static Reply data(const OrderedJson &data);
    // The error envelope of a refusal; `data` is null.
    static Reply failure(const ApiError &error);
    // The same with `data`, for a refusal that names a record.
    static Reply failure(const ApiError &error, const OrderedJson &data);
    // Raw bytes (documents, images).
    static Reply bytes(QByteArray body, QByteArray contentType);
};

} // namespace orvat::standin
