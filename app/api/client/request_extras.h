#pragma once

#include <QHash>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat {

// Values that travel with a request through the interceptors and stay with it
// when it is repeated; never sent on the wire.
class RequestExtras
{
public:
    void set(const QString &key, nlohmann::json value) { m_values.insert(key, std::move(value)); }
    void remove(const QString &key) { m_values.remove(key); }
    bool contains(const QString &key) const { return m_values.contains(key); }
    const nlohmann::json *find(const QString &key) const;

    // True only for the JSON value `true`.
    bool isTrue(const QString &key) const;
    // The value when it is a JSON integer.
    std::optional<qint64> integer(const QString &key) const;

    // Sets every entry of `other` over these.
    void merge(const RequestExtras &other);

private:
    QHash<QString, nlohmann::json> m_values;
};

// Extras the REST client and its interceptors agree on.
namespace extras {
inline QString authIdentity()
{
    return QStringLiteral("orvat_auth_identity");
}
inline QString anonymousLogin()
{
    return QStringLiteral("orvat_anonymous_login");
}
inline QString authRetried()
{
    return QStringLiteral("orvat_auth_retried");
}
inline QString requestStartedAt()
{
    return QStringLiteral("orvat_request_started_at");
}
inline QString diagnosticEpoch()
{
    return QStringLiteral("diagnosticEpoch");
}
} // namespace extras

} // namespace orvat
