#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Database;

// One in-app notification switch of an account.
struct NotificationPreferenceRecord
{
    QString key;
    bool enabled = true;
    qint64 version = 1;
    bool available = true;
    std::optional<qint64> enabledSince; // epoch ms
};

// An account's push settings: quiet hours and the five push switches.
struct PushPreferenceRecord
{
    QString quietMode = QStringLiteral("disabled");
    std::optional<int> quietStartMinute;
    std::optional<int> quietEndMinute;
    QString timezone = QStringLiteral("Asia/Shanghai");
    qint64 version = 1;
    bool groupMessages = true;
    bool friendRequests = true;
    bool groupAffairs = true;
    bool announcementActivity = true;
    bool accountSecurity = true;
};

// The notification and push preferences of every account. An account that
// never changed them reads the defaults: everything on, no quiet hours,
// version 1.
class NotificationPreferences
{
public:
    explicit NotificationPreferences(Database &db);

    // The five per-key switches and "interaction_like", in that order.
    static const QStringList &keys();
    static bool isKey(const QString &key);

    QList<NotificationPreferenceRecord> all(qint64 userId, qint64 now) const;
    NotificationPreferenceRecord preference(qint64 userId, const QString &key, qint64 now) const;
    // Stores `record` with the next version; `enabled_since` follows the switch.
    NotificationPreferenceRecord save(qint64 userId, NotificationPreferenceRecord record,
                                      qint64 now);

    PushPreferenceRecord push(qint64 userId) const;
    // Stores `record` with the next version.
    PushPreferenceRecord savePush(qint64 userId, PushPreferenceRecord record);

private:
    Database &m_db;
};

} // namespace orvat::standin
