#pragma once

#include "app/models/chat_group/chat_group_member.h"

#include <QList>
#include <QString>
#include <functional>

namespace orvat {

class ChatGroupSettingsState;

// Every row the group settings page can show.
enum class ChatGroupSettingsRowId {
    memberPreview,
    name,
    groupHandle,
    groupCode,
    avatar,
    notice,
    owner,
    administrators,
    transferOwner,
    managementChange,
    management,
    qrCode,
    remark,
    discovery,
    approval,
    readReceipts,
    mute,
    pin,
    pinSyncRetry,
    notificationSyncRetry,
    searchMessages,
    clearHistory,
    report,
    dissolve,
    leave,
};

enum class ChatGroupSettingsRowKind {
    value,      // a title with a value, tapped when usable
    toggle,     // a switch on `on`
    textButton, // a retry notice under the switches
    action,     // centred text in the last card
};

struct ChatGroupSettingsRow
{
    ChatGroupSettingsRowId id = ChatGroupSettingsRowId::name;
    int card = 2; // 1 to 4
    QString title;
    ChatGroupSettingsRowKind kind = ChatGroupSettingsRowKind::value;
    QString value;
    bool on = false;     // toggles
    bool usable = false; // tapping or switching does something now
    bool destructive = false;
    // The QR row of a manager shows an icon instead of a value.
    bool icon = false;
    // The administrators row's avatars (at most three).
    QList<ChatGroupMember> avatars;

    friend bool operator==(const ChatGroupSettingsRow &, const ChatGroupSettingsRow &) = default;
};

// The rows the viewer's role gives, in page order, with their values and
// whether they can be used now. `shownName` names a member as the page shows
// them (the viewer's own profile, remarks).
QList<ChatGroupSettingsRow>
chatGroupSettingsRows(const ChatGroupSettingsState &state,
                      const std::function<QString(const ChatGroupMember &)> &shownName);

} // namespace orvat
