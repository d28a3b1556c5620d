#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One message the group's managers pinned.
struct GroupPinnedMessage
{
    QString id; // the pin's own id
    QString providerMessageId;
    std::optional<qint64> providerMessageSequence;
    std::optional<qint64> providerMessageRandom;
    QString senderImUserId;
    QString senderDisplayName;
    QString messageKind;
    QString previewText;
    std::optional<QDateTime> sentAt;   // UTC
    std::optional<QDateTime> pinnedAt; // UTC
    qint64 version = 0;

    // Texts trimmed; integers lenient (numeric text, fractions cut).
    static GroupPinnedMessage fromJson(const Json &object);

    friend bool operator==(const GroupPinnedMessage &, const GroupPinnedMessage &) = default;
};

// A group's pins and the version every pin write sends back in "If-Match".
struct GroupMessagePinState
{
    static constexpr int kMaxPins = 10;

    QList<GroupPinnedMessage> items; // at most kMaxPins, none with a blank id
    qint64 pinVersion = 0;

    // `items` (objects only, blank ids dropped before the first kMaxPins are
    // kept), else a lone `item` object; `pin_version`.
    static GroupMessagePinState fromJson(const Json &object);

    // Nothing for a blank id, so a pin whose message id is empty never matches.
    std::optional<GroupPinnedMessage> findByProviderMessageId(const QString &id) const;

    friend bool operator==(const GroupMessagePinState &, const GroupMessagePinState &) = default;
};

} // namespace orvat
