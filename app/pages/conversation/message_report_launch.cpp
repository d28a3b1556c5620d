/*
 * Turns a chat message into a report: the message is checked, its fields are copied into a
 * snapshot, and a detached coroutine opens the report page and waits for its answer. The snapshot
 * is taken before that page opens, so the report describes the message as it was when the user
 * chose to report it.
 */
#include "message_report_launch.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/pages/report/report_target_page.h"
#include "app/viewmodels/conversation/conversation_menu_entries.h"
#include "app/viewmodels/conversation/conversation_page_state.h"
#include "framework/async/spawn.h"

#include <QPointer>

namespace orvat {

namespace {

std::optional<QString> contentTypeOf(ImMessageKind kind)
{
    switch (kind) {
    case ImMessageKind::text:
        return QStringLiteral("text");
    case ImMessageKind::image:
        return QStringLiteral("image");
    case ImMessageKind::voice:
        return QStringLiteral("audio");
    // No value here makes messageReportSnapshot() give up as a whole, which the user sees as the
    // toast about an unsupported kind.
    default:
        return std::nullopt;
    }
}

QCoro::Task<> reportAndTell(QPointer<QWidget> page, ReportTarget target)
{
    const bool submitted = co_await ReportTargetPage::open(page.data(), std::move(target));
    // The chat page may have been closed while the report page was open, so the pointer is tested
    // again after the wait.
    if (submitted && page)
        OrvatToast::show(page.data(), QStringLiteral("举报已提交，平台会尽快处理"));
}

} // namespace

bool canReportMessage(const ImConversationKey &conversation, const ImMessage &message)
{
    return canReportConversationMessage(message, conversation.kind == ImConversationKind::group);
}

std::optional<ImMessageReportSnapshot> messageReportSnapshot(const ImConversationKey &conversation,
                                                             const ImMessage &message)
{
    const std::optional<QString> contentType = contentTypeOf(message.kind);
    if (!contentType)
        return std::nullopt;
    std::optional<QString> imageUrl;
    if (message.kind == ImMessageKind::image && message.image) {
        // A missing address becomes empty and fails the prefix test below. The image can still be
        // reported then, just without an address.
        const QString url = message.image->url.value_or(QString()).trimmed();
        // Only an address fetched over TLS travels to the service.
        if (url.startsWith(QLatin1String("https://")))
            imageUrl = url;
    }
    std::optional<QString> displayText;
    if (message.kind == ImMessageKind::text)
        displayText = message.text.trimmed();

    const bool group = conversation.kind == ImConversationKind::group;
    ImMessageReportSnapshot snapshot;
    snapshot.providerMessageId = message.providerMessageId.trimmed();
    snapshot.conversationKey = conversation.value();
    // A private chat leaves both group fields as the snapshot was constructed.
    if (group) {
        snapshot.providerGroupId = conversation.targetId;
        snapshot.providerMessageSequence = message.sequence;
    }
    snapshot.senderImUserId = message.senderImUserId.trimmed();
    snapshot.contentType = *contentType;
    // The hash covers the trimmed text of a text message or the accepted address of an image. A
    // voice message, or an image without such an address, is hashed with empty content, so there
    // the id and the type tell reports apart.
    snapshot.contentHash =
        ImMessageReportSnapshot::contentHashOf(snapshot.providerMessageId, *contentType,
                                               displayText.value_or(imageUrl.value_or(QString())));
    snapshot.sentAt = message.sentAt;
    snapshot.displayText = displayText;
    snapshot.imageUrl = imageUrl;
    return snapshot;
}

void launchMessageReport(QWidget *page, const ConversationPageState &state,
                         const ImMessagePtr &message)
{
    launchMessageReport(page, state.conversation(), message);
}

void launchMessageReport(QWidget *page, const ImConversationKey &conversation,
                         const ImMessagePtr &message)
{
    // These refusals are silent; only a message that passes them but has an unsupported kind gets
    // the toast below.
    if (!page || !message || !canReportMessage(conversation, *message))
        return;
    std::optional<ImMessageReportSnapshot> snapshot = messageReportSnapshot(conversation, *message);
    if (!snapshot) {
        OrvatToast::show(page, QStringLiteral("当前消息类型暂不支持举报"));
        return;
    }
    ReportTarget target{QStringLiteral("im_message"), std::nullopt, std::move(snapshot),
                        QStringLiteral("举报消息")};
    spawn(reportAndTell(QPointer<QWidget>(page), std::move(target)),
          QStringLiteral("orvat.report"));
}

} // namespace orvat
