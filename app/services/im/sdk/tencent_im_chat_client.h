#pragma once

#include "app/api/im/chat_read_cache.h"
#include "app/api/im/im_chat_client.h"
#include "framework/async/clock.h"
#include "framework/logging/logger.h"
#include "im_media_cache.h"
#include "im_message_payload_reader.h"
#include "im_message_payload_writer.h"

#include <memory>

namespace orvat {

class V2TIMManager;

namespace tencentim {
struct Core;
}

// The IM client over the IM SDK: the only code that calls the SDK. It does
// what the connection controller asks (log in, re-authenticate, reset, log
// out) and reports what the SDK says as connection states and app events.
// Every operation checks after each await that the login it started under
// still holds, so a result of another account is never applied.
class TencentImChatClient final : public ImChatClient
{
public:
    // Without an SDK (no IM service configured in this build) logins fail
    // with "聊天服务暂不可用" (configuration) and nothing else reaches out.
    TencentImChatClient(std::shared_ptr<V2TIMManager> sdk,
                        std::shared_ptr<const ImMessagePayloadReader> payloadReader,
                        std::shared_ptr<const ImMessagePayloadWriter> payloadWriter,
                        std::shared_ptr<Clock> clock, Logger logger = {});
    ~TencentImChatClient() override;

    // Messages and events go to `cache` while its generation stays the one
    // seen now (or at the next successful login).
    void attachReadCache(std::shared_ptr<ChatReadCache> cache);
    // Where opened files and voice messages are kept; by default the app's
    // folder under the user's cache directory.
    void useMediaCache(ImMediaCache cache);

    Stream<ImConnectionState> connectionStates() const override;
    Stream<ImEvent> events() const override;

    QCoro::Task<> initialize(ImSession session) override;
    QCoro::Task<> reauthenticate(ImSession session) override;
    QCoro::Task<> resetAndLogin(ImSession session) override;
    QCoro::Task<ImSdkLoginStatus> getLoginStatus() override;
    QCoro::Task<> logout() override;
    QCoro::Task<> dispose() override;

    QCoro::Task<QList<ImMessagePtr>> loadMessages(ImConversationKey key, int limit = 30) override;
    QCoro::Task<ImHistoryPage> loadHistoryPage(ImConversationKey key,
                                               std::optional<QString> beforeMessageId,
                                               int limit = 100) override;
    QCoro::Task<QList<ImMessagePtr>> loadGroupMessagesBySequence(ImConversationKey key,
                                                                 QList<qint64> sequences) override;
    QCoro::Task<> markConversationRead(ImConversationKey key) override;
    QCoro::Task<ImMessagePtr> sendTrackedText(ImConversationKey key, QString text,
                                              UpdateCallback onUpdate,
                                              ImSendOptions options) override;
    QCoro::Task<ImMessagePtr> sendMedia(ImConversationKey key, ImMediaDraft draft,
                                        UpdateCallback onUpdate = {}) override;
    QCoro::Task<ImMessagePtr> sendImage(ImConversationKey key, ImBinarySource source,
                                        UpdateCallback onUpdate = {}) override;
    QCoro::Task<ImMessagePtr> sendFile(ImConversationKey key, ImBinarySource source,
                                       UpdateCallback onUpdate = {}) override;
    QCoro::Task<ImMessagePtr> sendVoice(ImConversationKey key, ImVoiceRecording recording) override;
    void setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled) override;

    QCoro::Task<> revokeMessage(ImMessagePtr message) override;
    QCoro::Task<> deleteMessageLocally(ImMessagePtr message) override;
    QCoro::Task<ImFileContent> resolveFileOpenSource(ImMessagePtr message) override;
    QCoro::Task<ImVoiceContent> resolveVoicePlaybackSource(ImMessagePtr message) override;
    QCoro::Task<QList<ImGroupReadReceipt>> loadGroupReadReceipts(QStringList messageIds) override;
    QCoro::Task<> reportGroupReadReceipts(QStringList messageIds) override;
    QCoro::Task<ImGroupReadMemberPage> loadGroupReadMembers(ImMessagePtr message, QString cursor,
                                                            bool read) override;

    QCoro::Task<QList<ImConversation>> loadConversations() override;
    QCoro::Task<> removeConversationFromList(ImConversationKey key) override;
    QCoro::Task<QHash<QString, bool>> loadConversationPinStates() override;
    QCoro::Task<> setConversationPinned(ImConversationKey key, bool pinned) override;
    QCoro::Task<> setC2cNotificationsEnabled(bool enabled, QString peerImUserId) override;
    QCoro::Task<ImLocalC2cCleanupResult>
    cleanLocalC2cBefore(ImConversationKey key, QDateTime instant,
                        std::optional<QString> cursor) override;
    QCoro::Task<ImCreatedGroup> createGroup(ImGroupCreationRequest request) override;
    QCoro::Task<> updateSelfProfile(std::optional<QString> avatarUrl, QString nickname) override;
    std::shared_ptr<ImPresenceTransport> openPresenceTransport() override;

private:
    static QCoro::Task<ImMessagePtr> unsupportedAttachment();

    std::shared_ptr<tencentim::Core> d;
};

} // namespace orvat
