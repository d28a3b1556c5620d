#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace orvat::standin {

// The state of an account's IM account that POST /im/session reports:
// "active" (the default) hands out login material; "provisioning" asks the
// client to come back after `retryAfterSeconds`; "failed" gives up.
struct ImAccountState
{
    QString accountStatus = QStringLiteral("active");
    int retryAfterSeconds = 0;

    bool isActive() const { return accountStatus == QLatin1String("active"); }
};

// The states the control sets per account, kept in memory until the stand-in
// stops; every other account is active.
class ImAccountStates
{
public:
    static constexpr int kMaxRetryAfterSeconds = 60;

    // One of "active", "provisioning", "failed".
    static bool isAccountStatus(const QString &status);

    ImAccountState of(qint64 userId) const;
    void set(qint64 userId, const ImAccountState &state);

private:
    QHash<qint64, ImAccountState> m_states;
};

} // namespace orvat::standin
