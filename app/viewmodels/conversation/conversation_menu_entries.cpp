/*
 * Builds the action menu of one chat message from the message and the page facts handed in,
 * keeping no state between calls. conversationMessageMenu first settles the cases that close or
 * replace the usual menu (hidden or busy message, snapshot, media echo, local text), then runs one
 * test per entry and appends, so the order of the tests is the order on screen. The rules for
 * deleting, reporting and pinning sit in predicates that callers can also ask directly. Labels and
 * icons come from one table, entry().
 */
#include "conversation_menu_entries.h"

#include "app/models/im/im_message_list.h"
#include "conversation_page_state.h"

namespace orvat {

namespace {

using Id = ConversationMessageActionId;

// Prefixes of providerMessageId that rule out local deletion. The text prefix also routes a
// message to its echo actions; a media echo is told by facts.mediaEcho instead.
const QString kLocalText = QStringLiteral("local-text:");
const QString kLocalMedia = QStringLiteral("local-media:");

// Icons are shared (pin and unpin, saveFile and saveImage, deleteLocally and removeEcho), so tell
// entries apart by id. The switch has no default, which lets a compiler warn when a new id lacks a
// case.
ConversationMenuEntry entry(Id id)
{
    switch (id) {
    case Id::openLink:
        return {id, QStringLiteral("打开链接"), QStringLiteral("open-link")};
    case Id::copyLink:
        return {id, QStringLiteral("复制链接"), QStringLiteral("link")};
    case Id::copy:
        return {id, QStringLiteral("复制"), QStringLiteral("copy")};
    case Id::readMembers:
        return {id, QStringLiteral("已读成员"), QStringLiteral("people")};
    case Id::recall:
        return {id, QStringLiteral("撤回"), QStringLiteral("undo")};
    case Id::deleteLocally:
        return {id, QStringLiteral("删除"), QStringLiteral("delete")};
    case Id::reply:
        return {id, QStringLiteral("回复"), QStringLiteral("reply")};
    case Id::saveFile:
        return {id, QStringLiteral("保存文件"), QStringLiteral("download")};
    case Id::saveImage:
        return {id, QStringLiteral("另存为图片"), QStringLiteral("download")};
    case Id::report:
        return {id, QStringLiteral("举报"), QStringLiteral("flag")};
    case Id::pin:
        return {id, QStringLiteral("置顶"), QStringLiteral("pin")};
    case Id::unpin:
        return {id, QStringLiteral("取消置顶"), QStringLiteral("pin")};
    case Id::retryEcho:
        return {id, QStringLiteral("重试"), QStringLiteral("retry")};
    case Id::removeEcho:
        return {id, QStringLiteral("移除本地记录"), QStringLiteral("delete")};
    }
    // Reached only by a value without a case; without this return the function would run off its
    // end, which is undefined behaviour.
    return {id, QString(), QString()};
}

// Keeps the order and any duplicates of `actions`; an action without a case adds nothing.
QList<ConversationMenuEntry> echoEntries(const QList<ConversationEchoAction> &actions)
{
    QList<ConversationMenuEntry> entries;
    for (const ConversationEchoAction action : actions) {
        switch (action) {
        case ConversationEchoAction::retry:
            entries.append(entry(Id::retryEcho));
            break;
        case ConversationEchoAction::removeLocal:
            entries.append(entry(Id::removeEcho));
            break;
        case ConversationEchoAction::copy:
            entries.append(entry(Id::copy));
            break;
        }
    }
    return entries;
}

bool hasIds(const ImMessage &message)
{
    return !message.providerMessageId.trimmed().isEmpty() &&
           !message.senderImUserId.trimmed().isEmpty();
}

} // namespace

QList<ConversationMenuEntry> conversationLinkEntries(const std::optional<QUrl> &link)
{
    if (!link)
        return {};
    return {entry(Id::openLink), entry(Id::copyLink)};
}

bool canDeleteConversationMessage(const ImMessage &message, const QSet<QString> &recalledIds)
{
    // The recalled set is searched with the trimmed id (" 42 " is looked up as "42"), so it must
    // hold trimmed ids.
    const QString id = message.providerMessageId.trimmed();
    return !message.providerMessageId.startsWith(kLocalText) &&
           !message.providerMessageId.startsWith(kLocalMedia) && !id.isEmpty() &&
           message.isOrdinaryRecallableKind() &&
           message.visibility == ImMessageVisibility::normal && !recalledIds.contains(id);
}

bool canReportConversationMessage(const ImMessage &message, bool isGroup)
{
    if (message.mine || !hasIds(message) || !message.isOrdinaryRecallableKind() ||
        message.visibility != ImMessageVisibility::normal)
        return false;
    // Presence is enough here, so sequence 0 passes; pinning asks for more than 0.
    return !isGroup || message.sequence.has_value();
}

bool viewerCanManageMessagePins(bool isGroup, const std::optional<ChatGroupDetail> &detail,
                                const std::optional<QString> &viewerRole)
{
    const QString active = QStringLiteral("active");
    // Only a known detail can refuse. With none loaded, the role alone decides: a group viewer
    // with role "admin" gets true.
    if (detail && (detail->status != active || detail->membershipStatus != active))
        return false;
    return isGroup && viewerRole &&
           (*viewerRole == QLatin1String("owner") || *viewerRole == QLatin1String("admin"));
}

bool canPinConversationMessage(const ImMessage &message, const ConversationMenuFacts &facts)
{
    // A running pin change blocks unpinning too, since both entries pass through this check.
    if (facts.pinChangeRunning || !facts.viewerCanManagePins ||
        !message.isOrdinaryRecallableKind() || message.visibility != ImMessageVisibility::normal ||
        facts.recalledIds.contains(message.providerMessageId.trimmed()) || !hasIds(message))
        return false;
    if (message.kind == ImMessageKind::text && message.text.trimmed().isEmpty())
        return false;
    return message.sequence && *message.sequence > 0;
}

QList<ConversationMenuEntry> conversationMessageMenu(const ImMessage &message,
                                                     const ConversationMenuFacts &facts)
{
    const QString identity = imMessageIdentity(message);
    const QString id = message.providerMessageId.trimmed();
    // A recall in progress may be recorded under either the message identity or the trimmed
    // provider id, so both are looked up; a deletion is looked up by identity alone.
    if (message.visibility != ImMessageVisibility::normal ||
        facts.recallsInProgress.contains(identity) || facts.recallsInProgress.contains(id) ||
        facts.deletesInProgress.contains(identity))
        return {};
    // Tested before the echo cases, so in a snapshot even an echo offers copy at most, without
    // retry or removal.
    if (facts.snapshot) {
        if (message.text.isEmpty())
            return {};
        return {entry(Id::copy)};
    }
    if (facts.mediaEcho)
        return echoEntries(facts.echoActions);
    if (message.providerMessageId.startsWith(kLocalText))
        return conversationLinkEntries(facts.link) + echoEntries(facts.echoActions);

    QList<ConversationMenuEntry> entries = conversationLinkEntries(facts.link);
    if (message.kind == ImMessageKind::text)
        entries.append(entry(Id::copy));
    if (facts.isGroup && message.mine && message.needsReadReceipt &&
        message.delivery == ImMessageDeliveryState::sent && message.isOrdinaryRecallableKind())
        entries.append(entry(Id::readMembers));
    // Judged at facts.now rather than the clock, so the answer is as old as the facts passed in.
    if (message.canOfferRecall(facts.now))
        entries.append(entry(Id::recall));
    if (canDeleteConversationMessage(message, facts.recalledIds))
        entries.append(entry(Id::deleteLocally));
    if (hasIds(message) && message.kind != ImMessageKind::system)
        entries.append(entry(Id::reply));
    if (message.kind == ImMessageKind::file)
        entries.append(entry(Id::saveFile));
    if (message.kind == ImMessageKind::image)
        entries.append(entry(Id::saveImage));
    if (canReportConversationMessage(message, facts.isGroup))
        entries.append(entry(Id::report));
    // One slot serves both directions: isCurrentPinned picks the entry after the shared check has
    // passed.
    if (canPinConversationMessage(message, facts))
        entries.append(entry(facts.isCurrentPinned ? Id::unpin : Id::pin));
    return entries;
}

} // namespace orvat
