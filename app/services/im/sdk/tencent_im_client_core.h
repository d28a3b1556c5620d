#pragma once

#include "app/api/im/chat_read_cache.h"
#include "app/api/im/im_session.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_media_upload_registry.h"
#include "framework/async/clock.h"
#include "framework/async/shared_task.h"
#include "framework/async/stream.h"
#include "framework/logging/logger.h"
#include "im_media_cache.h"
#include "im_message_payload_writer.h"
#include "im_provider_message_handle_cache.h"
#include "im_push_send_diagnostics.h"
#include "imsdk/sdk/v2tim_listeners.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sdk/v2tim_message_manager.h"
#include "tencent_im_model_mapper.h"

#include <QHash>
#include <memory>
#include <optional>

namespace orvat::tencentim {

// The state of one TencentImChatClient, shared with its running operations so
// none outlives what it touches. Everything runs on the UI thread.
struct Core
{
    std::shared_ptr<V2TIMManager> sdk; // null: no IM service in this build
    std::shared_ptr<Clock> clock;
    Logger logger;
    TencentImModelMapper mapper;
    std::shared_ptr<const ImMessagePayloadWriter> payloads;
    std::shared_ptr<ImPushSendDiagnostics> pushDiagnostics;
    ImProviderMessageHandleCache handles;
    ImMediaUploadRegistry uploads;
    QHash<QString, bool> groupReadReceipts; // provider group id -> ask for receipts
    ImMediaCache mediaCache;
    // Voice downloads in flight by cache key: a second request shares the first.
    QHash<QString, SharedTask<std::optional<QString>>> voiceDownloads;

    StreamController<ImConnectionState> states;
    StreamController<ImEvent> events;

    std::shared_ptr<ChatReadCache> readCache;
    std::optional<qint64> cacheGeneration;

    bool sdkInitialised = false;
    bool listenersInstalled = false;
    bool disposed = false;
    qint64 epoch = 0;
    qint64 loginAttempt = 0;
    std::optional<qint64> initialisedAppId;
    std::optional<QString> loggedInUser;

    std::shared_ptr<V2TimSDKListener> sdkListener;
    std::shared_ptr<V2TimAdvancedMsgListener> messageListener;
    std::shared_ptr<V2TimConversationListener> conversationListener;
    std::shared_ptr<V2TimGroupListener> groupListener;

    Core(std::shared_ptr<V2TIMManager> sdk, std::shared_ptr<const ImMessagePayloadReader> reader,
         std::shared_ptr<const ImMessagePayloadWriter> writer, std::shared_ptr<Clock> clock,
         Logger logger);

    // The cache while its generation is still the captured one.
    ChatReadCache *currentCache() const;

    void emitState(ImConnectionState state);
    void emitEvent(const ImEvent &event);

    // Throws "聊天服务已经释放" or "聊天服务尚未连接".
    void requireReady() const;
    // Throws "聊天账号已切换，请重试" once the login or epoch moved on.
    void requireAccount(const QString &user, qint64 capturedEpoch) const;
    // The error of a failed SDK call; credential, configuration and account
    // failures are also reported on the event stream.
    ImClientException operationError(const QString &text, int code);

    // A recall, seen by the SDK or made here: announces it with the key and
    // send time given or remembered, and forgets the message's SDK object.
    void handleRecall(const QString &messageId, std::optional<ImConversationKey> key,
                      std::optional<QDateTime> sentAt);

    // Whether mapping a message also stores it in the read cache.
    enum class CacheWrite { store, skip };
    ImMessagePtr mapAndRemember(const V2TimMessage &message, const QString &user,
                                CacheWrite write = CacheWrite::store);
    // Maps a page the SDK returned (newest first), drops the hidden group
    // reports, writes the page to the read cache in one go and returns it
    // oldest first.
    QList<ImMessagePtr> mapPage(const QList<V2TimMessage> &raw, const QString &user);
    // The SDK's history query for the last `count` messages of `key`.
    static V2TimHistoryMessageParams historyOf(const ImConversationKey &key, int count);

    // The four listeners, made on first use, reporting into `core`.
    static void makeListeners(const std::shared_ptr<Core> &core);
};

// The "c2c_" or "group_" conversation id of the SDK.
QString providerConversationId(const ImConversationKey &key);

} // namespace orvat::tencentim
