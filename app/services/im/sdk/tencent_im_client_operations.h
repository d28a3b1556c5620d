/*
 * Declares the client's asynchronous operations for login, messages, conversations, groups and the
 * profile. Arguments are taken by value because a coroutine can outlive the call that started it,
 * and a reference parameter could then dangle.
 */
#pragma once

#include "app/models/im/im_group_creation.h"
#include "app/models/im/im_history_page.h"
#include "tencent_im_client_core.h"

#include <QDateTime>
#include <qcoro/qcorotask.h>

// The operations of TencentImChatClient, as free coroutines over its shared
// state: each keeps the state alive until it ends.
namespace orvat::tencentim {

using CorePtr = std::shared_ptr<Core>;
using UpdateCallback = std::function<void(const ImMediaSendUpdate &update)>;

// Login and its kin.
QCoro::Task<> initialize(CorePtr core, ImSession session);
QCoro::Task<> reauthenticate(CorePtr core, ImSession session);
QCoro::Task<> resetAndLogin(CorePtr core, ImSession session);
QCoro::Task<ImSdkLoginStatus> loginStatus(CorePtr core);
QCoro::Task<> logout(CorePtr core);
QCoro::Task<> dispose(CorePtr core);

// History and sending.
QCoro::Task<QList<ImMessagePtr>> loadMessages(CorePtr core, ImConversationKey key, int limit);
// For the next page, pass the returned nextBeforeMessageId as beforeMessageId; when it is empty
// there are no older pages. Leave beforeMessageId empty for the first page.
QCoro::Task<ImHistoryPage> loadHistoryPage(CorePtr core, ImConversationKey key,
                                           std::optional<QString> beforeMessageId, int limit);
// Throws for a conversation that is not a group. Sequences that are zero, negative or repeated are
// ignored.
QCoro::Task<QList<ImMessagePtr>> loadGroupMessagesBySequence(CorePtr core, ImConversationKey key,
                                                             QList<qint64> sequences);
QCoro::Task<> markConversationRead(CorePtr core, ImConversationKey key);
// onUpdate may be empty. Otherwise it can run several times before the task ends, with a null or
// repeated id.
QCoro::Task<ImMessagePtr> sendTrackedText(CorePtr core, ImConversationKey key, QString text,
                                          UpdateCallback onUpdate, ImSendOptions options);
// The source is validated before the SDK creates a message, and a bad one fails the task. Updates
// stop when the account changes.
QCoro::Task<ImMessagePtr> sendAttachment(CorePtr core, ImConversationKey key, ImBinarySource source,
                                         UpdateCallback onUpdate, ImMessageKind kind);
QCoro::Task<ImMessagePtr> sendVoice(CorePtr core);

// Conversations, groups and profile.
QCoro::Task<QList<ImConversation>> loadConversations(CorePtr core);
QCoro::Task<> removeConversationFromList(CorePtr core, ImConversationKey key);
QCoro::Task<QHash<QString, bool>> loadConversationPinStates(CorePtr core);
QCoro::Task<> setConversationPinned(CorePtr core, ImConversationKey key, bool pinned);
QCoro::Task<> setC2cNotificationsEnabled(CorePtr core, bool enabled, QString peerImUserId);
QCoro::Task<ImLocalC2cCleanupResult> cleanLocalC2cBefore(CorePtr core, ImConversationKey key,
                                                         QDateTime instant,
                                                         std::optional<QString> cursor);
QCoro::Task<ImCreatedGroup> createGroup(CorePtr core, ImGroupCreationRequest request);
QCoro::Task<> updateSelfProfile(CorePtr core, std::optional<QString> avatarUrl, QString nickname);

} // namespace orvat::tencentim
