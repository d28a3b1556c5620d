#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// One message pinned in a group, as the pinning manager described it.
struct MessagePin
{
    qint64 id = 0;
    qint64 groupId = 0;
    QString providerMessageId;
    qint64 providerMessageSequence = 0;
    std::optional<qint64> providerMessageRandom;
    QString senderImUserId;
    QString messageKind;
    QString previewText;
    qint64 sentAt = 0;
    qint64 pinnedAt = 0;
    qint64 pinnedBy = 0;
    qint64 version = 1;
};

// The pinned messages of every group and each group's pin version, which
// rises with every change of its pins.
class MessagePins
{
public:
    static constexpr int kMaxPerGroup = 10;

    // Creates its tables when they are missing.
    explicit MessagePins(Database &db);

    // The group's pins, the latest pinned first.
    QList<MessagePin> of(qint64 groupId) const;
    std::optional<MessagePin> find(qint64 groupId, qint64 pinId) const;
    std::optional<MessagePin> byMessage(qint64 groupId, const QString &providerMessageId) const;
    // 0 before the group's first change.
    qint64 versionOf(qint64 groupId) const;

    // Each change moves the group's version on by one and returns the new one.
    qint64 add(MessagePin pin);
    qint64 remove(qint64 groupId, qint64 pinId);
    qint64 removeAll(qint64 groupId);

private:
    qint64 bump(qint64 groupId);

    Database &m_db;
};

} // namespace orvat::standin
