#pragma once

// A second client of the stand-in: one account signed in over its REST API,
// acting on companion orders as the other side of a road does. Writes carry
// their own idempotency key and, for order actions, the order's current
// version.

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>

namespace orvat::e2e {

class WindowDriver;

struct RestAnswer
{
    int status = 0;
    QJsonObject root;

    QJsonObject data() const { return root.value(QStringLiteral("data")).toObject(); }
    QString text() const;
};

class CompanionAccount
{
public:
    CompanionAccount(QString origin, const WindowDriver &driver)
        : m_origin(std::move(origin))
        , m_driver(driver)
    {}

    // Signs `phone` in with the test SMS code; false when refused.
    bool signIn(const QString &phone, const QString &smsCode);

    RestAnswer get(const QString &path);
    RestAnswer post(const QString &path, const QJsonObject &body);

    // The order `id` under /api/v1/companion as this account sees it.
    QJsonObject booking(const QString &id);
    // POSTs `segment` of order `id` with the order's current version added.
    RestAnswer act(const QString &id, const QString &segment, QJsonObject body = {});
    // A fresh code of `purpose` ("start", "end") for order `id`; empty when refused.
    QString code(const QString &id, const QString &purpose);

private:
    RestAnswer send(const QString &path, const QByteArray &method, const QByteArray &body);

    QString m_origin;
    const WindowDriver &m_driver;
    QNetworkAccessManager m_network;
    QString m_token;
};

} // namespace orvat::e2e
