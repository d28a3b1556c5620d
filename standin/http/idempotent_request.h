#pragma once

#include "framework/json/json.h"
#include "http/reply.h"
#include "http/router.h"

#include <optional>

namespace orvat::standin {

class World;

// A write sent with an "Idempotency-Key" (required: 1 to 128 of letters,
// digits and "._:-"). The first request with a key is carried out and its
// answer remembered; a retry with the same key and the same method, path and
// body gets that answer again without doing anything; the key with another
// request is refused (409 40905). A refused request remembers nothing.
class IdempotentRequest
{
public:
    IdempotentRequest(World &world, const RouteContext &route);

    // The remembered answer of an earlier request with this key.
    std::optional<Reply> replay() const;
    // Remembers `remembered` (what a retry gets: usually `data`, less any
    // secret handed out once) and answers `data`.
    Reply answer(const OrderedJson &data, const OrderedJson &remembered, qint64 now);
    Reply answer(const OrderedJson &data, qint64 now) { return answer(data, data, now); }

private:
    World &m_world;
    qint64 m_userId = 0;
    QString m_key;
    QString m_requestHash;
};

} // namespace orvat::standin
