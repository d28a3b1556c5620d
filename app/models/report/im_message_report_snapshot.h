#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// What a report of one chat message tells the service about it: who sent
// what, where and when, with a digest of the content that the service can
// compare with its own copy. Built by the chat page; immutable.
struct ImMessageReportSnapshot
{
    QString providerMessageId;
    QString conversationKey; // "c2c:<peer>" or "group:<group id>"
    std::optional<QString> providerGroupId;
    std::optional<qint64> providerMessageSequence;
    QString senderImUserId;
    QString contentType; // "text", "image" or "audio"
    QString contentHash; // see contentHashOf
    QDateTime sentAt;
    std::optional<QString> displayText;
    std::optional<QString> imageUrl;

    // The wire object, keys in the service's order; the group fields only when
    // present, the display text and image address only when not blank, and
    // the time in UTC.
    OrderedJson toJson() const;

    // Lower-case hex SHA-256 of the UTF-8 lines "id\ntype\ncontent".
    static QString contentHashOf(const QString &providerMessageId, const QString &contentType,
                                 const QString &content);

    friend bool operator==(const ImMessageReportSnapshot &,
                           const ImMessageReportSnapshot &) = default;
};

} // namespace orvat
