#pragma once

#include "companion_machine.h"
#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;
class World;

// Whether the plain text channel of an order is open to `role`: its buyer
// and its service person write there from the candidate hold until the
// service is over; afterwards they may still read it.
bool companionMessagesOpen(const QString &status, CompanionRole role);

// The service messages of the orders: a channel per order, kept apart from
// the order documents so a message never changes the order's version.
class CompanionMessages
{
public:
    static constexpr qsizetype maxLength = 2000;

    // Makes its table when missing.
    explicit CompanionMessages(Database &db);

    bool isEmpty() const;
    // Newest first: at most `limit` messages of the order, older than the
    // message `beforeId` when given.
    QList<OrderedJson> page(qint64 bookingId, std::optional<qint64> beforeId, int limit) const;
    bool hasOlder(qint64 bookingId, qint64 id) const;
    // Stores a message and answers it as clients read it.
    OrderedJson add(qint64 bookingId, qint64 senderId, const QString &senderName,
                    const QString &text, qint64 at);

private:
    Database &m_db;
};

// The order as `userId` may read its messages: its buyer and its service
// person; 404 for anyone else (the on-site contact included).
Json companionMessageChannel(CompanionMachine &machine, qint64 bookingId, qint64 userId);

// `userId` writes {text} to the order: the text trimmed, 1 to 2000
// characters (400 40001), only while the order allows it `messages` (409
// 40901). Answers the stored message.
OrderedJson sendCompanionMessage(World &world, CompanionMachine &machine, qint64 bookingId,
                                 qint64 userId, const Json &body, qint64 now);

// The name a party of an order writes under: the service person's card
// name, otherwise the account's nickname.
QString companionSenderName(World &world, qint64 userId);

// Sixty messages on the buyer's booked Disney day of the demo, between
// 13800000001 and 小周, one every few minutes up to now. Made once.
void seedCompanionMessages(World &world, qint64 now);

} // namespace orvat::standin
