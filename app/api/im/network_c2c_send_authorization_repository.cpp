/*
 * Asks the service whether the user may write to a one-to-one peer. canSendTo trims the id,
 * answers false itself where no peer is named, and otherwise sends one request whose answer
 * decodeCanSend reduces to a bool.
 */
#include "network_c2c_send_authorization_repository.h"

#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"

#include <QUrl>
#include <algorithm>

namespace orvat {

namespace {
// Percent-encoding leaves dots as they are, so an id of ".." would act as a step up in the path
// instead of a name.
bool onlyDots(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char('.'); });
}

// Whatever is not a clear yes means no: a missing member, 2 or "true" gives false.
bool decodeCanSend(const nlohmann::json &data)
{
    const auto &object = ApiDecoders::object(data);
    const auto it = object.find("can_send");
    if (it == object.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number_integer() && it->get<qint64>() == 1)
        return true;
    return jsonValueText(*it) == QLatin1String("1");
}
} // namespace

NetworkC2cSendAuthorizationRepository::NetworkC2cSendAuthorizationRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QString NetworkC2cSendAuthorizationRepository::pathFor(const QString &trimmedUserId)
{
    // Every reserved character is encoded, so "/", "?", "#" and "%" stay inside
    // the segment and cannot move the authenticated request elsewhere.
    return QStringLiteral("/me/c2c_send_authorizations/") +
           QString::fromLatin1(QUrl::toPercentEncoding(trimmedUserId));
}

QCoro::Task<bool> NetworkC2cSendAuthorizationRepository::canSendTo(QString userId)
{
    const QString id = userId.trimmed();
    if (id.isEmpty() || onlyDots(id))
        co_return false;
    const std::shared_ptr<NetworkClient> client = m_client;
    co_return co_await client->get(pathFor(id), decodeCanSend);
}

} // namespace orvat
