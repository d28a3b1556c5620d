/*
 * Signs a phone number in with two blocking HTTP posts: the first asks for an SMS code, the second
 * trades the code for a session whose tokens fill the snapshot. The second goes out only when the
 * first was answered with data, and a refusal at either step ends in nullopt.
 */
#include "standin_sign_in.h"

#include "bench_figures.h"
#include "framework/json/json.h"
#include "standin_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>
#include <cstdio>

namespace orvat::bench {
namespace {

std::optional<Json> postJson(QNetworkAccessManager &network, const QString &url, const Json &body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *reply = network.post(request, QByteArray::fromStdString(body.dump()));
    const bool finished = runUntil([reply] { return reply->isFinished(); });
    const QByteArray bytes = finished ? reply->readAll() : QByteArray();
    // With no HTTP answer the attribute is invalid and toInt() gives 0, which fails the test
    // below. If the wait ends after a 200 header but before the body, `bytes` is empty and the
    // parse rejects it.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    if (status != 200) {
        std::fprintf(stderr, "%s answered %d: %s\n", qPrintable(url), status, bytes.constData());
        return std::nullopt;
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, which
    // is_object() refuses.
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("data"))
        return std::nullopt;
    return parsed["data"];
}

} // namespace

std::optional<AuthTokenSnapshot> signIn(const standin::StandinServer &server, const QString &phone)
{
    QNetworkAccessManager network;
    const std::string number = phone.toStdString();
    // Only the presence of `data` counts here; its content is not used.
    if (!postJson(network, server.apiBaseUrl() + QStringLiteral("/auth/sms-codes"),
                  {{"phone_country_code", "+86"}, {"phone", number}, {"scene", "sign_in"}}))
        return std::nullopt;
    const auto session = postJson(
        network, server.apiBaseUrl() + QStringLiteral("/auth/sessions"),
        {{"auth_request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
         {"login_type", "sms"},
         {"phone_country_code", "+86"},
         {"phone", number},
         {"sms_code", "123456"}});
    if (!session || !session->contains("access_token"))
        return std::nullopt;
    const auto text = [&](const Json &value) {
        return QString::fromStdString(value.get<std::string>());
    };
    return AuthTokenSnapshot{text((*session)["access_token"]), text((*session)["refresh_token"]),
                             text((*session)["next_step"]), text((*session)["user"]["id"])};
}

} // namespace orvat::bench
