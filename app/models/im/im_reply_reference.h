#pragma once

#include "im_message_enums.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

struct ImMessage;

// The message a reply answers, as the reply carries it.
struct ImReplyReference
{
    QString providerMessageId;
    std::optional<qint64> sequence;
    std::optional<qint64> random;
    QString senderImUserId;
    std::optional<QString> senderName;
    ImMessageKind messageKind = ImMessageKind::text;
    QDateTime sentAt;
    QString preview; // short text of the replied-to message

    // The id and the preview trimmed; the rest copied.
    static ImReplyReference fromMessage(const ImMessage &message);

    // Only usable references are sent.
    bool isUsable() const { return !providerMessageId.isEmpty() && !senderImUserId.isEmpty(); }

    friend bool operator==(const ImReplyReference &, const ImReplyReference &) = default;
};

} // namespace orvat
