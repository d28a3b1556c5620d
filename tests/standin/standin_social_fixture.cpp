/*
 * Lets a test act as an account given only its phone number: a call signs the account in if
 * needed, adds the headers asked for and sends the request. Tokens are cached by phone and aged by
 * the same clock that advance() moves, so a long step in time leads to a new sign-in.
 */
#include "standin_social_fixture.h"

#include <QUrl>
#include <QUuid>

namespace orvat::test {

QString StandinSocial::token(const QString &phone)
{
    // Access tokens live 30 minutes.
    constexpr qint64 fresh = 20LL * 60 * 1000;
    const auto it = m_tokens.constFind(phone);
    // Renewing at 20 minutes leaves 10 to spare: a token 19 minutes old is reused, one exactly 20
    // minutes old is replaced.
    if (it != m_tokens.constEnd() && clock->epochMillis() - it->signedInAt < fresh)
        return it->accessToken;
    const Token token{signIn(phone).accessToken, clock->epochMillis()};
    m_tokens.insert(phone, token);
    return token.accessToken;
}

void StandinSocial::advance(std::chrono::milliseconds span)
{
    clock->setWallMicros(clock->epochMicros() +
                         std::chrono::duration_cast<std::chrono::microseconds>(span).count());
}

qint64 StandinSocial::idOf(const QString &phone)
{
    // The phone must belong to an account in the world, since the result is dereferenced at once.
    return world().users.byPhone(phone)->id;
}

QString StandinSocial::imIdOf(const QString &phone)
{
    return world().users.byPhone(phone)->imUserId;
}

qint64 StandinSocial::groupId(const QString &providerGroupId)
{
    return world().social.groups.byProviderGroupId(providerGroupId)->id;
}

HttpResult StandinSocial::call(const QString &phone, const Call &call)
{
    StandinHttp::Headers headers = call.headers;
    // An empty phone sends the call without signing in.
    if (!phone.isEmpty())
        headers.append({"Authorization", "Bearer " + token(phone).toLatin1()});
    QByteArray body;
    if (call.body) {
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        body = QByteArray::fromStdString(call.body->dump());
    }
    if (call.idempotencyKey)
        headers.append({"Idempotency-Key", call.idempotencyKey->toLatin1()});
    // HTTP writes an entity tag in quotes, so the number 7 goes out as "7", quotes included.
    if (call.ifMatch)
        headers.append({"If-Match", '"' + QByteArray::number(*call.ifMatch) + '"'});
    return http->send(call.method, call.path, body, headers);
}

HttpResult StandinSocial::get(const QString &phone, const QString &path)
{
    return call(phone, {"GET", path, {}, {}, {}, {}});
}

QString StandinSocial::newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString StandinSocial::encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace orvat::test
