/*
 * Maps the IM SDK's messages, conversations and read receipts to the app's own models. A message
 * first settles its ids and whether it was recalled, then takes its text from one source: the
 * recall line, a capture notice, a capture event, a capture payload that could not be read, or its
 * ordinary elements. The rest of the model is filled around that choice. Conversations reuse the
 * element reading for their preview and the hidden-report test that callers get from
 * shouldIncludeMessage. The mapper keeps no results between calls, so messages can be mapped in
 * any order.
 */
#include "tencent_im_model_mapper.h"

#include "im_sdk_values.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "tencent_im_element_content.h"

#include <QHash>
#include <QSet>
#include <typeinfo>

namespace orvat {

using namespace imsdkvalues;
using immapping::MappedContent;

namespace {
// Limit on the distinct ids groupAtUserIds keeps from one message; later ones are dropped.
constexpr int kMostAtUsers = 30;

// A report whose type is absent is not hidden, so it still reaches the chat.
bool isHiddenReport(std::optional<qint64> reportType)
{
    static const QSet<qint64> hidden{6, 8, 11, 15, 20, 21};
    return reportType && hidden.contains(*reportType);
}

// Blanks and repeats are skipped before the limit is counted, so it applies to distinct ids: "
// u1", "u1" and "" give just "u1". The order of first appearance is kept.
QStringList groupAtUserIds(const V2TimMessage &message)
{
    QStringList ids;
    for (const QString &entry : message.groupAtUserList().value_or(QStringList())) {
        const QString id = entry.trimmed();
        if (id.isEmpty() || ids.contains(id))
            continue;
        ids.append(id);
        if (ids.size() == kMostAtUsers)
            break;
    }
    return ids;
}

// The actor is shown by sender id, not by nickname. An absent isSelf() counts as someone else's
// message, because the optional is compared with true.
QString captureEventText(const V2TimMessage &message, ImGroupCaptureEventType type)
{
    QString actor = normalise(message.sender()).value_or(QStringLiteral("未知发送者"));
    if (message.isSelf() == true)
        actor = QStringLiteral("你（") + actor + QStringLiteral("）");
    switch (type) {
    case ImGroupCaptureEventType::screenshot:
        return QStringLiteral("旧版设备提醒：") + actor + QStringLiteral(" 截取了本群聊天画面");
    case ImGroupCaptureEventType::recordingStarted:
        return QStringLiteral("旧版设备提醒：") + actor + QStringLiteral(" 的设备曾报告录屏开始");
    case ImGroupCaptureEventType::recordingStopped:
        return QStringLiteral("旧版设备提醒：") + actor + QStringLiteral(" 的设备曾报告录屏结束");
    }
    // Reached just for a value outside the named event types; the line of text is then empty.
    return {};
}

// A recalled message counts as sent here, since the recall itself is carried by the visibility. An
// absent status becomes -1, which matches no case and ends as unknown.
ImMessageDeliveryState deliveryOf(std::optional<qint64> status)
{
    switch (status.value_or(-1)) {
    case V2TIM_MSG_STATUS_SENDING:
        return ImMessageDeliveryState::sending;
    case V2TIM_MSG_STATUS_SEND_SUCC:
    case V2TIM_MSG_STATUS_LOCAL_REVOKED:
        return ImMessageDeliveryState::sent;
    case V2TIM_MSG_STATUS_SEND_FAIL:
        return ImMessageDeliveryState::failed;
    default:
        return ImMessageDeliveryState::unknown;
    }
}
} // namespace

// A null reader is replaced by an empty one, so the methods use m_payloads without a check. The
// clock has no such substitute and is dereferenced for a group message without a time.
TencentImModelMapper::TencentImModelMapper(std::shared_ptr<const ImMessagePayloadReader> payloads,
                                           std::shared_ptr<Clock> clock, Logger logger)
    : m_payloads(payloads ? std::move(payloads)
                          : std::make_shared<const EmptyImMessagePayloadReader>())
    , m_clock(std::move(clock))
    , m_logger(std::move(logger))
{}

ImMessagePtr TencentImModelMapper::message(const V2TimMessage &m,
                                           const std::optional<QString> &mediaFolder) const
{
    // A non-blank group id makes this a group message even when a user id is present too. The
    // trimmed ids feed both the conversation key and the capture decoding, so they must stay in
    // the same form.
    const QString groupId = m.groupID().value_or(QString()).trimmed();
    const bool isGroup = !groupId.isEmpty();
    const QString target = isGroup ? groupId : m.userID().value_or(QString()).trimmed();
    const QString sender = m.sender().value_or(QString()).trimmed();
    const auto status = nonNegative(m.status());
    const bool recalled = status == V2TIM_MSG_STATUS_LOCAL_REVOKED;

    std::optional<ImGroupCaptureNotice> notice;
    std::optional<ImGroupCaptureEventType> captureEvent;
    const auto customElem = m.customElem();
    const std::optional<QString> customData =
        customElem ? customElem->data() : std::optional<QString>();
    // Capture payloads are decoded in groups alone, and not for a recalled message, whose notice
    // would otherwise outlive the recall.
    if (isGroup && !recalled) {
        notice = m_payloads->decodeTrustedCaptureNotice(customData, groupId, sender);
        captureEvent = m_payloads->decodeCaptureEvent(customData);
    }

    // The order of these branches is a priority. Recall comes first so that the withdrawn content
    // is not read, and image, voice and file stay unset. A decoded notice wins over a plain
    // capture event.
    MappedContent content;
    if (recalled) {
        content.kind = ImMessageKind::system;
        content.text = imRecalledMessageText();
    } else if (notice) {
        content.kind = ImMessageKind::system;
        content.text = notice->label();
    } else if (captureEvent) {
        content.kind = ImMessageKind::system;
        content.text = captureEventText(m, *captureEvent);
    } else if (m_payloads->isCapturePayload(customData)) {
        // The custom data is a capture payload but gave neither a notice nor an event. In a
        // one-to-one chat both decodes were skipped, so a capture payload there ends here too.
        content.kind = ImMessageKind::unsupported;
        content.text = QStringLiteral("[无法验证的截录屏提醒]");
    } else {
        content = immapping::elementContent(m, mediaFolder);
    }

    const QStringList atUserIds = recalled ? QStringList() : groupAtUserIds(m);
    const std::optional<QString> cloudCustomData = m.cloudCustomData();

    ImMessage out;
    // The message id is preferred and the SDK's other id is the fallback; with neither, the id is
    // an empty string.
    out.providerMessageId =
        firstNonEmpty({normalise(m.msgID()), normalise(m.id())}).value_or(QString());
    out.conversationKey = {isGroup ? ImConversationKind::group : ImConversationKind::c2c, target};
    out.senderImUserId = sender;
    out.text = content.text;
    // Without a usable time a group message is dated now, while a one-to-one message gets the
    // epoch, 1970-01-01 UTC.
    if (const auto sent = instant(m.timestamp()))
        out.sentAt = *sent;
    else
        out.sentAt = isGroup ? QDateTime::fromMSecsSinceEpoch(m_clock->epochMillis())
                             : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // A notice names its own actor, so that id decides whose message it is and isSelf() is
    // ignored.
    out.mine = notice ? notice->actorUserId == m_payloads->signedInUserId() : m.isSelf() == true;
    out.kind = content.kind;
    // The nickname wins over the group name card when both are present.
    out.senderName = firstNonEmpty({normalise(m.nickName()), normalise(m.nameCard())});
    out.senderAvatarUrl = normalise(m.faceUrl());
    out.image = content.image;
    out.voice = content.voice;
    out.file = content.file;
    out.sequence = nonNegative(m.seq());
    out.random = nonNegative(m.random());
    // Reply, share and mentions share one cloud data string, and a recalled message gets none of
    // them. A share is read for text messages alone. Mentions need a non-empty at-list and are
    // decoded against the text chosen above.
    if (!recalled) {
        out.replyTo = m_payloads->decodeReply(cloudCustomData);
        if (content.kind == ImMessageKind::text)
            out.share = m_payloads->decodeShare(cloudCustomData);
        if (!atUserIds.isEmpty())
            out.mentions = m_payloads->decodeMentions(cloudCustomData, content.text, atUserIds);
    }
    out.mentionedImUserIds = atUserIds;
    out.captureNotice = notice;
    if (isGroup && !recalled && m.elemType() == V2TIM_ELEM_TYPE_GROUP_TIPS) {
        if (const auto tips = m.groupTipsElem())
            out.managementNotice = immapping::managementNotice(*tips);
    }
    out.localOnly = false;
    out.delivery = deliveryOf(status);
    // The two read models are kept apart: the peer flag exists for one-to-one chats, the receipt
    // request for groups.
    out.peerRead = isGroup ? std::nullopt : m.isPeerRead();
    out.needsReadReceipt = isGroup && m.needReadReceipt() == true;
    out.visibility = recalled ? ImMessageVisibility::recalled : ImMessageVisibility::normal;

    const ImMessagePtr mapped = makeImMessage(std::move(out));
    return recalled ? asRecalled(mapped) : mapped;
}

// The element type is tested first, so the report type is read for group reports alone and every
// other message is included.
bool TencentImModelMapper::shouldIncludeMessage(const V2TimMessage &message) const
{
    return !(message.elemType() == V2TIM_ELEM_TYPE_GROUP_REPORT &&
             isHiddenReport(immapping::groupReportType(message)));
}

// Keeps a mapping failure to the one conversation by catching std::exception. The caller sees the
// same empty result as for a skipped conversation. The log gets the exception's type name and not
// its message, which might carry conversation data.
std::optional<ImConversation>
TencentImModelMapper::conversation(const V2TimConversation &conversation) const
{
    try {
        return mapConversation(conversation);
    } catch (const std::exception &e) {
        m_logger.log(QStringLiteral("im.conversations"),
                     QStringLiteral("conversation_mapping_rejected error=") +
                         QString::fromLatin1(typeid(e).name()));
        return std::nullopt;
    }
}

std::optional<ImConversation>
TencentImModelMapper::mapConversation(const V2TimConversation &c) const
{
    // Dropped before the key is built, so the system conversation stays out whatever type and ids
    // it has.
    if (normalise(c.conversationID()) == V2TIM_SYSTEM_CONVERSATION_ID)
        return std::nullopt;
    std::optional<ImConversationKey> key;
    const auto type = nonNegative(c.type());
    if (type == V2TIM_C2C) {
        if (const auto id = normalise(c.userID()))
            key = ImConversationKey{ImConversationKind::c2c, *id};
    } else if (type == V2TIM_GROUP) {
        if (const auto id = normalise(c.groupID()))
            key = ImConversationKey{ImConversationKind::group, *id};
    }
    // An unknown type, or an id missing for the given type, leaves no key; without one the
    // conversation cannot be addressed.
    if (!key)
        return std::nullopt;

    const auto lastMessage = c.lastMessage();
    const auto lastMessageAt = lastMessage ? instant(lastMessage->timestamp()) : std::nullopt;
    const auto orderedAt = instant(c.orderKey());
    const QString showName = c.showName().value_or(QString());

    ImConversation out;
    out.key = *key;
    // A blank name gives way to the target id, but a usable name is kept untrimmed.
    out.title = showName.trimmed().isEmpty() ? key->targetId : showName;
    out.unreadCount = integer(c.unreadCount());
    out.avatarUrl = normalise(c.faceUrl());
    // A hidden report leaves the preview unset, though its time still counts below. The recall
    // test mirrors the one in message(), so withdrawn text does not show up in the list.
    if (lastMessage && shouldIncludeMessage(*lastMessage)) {
        out.lastMessagePreview =
            nonNegative(lastMessage->status()) == V2TIM_MSG_STATUS_LOCAL_REVOKED
                ? imRecalledMessageText()
                : immapping::elementContent(*lastMessage).text;
    }
    // Each time falls back on the other, in opposite preference. With no message time and an order
    // key at T, updatedAt and orderedAt are both T and lastMessageAt stays absent.
    out.updatedAt = lastMessageAt ? lastMessageAt : orderedAt;
    out.lastMessageAt = lastMessageAt;
    out.orderedAt = orderedAt ? orderedAt : lastMessageAt;
    out.pinned = c.isPinned() == true;
    if (key->kind == ImConversationKind::group) {
        for (const V2TimGroupAtInfo &at : c.groupAtInfoList().value_or(QList<V2TimGroupAtInfo>())) {
            const auto atType = at.atType();
            // An at-all entry that does not also name this user does not raise the flag.
            if (atType == V2TIM_AT_ME || atType == V2TIM_AT_ALL_AT_ME) {
                out.hasUnreadMention = true;
                break;
            }
        }
    }
    return out;
}

bool TencentImModelMapper::shouldRequestSyncAfterRejectedConversation(
    const V2TimConversation &conversation) const
{
    return normalise(conversation.conversationID()) != V2TIM_SYSTEM_CONVERSATION_ID;
}

// The id is trimmed before the prefix test and the target after it: " c2c_ u1 " gives a one-to-one
// key for "u1", while "group_" has no target and gives nothing.
std::optional<ImConversationKey>
TencentImModelMapper::conversationKeyFromProviderId(const QString &id) const
{
    const QString trimmed = id.trimmed();
    const auto keyAfter = [&trimmed](QLatin1String prefix,
                                     ImConversationKind kind) -> std::optional<ImConversationKey> {
        if (!trimmed.startsWith(prefix))
            return std::nullopt;
        const QString target = trimmed.mid(prefix.size()).trimmed();
        if (target.isEmpty())
            return std::nullopt;
        return ImConversationKey{kind, target};
    };
    if (auto key = keyAfter(QLatin1String("c2c_"), ImConversationKind::c2c))
        return key;
    return keyAfter(QLatin1String("group_"), ImConversationKind::group);
}

QList<ImGroupReadReceipt>
TencentImModelMapper::groupReadReceipts(const QList<V2TimMessageReceipt> &receipts) const
{
    QList<ImGroupReadReceipt> out;
    for (const V2TimMessageReceipt &receipt : receipts) {
        const auto groupId = normalise(receipt.groupID());
        const auto messageId = normalise(receipt.msgID());
        const auto read = nonNegative(receipt.readCount());
        const auto unread = nonNegative(receipt.unreadCount());
        // The counts are tested for presence, not for value, so a receipt with 0 read or 0 unread
        // is kept.
        if (groupId && messageId && read && unread)
            out.append(ImGroupReadReceipt{*groupId, *messageId, *read, *unread});
    }
    return out;
}

QList<ImC2cReadReceipt>
TencentImModelMapper::c2cReadReceipts(const QList<V2TimMessageReceipt> &receipts) const
{
    QList<ImC2cReadReceipt> out;
    // Maps each user to a position in out, so a later receipt updates its entry in place. Times
    // (a, 10), (b, 5), (a, 20) give a with 20, then b with 5; an equal or older time changes
    // nothing.
    QHash<QString, qsizetype> indexByUser;
    for (const V2TimMessageReceipt &receipt : receipts) {
        const auto userId = normalise(receipt.userID());
        const auto readAt = instant(receipt.timestamp());
        if (!userId || !readAt)
            continue;
        const auto it = indexByUser.constFind(*userId);
        if (it == indexByUser.constEnd()) {
            indexByUser.insert(*userId, out.size());
            out.append(ImC2cReadReceipt{*userId, *readAt});
        } else if (*readAt > out[*it].readAt) {
            out[*it].readAt = *readAt;
        }
    }
    return out;
}

} // namespace orvat
