#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/im/im_message.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

namespace orvat {

// Declared with the page state.
enum class ConversationEchoAction;

// What an entry of a message's action menu does when chosen.
enum class ConversationMessageActionId {
    openLink,
    copyLink,
    copy,
    readMembers,
    recall,
    deleteLocally,
    reply,
    saveFile,
    saveImage,
    report,
    pin,
    unpin,
    retryEcho,
    removeEcho,
};

struct ConversationMenuEntry
{
    ConversationMessageActionId id;
    QString label;
    // The glyph the menu draws ("copy", "reply", ...); one name per kind of action.
    QString icon;

    friend bool operator==(const ConversationMenuEntry &, const ConversationMenuEntry &) = default;
};

// What the menu needs to know of the page besides the message.
struct ConversationMenuFacts
{
    bool isGroup = false;
    // The list is an unconfirmed local snapshot.
    bool snapshot = false;
    QSet<QString> recalledIds;
    QSet<QString> recallsInProgress;
    QSet<QString> deletesInProgress;
    // A media draft stands behind the message (a media echo).
    bool mediaEcho = false;
    // What the page offers on its own echo of this message, in order.
    QList<ConversationEchoAction> echoActions;
    QDateTime now;
    // The link the press was on, if any.
    std::optional<QUrl> link;
    // Pinning.
    bool pinChangeRunning = false;
    bool viewerCanManagePins = false;
    bool isCurrentPinned = false;
};

// The entries in the order the menu shows them; empty when the message opens
// no menu at all.
QList<ConversationMenuEntry> conversationMessageMenu(const ImMessage &message,
                                                     const ConversationMenuFacts &facts);

// "打开链接" and "复制链接" when a link was pressed, else nothing.
QList<ConversationMenuEntry> conversationLinkEntries(const std::optional<QUrl> &link);

// Deleting on this device: a listed service message of an ordinary kind,
// shown normally and not known to be recalled, own or not.
bool canDeleteConversationMessage(const ImMessage &message, const QSet<QString> &recalledIds);

// Reporting: someone else's ordinary message with its ids, shown normally;
// in a group only with a sequence (the report names it).
bool canReportConversationMessage(const ImMessage &message, bool isGroup);

// Managing pins: never while the known group or the viewer's membership is not
// active; otherwise only a group's owner or administrators (the role matched
// exactly; none known: no pins).
bool viewerCanManageMessagePins(bool isGroup, const std::optional<ChatGroupDetail> &detail,
                                const std::optional<QString> &viewerRole);

bool canPinConversationMessage(const ImMessage &message, const ConversationMenuFacts &facts);

} // namespace orvat
