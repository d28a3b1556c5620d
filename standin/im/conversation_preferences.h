#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A saved preference of one conversation of an account.
struct ConversationPreference
{
    QString conversationType;          // "c2c" or "chat_group"
    qint64 targetId = 0;               // the friend's user id or the chat group's id
    std::optional<QString> providerId; // IM user id or IM group id
    bool muteNotifications = false;
    bool pinned = false;
    std::optional<QString> remark;
    qint64 version = 0;
};

// Saved conversation preferences, listed per type in target id order.
class ConversationPreferences
{
public:
    explicit ConversationPreferences(Database &db);

    void save(qint64 userId, const ConversationPreference &preference);

    // The saved preference of one conversation, if any.
    std::optional<ConversationPreference> find(qint64 userId, const QString &conversationType,
                                               qint64 targetId) const;

    struct Page
    {
        QList<ConversationPreference> items;
        bool hasMore = false;
    };
    Page after(qint64 userId, const QString &conversationType, qint64 afterTargetId,
               int limit) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
