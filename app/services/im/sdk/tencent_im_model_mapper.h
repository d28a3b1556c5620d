#pragma once

#include "app/models/im/im_conversation.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_message.h"
#include "framework/async/clock.h"
#include "framework/logging/logger.h"
#include "im_message_payload_reader.h"
#include "imsdk/model/v2tim_conversation.h"
#include "imsdk/model/v2tim_message.h"
#include "imsdk/model/v2tim_message_receipt.h"

#include <QList>
#include <memory>
#include <optional>

namespace orvat {

// Turns the IM SDK's messages, conversations and read receipts into the
// app's models. The one place that knows the SDK's element layout, status
// numbers and system-notice numbering. It reads every member defensively (a
// missing or mistyped one is absent), trims ids once so keys and identities
// agree, and never calls the SDK.
class TencentImModelMapper
{
public:
    // `payloads` reads reply, share, mentions and capture notices; `clock`
    // dates a group message without a time; conversation mapping failures
    // are logged under "im.conversations".
    TencentImModelMapper(std::shared_ptr<const ImMessagePayloadReader> payloads,
                         std::shared_ptr<Clock> clock, Logger logger = {});

    // A voice or file keeps its local path only inside `mediaFolder`, the
    // folder the signed-in account's downloads go to; without one, none.
    ImMessagePtr message(const V2TimMessage &message,
                         const std::optional<QString> &mediaFolder = std::nullopt) const;
    // Absent for the system conversation, an unknown type or a missing id.
    std::optional<ImConversation> conversation(const V2TimConversation &conversation) const;
    // False for group system reports the app never shows (types 6, 8, 11, 15, 20, 21).
    bool shouldIncludeMessage(const V2TimMessage &message) const;
    // Every rejected conversation but the system one asks for a list reload.
    bool shouldRequestSyncAfterRejectedConversation(const V2TimConversation &conversation) const;
    // "c2c_" or "group_" followed by a target id; else absent.
    std::optional<ImConversationKey> conversationKeyFromProviderId(const QString &id) const;
    // Complete entries only, in order.
    QList<ImGroupReadReceipt> groupReadReceipts(const QList<V2TimMessageReceipt> &receipts) const;
    // One receipt per reader with its latest time, in order of first appearance.
    QList<ImC2cReadReceipt> c2cReadReceipts(const QList<V2TimMessageReceipt> &receipts) const;

private:
    std::optional<ImConversation> mapConversation(const V2TimConversation &conversation) const;

    std::shared_ptr<const ImMessagePayloadReader> m_payloads;
    std::shared_ptr<Clock> m_clock;
    Logger m_logger;
};

} // namespace orvat
