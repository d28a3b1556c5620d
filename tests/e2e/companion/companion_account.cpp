/*
 * Signs one account in over REST and carries out its reads and writes, each call returning once
 * its reply is finished or the wait has ended. Everything passes through send, which adds the
 * token that signIn stored, so signIn comes before calls that need the account. act first reads
 * the order through booking to learn its version, and code is an act whose answer holds the code.
 */
#include "companion_account.h"

#include "tests/e2e/window_driver.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>
#include <memory>

namespace orvat::e2e {

namespace {

QString freshKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QString RestAnswer::text() const
{
    return QString::number(status) + QLatin1Char(' ') +
           QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// Signing in takes two requests: one asks for an SMS code, the other trades smsCode for a session.
// The code comes from the caller and is not read from the first answer.
bool CompanionAccount::signIn(const QString &phone, const QString &smsCode)
{
    const QJsonObject sms{{QStringLiteral("phone_country_code"), QStringLiteral("+86")},
                          {QStringLiteral("phone"), phone},
                          {QStringLiteral("scene"), QStringLiteral("sign_in")}};
    if (post(QStringLiteral("/api/v1/auth/sms-codes"), sms).status != 200)
        return false;
    const QJsonObject session{{QStringLiteral("auth_request_id"), freshKey()},
                              {QStringLiteral("login_type"), QStringLiteral("sms")},
                              {QStringLiteral("phone_country_code"), QStringLiteral("+86")},
                              {QStringLiteral("phone"), phone},
                              {QStringLiteral("sms_code"), smsCode}};
    const RestAnswer answer = post(QStringLiteral("/api/v1/auth/sessions"), session);
    // The held token is replaced whatever the status, so an answer without one leaves it empty and
    // later requests go out without an Authorization header.
    m_token = answer.data().value(QStringLiteral("access_token")).toString();
    return answer.status == 200 && !m_token.isEmpty();
}

RestAnswer CompanionAccount::get(const QString &path)
{
    return send(path, "GET", {});
}

RestAnswer CompanionAccount::post(const QString &path, const QJsonObject &body)
{
    return send(path, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QJsonObject CompanionAccount::booking(const QString &id)
{
    return get(QStringLiteral("/api/v1/companion/bookings/") + id).data();
}

RestAnswer CompanionAccount::act(const QString &id, const QString &segment, QJsonObject body)
{
    // The version is read just before the POST and overwrites any expected_version in the caller's
    // body. An order at version 7 sends 7; one that can't be read sends 0.
    body.insert(QStringLiteral("expected_version"),
                booking(id).value(QStringLiteral("version")).toInteger());
    return post(QStringLiteral("/api/v1/companion/bookings/%1/%2").arg(id, segment), body);
}

QString CompanionAccount::code(const QString &id, const QString &purpose)
{
    const RestAnswer answer =
        act(id, QStringLiteral("confirmation-code"), {{QStringLiteral("action"), purpose}});
    return answer.data().value(QStringLiteral("code")).toString();
}

RestAnswer CompanionAccount::send(const QString &path, const QByteArray &method,
                                  const QByteArray &body)
{
    QNetworkRequest request(QUrl(m_origin + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
    // Each write gets a new key, so posting the same body twice makes two separate requests rather
    // than a repeat of one.
    if (method != "GET")
        request.setRawHeader("Idempotency-Key", freshKey().toLatin1());
    // The network manager leaves deleting the reply to its caller, hence the unique_ptr.
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
    m_driver.waitUntil([&] { return reply->isFinished(); });
    RestAnswer answer;
    // Without an HTTP response the attribute is empty and status becomes 0, which fails a check
    // for 200.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.root = QJsonDocument::fromJson(reply->readAll()).object();
    return answer;
}

} // namespace orvat::e2e
