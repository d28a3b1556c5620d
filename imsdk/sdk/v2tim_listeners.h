/*
 * Holds the callback sets through which the SDK reports events. The core keeps registered
 * listeners as shared pointers in one list per kind and calls them through its notify functions.
 * Any member may be empty, and calling an empty std::function throws, so it has to be tested
 * before the call. A callback that captures a shared pointer to its own listener forms a cycle and
 * keeps that listener alive after removal.
 */
#pragma once

#include "imsdk/model/v2tim_conversation.h"
#include "imsdk/model/v2tim_elements.h"
#include "imsdk/model/v2tim_message.h"
#include "imsdk/model/v2tim_message_receipt.h"
#include "imsdk/model/v2tim_user_models.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace orvat {

// The SDK's listeners: set the callbacks you need, leave the others empty.
// Callbacks arrive on later turns of the event loop, in the order the service
// sent what they report. A callback that throws is logged and skipped.

// The connection and the login.
struct V2TimSDKListener
{
    // A listener of this kind reaches the core either through initSDK, which holds a single one,
    // or through addIMSDKListener, which appends to a list.
    std::function<void()> onConnecting;
    std::function<void()> onConnectSuccess;
    std::function<void(int code, const QString &desc)> onConnectFailed;
    std::function<void()> onKickedOffline;
    std::function<void()> onUserSigExpired;
    std::function<void(const QList<V2TimUserStatus> &statusList)> onUserStatusChanged;
};

// Messages.
struct V2TimAdvancedMsgListener
{
    // Arguments come by const reference, so a receiver copies whatever it needs after the callback
    // returns.
    std::function<void(const V2TimMessage &message)> onRecvNewMessage;
    // Carries the id alone; the receiver has to find its own copy of the message.
    std::function<void(const QString &msgID)> onRecvMessageRevoked;
    std::function<void(const QList<V2TimMessageReceipt> &receiptList)> onRecvC2CReadReceipt;
    std::function<void(const QList<V2TimMessageReceipt> &receiptList)> onRecvMessageReadReceipts;
    std::function<void(const V2TimMessage &message, int progress)> onSendMessageProgress;
};

// The conversation list.
struct V2TimConversationListener
{
    std::function<void(const QList<V2TimConversation> &conversationList)> onNewConversation;
    std::function<void(const QList<V2TimConversation> &conversationList)> onConversationChanged;
    // Gives conversation ids such as "group_" plus the group id, not the bare peer or group id.
    std::function<void(const QStringList &conversationIDList)> onConversationDeleted;
};

// Groups the user belongs to.
struct V2TimGroupListener
{
    using Members = QList<V2TimGroupMemberInfo>;
    // Entering is reported as a list and leaving as a single member, so the two need different
    // handlers.
    std::function<void(const QString &groupID, const Members &memberList)> onMemberEnter;
    std::function<void(const QString &groupID, const V2TimGroupMemberInfo &member)> onMemberLeave;
    std::function<void(const QString &groupID, const V2TimGroupMemberInfo &opUser,
                       const Members &memberList)>
        onMemberInvited;
    std::function<void(const QString &groupID, const V2TimGroupMemberInfo &opUser,
                       const Members &memberList)>
        onMemberKicked;
    std::function<void(const QString &groupID, const V2TimGroupMemberInfo &opUser,
                       const Members &memberList)>
        onGrantAdministrator;
    std::function<void(const QString &groupID, const V2TimGroupMemberInfo &opUser,
                       const Members &memberList)>
        onRevokeAdministrator;
    std::function<void(const QString &groupID, const QList<V2TimGroupChangeInfo> &changeInfos)>
        onGroupInfoChanged;
    std::function<void(const QString &groupID, const V2TimGroupMemberInfo &opUser)>
        onGroupDismissed;
    // Has the same signature as onGroupDismissed, so the compiler will not notice if the two are
    // swapped.
    std::function<void(const QString &groupID, const V2TimGroupMemberInfo &opUser)> onGroupRecycled;
    std::function<void(const QString &groupID)> onGroupCreated;
    std::function<void(const QString &groupID)> onQuitFromGroup;
};

} // namespace orvat
