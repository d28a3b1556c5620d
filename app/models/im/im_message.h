#pragma once

#include "im_conversation_key.h"
#include "im_group_notices.h"
#include "im_mention_entity.h"
#include "im_message_contents.h"
#include "im_message_enums.h"
#include "im_reply_reference.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvat {

// A content share card carried by a text message (its own file holds it).
struct ImContentShare;

// One message of a conversation, independent of the IM SDK. Messages are
// shared as ImMessagePtr and never changed once shared: a change is a new
// message, so holders can tell a changed message by its pointer.
struct ImMessage
{
    // The service's id; empty until the service identified the message.
    QString providerMessageId;
    ImConversationKey conversationKey;
    QString senderImUserId;
    // For media the preview label ("[图片]", "[语音]", "[文件]"); for notices their text.
    QString text;
    QDateTime sentAt;
    bool mine = false;
    ImMessageKind kind = ImMessageKind::text;
    std::optional<QString> senderName;
    std::optional<QString> senderAvatarUrl;
    std::optional<ImImageContent> image;
    std::optional<ImVoiceContent> voice;
    std::optional<ImFileContent> file;
    std::optional<qint64> sequence;
    std::optional<qint64> random;
    std::optional<ImReplyReference> replyTo;
    std::shared_ptr<const ImContentShare> share;
    QList<ImMentionEntity> mentions;
    // The IM user ids the message mentions at the IM level.
    QStringList mentionedImUserIds;
    std::optional<ImGroupCaptureNotice> captureNotice;
    std::optional<ImGroupManagementNotice> managementNotice;
    // A notice the client inserted and never sends.
    bool localOnly = false;
    ImMessageDeliveryState delivery = ImMessageDeliveryState::sent;
    // One-to-one only: whether the peer read it; absent when not reported.
    std::optional<bool> peerRead;
    // Group only: the message asks for read receipts.
    bool needsReadReceipt = false;
    ImMessageVisibility visibility = ImMessageVisibility::normal;

    // Text, image, voice and file messages; not notices or unsupported payloads.
    bool isOrdinaryRecallableKind() const;
    // Own, sent, normal, recallable, with an id, and at most 2 minutes old at
    // `now` (a send time in the future counts as age 0).
    bool canOfferRecall(const QDateTime &now) const;
    // What stands in place of a recalled message.
    QString recalledLabel() const;
};

using ImMessagePtr = std::shared_ptr<const ImMessage>;

ImMessagePtr makeImMessage(ImMessage message);

// The message as recalled; the same pointer when it already is fully recalled.
ImMessagePtr asRecalled(const ImMessagePtr &message);

// A copy with `peerRead` replaced; the same pointer when nothing changes.
ImMessagePtr withPeerRead(const ImMessagePtr &message, std::optional<bool> peerRead);

// "消息已撤回", the text of every recalled message.
QString imRecalledMessageText();

} // namespace orvat
