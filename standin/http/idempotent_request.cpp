/*
 * Lets a client repeat a write without its taking effect twice. The constructor checks the key and
 * hashes the request; the handler then asks replay() and carries out the write only if that
 * returns nothing, ending with answer(). Entries are kept per account and key, so two accounts may
 * use the same key.
 */
#include "idempotent_request.h"

#include "framework/crypto/sha256.h"
#include "social/social_errors.h"
#include "world/world.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
QString keyOf(const Request &request)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._:-]{1,128}$"));
    const auto header = request.header("idempotency-key");
    // A missing header becomes an empty string, which the pattern refuses as it needs at least one
    // character.
    const QString key = header ? QString::fromLatin1(header->trimmed()) : QString();
    if (!pattern.match(key).hasMatch())
        throw ApiError::invalidParameter(QStringLiteral("请求头 Idempotency-Key 缺失或无效"));
    return key;
}

// The same request hashes the same whatever the order of its body's keys.
QString hashOf(const Request &request)
{
    QByteArray text = request.method + ' ' + request.segments.join(QLatin1Char('/')).toUtf8();
    // A body that does not parse is hashed byte for byte.
    if (const auto body = tryParseJson(request.body))
        text += '\n' + toJsonBytes(*body);
    else
        text += '\n' + request.body;
    return Sha256::hex(text);
}
} // namespace

IdempotentRequest::IdempotentRequest(World &world, const RouteContext &route)
    : m_world(world)
    , m_userId(route.auth().userId)
    , m_key(keyOf(route.request))
    , m_requestHash(hashOf(route.request))
{}

std::optional<Reply> IdempotentRequest::replay() const
{
    const auto entry = m_world.social.idempotentWrites.find(m_userId, m_key);
    if (!entry)
        return std::nullopt;
    // Same key but another request: replaying would report a write that was not made.
    if (entry->requestHash != m_requestHash)
        throw idempotencyKeyReused();
    return Reply::data(parseOrderedJson(entry->response));
}

Reply IdempotentRequest::answer(const OrderedJson &data, const OrderedJson &remembered, qint64 now)
{
    // Stored as the last step, so a handler that throws earlier leaves no entry and a retry is
    // carried out afresh.
    m_world.social.idempotentWrites.remember(m_userId, m_key, m_requestHash,
                                             toJsonBytes(remembered), now);
    return Reply::data(data);
}

} // namespace orvat::standin
