#pragma once

#include "app/models/im/im_connection_enums.h"
#include "app/models/im/im_conversation.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_group_creation.h"
#include "app/models/im/im_history_page.h"
#include "app/models/im/im_media.h"
#include "app/models/im/im_message.h"
#include "app/models/im/im_send_options.h"
#include "framework/async/stream.h"
#include "im_presence_transport.h"
#include "im_session.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Narrow views of the IM client, for consumers that need one group of
// operations. Every failure is an ImClientException unless said otherwise.

class ImHistoryPageClient
{
public:
    virtual ~ImHistoryPageClient() = default;
    // Older history before `beforeMessageId` (the newest page without one);
    // `limit` is clamped to 1..100.
    virtual QCoro::Task<ImHistoryPage> loadHistoryPage(ImConversationKey key,
                                                       std::optional<QString> beforeMessageId,
                                                       int limit = 100) = 0;
};

class ImMessageHistoryLookupClient
{
public:
    virtual ~ImMessageHistoryLookupClient() = default;
    // Group messages by sequence number, oldest first (at most 100 sequences).
    virtual QCoro::Task<QList<ImMessagePtr>>
    loadGroupMessagesBySequence(ImConversationKey key, QList<qint64> sequences) = 0;
};

class ImConversationPinClient
{
public:
    virtual ~ImConversationPinClient() = default;
    // Key text ("c2c:" or "group:" and the target id) -> pinned.
    virtual QCoro::Task<QHash<QString, bool>> loadConversationPinStates() = 0;
    virtual QCoro::Task<> setConversationPinned(ImConversationKey key, bool pinned) = 0;
};

class ImSelfProfileClient
{
public:
    virtual ~ImSelfProfileClient() = default;
    virtual QCoro::Task<> updateSelfProfile(std::optional<QString> avatarUrl, QString nickname) = 0;
};

class ImLocalC2cCleanup
{
public:
    virtual ~ImLocalC2cCleanup() = default;
    // Deletes this device's copy of a private chat up to `instant`, one page
    // per call; repeat with the returned cursor until complete.
    virtual QCoro::Task<ImLocalC2cCleanupResult>
    cleanLocalC2cBefore(ImConversationKey key, QDateTime instant,
                        std::optional<QString> cursor) = 0;
};

// Everything the app does with the IM service. One instance per run (see
// imChatClientProvider); the connection controller decides when it logs in.
class ImChatClient : public ImHistoryPageClient,
                     public ImMessageHistoryLookupClient,
                     public ImConversationPinClient,
                     public ImSelfProfileClient,
                     public ImLocalC2cCleanup,
                     public ImPresenceSource
{
public:
    using UpdateCallback = std::function<void(const ImMediaSendUpdate &update)>;

    // Broadcast: what the SDK reports of its connection (connecting,
    // connected, failed, kickedOut, disconnected).
    virtual Stream<ImConnectionState> connectionStates() const = 0;
    // Broadcast: the app's IM events.
    virtual Stream<ImEvent> events() const = 0;

    // Login and its kin.
    virtual QCoro::Task<> initialize(ImSession session) = 0;
    virtual QCoro::Task<> reauthenticate(ImSession session) = 0;
    virtual QCoro::Task<> resetAndLogin(ImSession session) = 0;
    virtual QCoro::Task<ImSdkLoginStatus> getLoginStatus() = 0;
    virtual QCoro::Task<> logout() = 0;
    virtual QCoro::Task<> dispose() = 0;

    // History, sending and read marking.
    virtual QCoro::Task<QList<ImMessagePtr>> loadMessages(ImConversationKey key,
                                                          int limit = 30) = 0;
    virtual QCoro::Task<> markConversationRead(ImConversationKey key) = 0;
    // `text` goes out untrimmed; a blank one is refused.
    virtual QCoro::Task<ImMessagePtr> sendTrackedText(ImConversationKey key, QString text,
                                                      UpdateCallback onUpdate,
                                                      ImSendOptions options) = 0;
    virtual QCoro::Task<ImMessagePtr> sendMedia(ImConversationKey key, ImMediaDraft draft,
                                                UpdateCallback onUpdate = {}) = 0;
    virtual QCoro::Task<ImMessagePtr> sendImage(ImConversationKey key, ImBinarySource source,
                                                UpdateCallback onUpdate = {}) = 0;
    virtual QCoro::Task<ImMessagePtr> sendFile(ImConversationKey key, ImBinarySource source,
                                               UpdateCallback onUpdate = {}) = 0;
    // Never succeeds on this platform.
    virtual QCoro::Task<ImMessagePtr> sendVoice(ImConversationKey key,
                                                ImVoiceRecording recording) = 0;
    // Whether sends to the group ask for read receipts (they do until told otherwise).
    virtual void setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled) = 0;

    // Conversations, groups and the own profile.
    virtual QCoro::Task<QList<ImConversation>> loadConversations() = 0;
    virtual QCoro::Task<> removeConversationFromList(ImConversationKey key) = 0;
    virtual QCoro::Task<> setC2cNotificationsEnabled(bool enabled, QString peerImUserId) = 0;
    // Fails with ImGroupCreationException.
    virtual QCoro::Task<ImCreatedGroup> createGroup(ImGroupCreationRequest request) = 0;
};

} // namespace orvat
