#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/group_message_user_profile.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_media.h"
#include "app/models/im/im_mention_entity.h"
#include "app/models/im/im_message.h"
#include "app/models/im/im_message_list.h"
#include "app/services/media/attachment_saver.h"
#include "app/services/media/chat_file_opener.h"
#include "app/services/voice/im_voice_playback.h"
#include "app/session/session_state.h"
#include "conversation_menu_entries.h"
#include "conversation_page_args.h"
#include "conversation_pin_state.h"
#include "engine/app_lifecycle.h"
#include "framework/async/stream.h"
#include "framework/async/timer_handle.h"
#include "framework/state/provider_container.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <vector>

namespace orvat {

class C2cReadReporter;
class C2cReadState;
class Clock;
class ConversationGroupContext;
class ConversationVoicePlayback;
class GroupReadState;
enum class ImConnectionState;

// What the composer holds; the page reads it when it sends.
struct ConversationComposerPayload
{
    QString text;
    QList<ImMentionEntity> mentions;
};

// The composer as the page state reaches it. Any part may be left empty.
struct ConversationComposerPort
{
    std::function<ConversationComposerPayload()> payload;
    // The field's text now, and clearing it.
    std::function<QString()> text;
    std::function<void()> clear;
};

// The one dialog a failed own message opens.
struct ConversationFailureDialog
{
    QString title;
    QString body;
    QString button;
};

// What the header above the oldest message shows.
enum class ConversationHistoryHeader { hidden, loading, retry, more };

// An action the page offers on one of its own local echoes.
enum class ConversationEchoAction { retry, removeLocal, copy };

// What the message actions reach outside the state. Empty parts take the
// app's own: the system clipboard, the save dialog with the attachment
// download, the desktop's default application.
struct ConversationActionPorts
{
    // False when the clipboard did not take the text.
    std::function<bool(const QString &)> copyText;
    std::function<QCoro::Task<bool>(QString name, AttachmentKind kind, QString url,
                                    SaveAttachmentOptions options)>
        saveAttachment;
    ChatFileOpener::Launcher launcher;
};

// The state and logic of one open conversation: it proves the account may
// still see it, fills the list (local cache first, then the IM service),
// pages older history, applies live events, reports reading and sends. The
// page widget owns it, shows what it reads from it, and feeds it the facts
// only a widget knows (scroll position, route, lifecycle, window metrics).
// Everything runs on the UI thread.
//
// One file per part: conversation_page_state.cpp (scope, what the page shows,
// loading, paging and recovery), conversation_page_live.cpp (merging and live
// events), conversation_page_read.cpp (read reporting), _sending.cpp (text
// and media through ChatMessageSender), _pins.cpp, _voice.cpp, _settings.cpp
// and conversation_message_actions.cpp.
class ConversationPageState : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 30;
    static constexpr int kRecalledIdLimit = 128;

    // Starts loading at once (as the page is created).
    ConversationPageState(ProviderContainer &container, ConversationPageArgs args,
                          QObject *parent = nullptr);
    ~ConversationPageState() override;

    const ConversationPageArgs &args() const { return m_args; }
    const ImConversationKey &conversation() const { return m_args.conversation; }
    bool isGroup() const;

    // What the page shows.
    const QList<ImMessagePtr> &messages() const { return m_messages; }
    bool loading() const { return m_loading; }
    // The page-level error that replaces the timeline, with "重试连接".
    std::optional<QString> errorText() const;
    bool snapshotShown() const { return m_snapshot; }
    bool recovering() const { return m_recovering; }
    ConversationHistoryHeader historyHeader() const;
    int newMessageCount() const { return m_newMessageCount; }
    // The title in order of preference (page title, else the kind's name) and
    // the avatar; remarks and overrides are the widget's to put first.
    QString title() const;
    std::optional<QString> pageTitle() const { return m_title; }
    std::optional<QString> avatarUrl() const { return m_avatar; }
    std::optional<ChatGroupDetail> groupDetail() const { return m_groupDetail; }
    bool sending() const { return m_sending; }
    bool sendWaitNotice() const { return m_sendWaitNotice; }
    // "发送耗时较长，仍在等待处理结果，请勿重复发送"
    static QString sendWaitText();
    // Why the composer cannot send, or nothing.
    std::optional<QString> disabledReason() const;
    bool composerEnabled() const;
    ImMessagePtr replyTarget() const { return m_replyTarget; }
    void setReplyTarget(ImMessagePtr message);
    // The draft behind a media echo, by the echo's message id.
    std::shared_ptr<const ImMediaDraft> mediaDraft(const QString &localId) const;
    const QSet<QString> &recalledIds() const { return m_recalledIdSet; }
    const QSet<QString> &recallsInProgress() const { return m_recallsInProgress; }
    void setRecallInProgress(const QString &providerMessageId, bool inProgress);
    bool hasText() const { return m_hasText; }
    // The failure code recorded for a failed local echo.
    std::optional<int> failureCode(const QString &localId) const;

    // Derived tests other parts of the page ask.
    bool usesReadCache() const;
    bool isC2cTerminated() const;
    bool isC2cBlocked() const;
    // The group-end text when this group's access ended on this device.
    std::optional<QString> groupEndText() const;
    bool canReportC2cRead() const;
    bool canReportGroupRead() const;
    bool guardConfirmed() const { return m_guardConfirmed; }
    // The read state the timeline labels own messages with: the peer's read
    // time (private chats) and the read counts (groups).
    const C2cReadState &peerReadState() const { return *m_peerReadState; }
    const GroupReadState &groupReadState() const { return *m_groupReadState; }
    // The read-members dialog refreshes the counts it shows.
    GroupReadState &groupReadState() { return *m_groupReadState; }

    // Widget facts.
    void setComposer(ConversationComposerPort port) { m_composer = std::move(port); }
    void composerTextChanged(const QString &text);
    void setNearEnd(bool nearEnd);
    void setHasScrollPosition(bool has) { m_hasScrollPosition = has; }
    // The user scrolled towards older messages and less than 80 px remain above.
    void onScrolledNearTop();
    void onReachedEnd();
    void setRouteCurrent(bool current);
    void setLifecycleState(AppLifecycleState state);
    void windowMetricsChanged();
    // A scroll to the end should jump: the window metrics changed less than 250 ms ago.
    bool metricsChangedRecently() const;

    // Actions.
    QCoro::Task<> connectAndLoad();
    void retry();
    QCoro::Task<> loadOlderMessages();
    QCoro::Task<> refreshAfterRecovery();
    void reloadAfterGuardReopened();
    void clearLocalSendHistory();
    void confirmMessageRecalled(const QString &providerMessageId);
    QCoro::Task<> refreshReadCache();
    void onEvent(const ImEvent &event);
    void scrollToBottom(bool onOpen = false);
    void dismissConversationInput();
    // Where back goes: "/messages", or nothing to pop (when `canPop`).
    std::optional<QString> returnTarget(bool canPop) const;

    // Sending.
    QCoro::Task<> send(ImMessagePtr retry = nullptr);
    QCoro::Task<bool> submitMedia(ImMediaDraft draft);
    QCoro::Task<> runMediaSend(QString localId, std::shared_ptr<ImMediaDraft> draft);
    void showMessageFailure(const ImMessagePtr &message);
    void failureDialogClosed() { m_failureDialogShown = false; }
    QList<ConversationEchoAction> echoActions(const ImMessagePtr &message) const;
    // Runs one echo action ("复制" is the widget's).
    void runEchoAction(const ImMessagePtr &message, ConversationEchoAction action);

    // Message actions.
    void setActionPorts(ConversationActionPorts ports) { m_actionPorts = std::move(ports); }
    // The menu of a message (empty: none opens); `link` is the link pressed.
    QList<ConversationMenuEntry> messageActions(const ImMessagePtr &message,
                                                std::optional<QUrl> link = std::nullopt) const;
    bool canDeleteMessage(const ImMessage &message) const;
    bool canReportMessage(const ImMessage &message) const;
    bool viewerCanManageMessagePins() const;
    bool canPinMessage(const ImMessage &message) const;
    const QSet<QString> &deletesInProgress() const { return m_deletesInProgress; }
    bool saving() const { return m_saving; }
    void copyMessage(const ImMessagePtr &message);
    void replyToMessage(const ImMessagePtr &message);
    // Asks the page to bring the replied message's row into view.
    void locateReply(const QString &providerMessageId);
    QCoro::Task<> revokeMessage(ImMessagePtr message);
    QCoro::Task<> deleteMessage(ImMessagePtr message);
    void hideMessageForCurrentPage(const ImMessagePtr &message);
    QCoro::Task<> saveAttachment(ImMessagePtr message, bool image);
    QCoro::Task<> openReceivedFile(ImMessagePtr message);
    // Whether the read-members dialog may open for the message.
    bool canShowGroupReadMembers(const ImMessagePtr &message) const;
    QCoro::Task<> openMessageProfile(ImMessagePtr message);
    void openUserProfile(qint64 userId);

    // Building blocks other parts of the page call.
    QList<ImMessagePtr> mergeMessages(const QList<ImMessagePtr> &incoming);
    QCoro::Task<std::optional<QString>> recheckRelationshipAfterFailure();
    void synchronizeC2cGuardInBackground();

    // Back from the group settings: the group context is read again and its
    // detail and title taken. False when the page or its session moved on or
    // no detail came back; a failed read reaches the caller.
    QCoro::Task<bool> refreshGroupContextAfterSettings();
    QCoro::Task<bool> sendConversationRead();
    QCoro::Task<bool> syncGroupReadReceipts();
    void markConversationRead();

    // Voice playback: a tap on a voice bubble plays, pauses or resumes it.
    const ImVoicePlaybackState &voicePlayback() const;
    void toggleVoicePlayback(const ImMessagePtr &message);
    ConversationVoicePlayback &voice() { return *m_voice; }

    // Pinned messages of a group (conversation_page_pins.cpp).
    const GroupPinBoard &pins() const { return m_pins; }
    bool isCurrentPinnedMessage(const ImMessage &message) const;
    // Reloads the pins; an answer older than the held pins loses. Nothing
    // when the page or the session generation moved on, or on failure.
    QCoro::Task<std::optional<GroupMessagePinState>>
    refreshGroupMessagePin(std::optional<qint64> expectedSessionGeneration = std::nullopt);
    // The menu's "置顶" / "取消置顶".
    QCoro::Task<> toggleMessagePin(ImMessagePtr message);
    // The list sheet's "取消置顶".
    QCoro::Task<> unpinPinnedEntry(GroupPinnedMessage pin);
    // "取消全部置顶": the pins the confirmation dialog is about, when it may
    // open now (it is then marked open until unpinAllConfirmationClosed).
    std::optional<GroupMessagePinState> beginUnpinAllConfirmation();
    void unpinAllConfirmationClosed();
    QCoro::Task<> unpinAll(GroupMessagePinState state);
    // A tap on the banner: the next pin, and a jump to it.
    void cyclePinnedMessage();
    // Brings the pinned message into view, fetching it when it is not listed.
    QCoro::Task<> locatePinnedMessage(GroupPinnedMessage pin);
    // Asks for the listed message's row; false when it is not listed.
    bool scrollToLoadedMessage(const QString &providerMessageId);
    // Whether the pin list may open now (it is then marked open until pinListClosed).
    bool beginPinListOpen();
    void pinListClosed();
    // The group context: member profiles, the viewer's role, the restriction
    // and the mention search (conversation_group_context.cpp).
    ConversationGroupContext &groupContext() { return *m_group; }
    const ConversationGroupContext &groupContext() const { return *m_group; }
    std::optional<GroupMessageRole> viewerGroupRole() const;

signals:
    // Anything readable above changed (coalesced to one per turn).
    void changed();
    void toast(const QString &text);
    void scrollToEnd(bool onOpen);
    void failureDialog(const ConversationFailureDialog &dialog);
    // Input panels close.
    void inputDismissed();
    // A reply target was chosen: the field takes the focus.
    void replyTargetChosen();
    // Message actions: the open action menu closes; the row of the list
    // comes into view; a route is pushed.
    void actionMenuClosed();
    void revealRow(int row);
    void routeRequested(const QString &path);
    void voicePlaybackChanged(const ImVoicePlaybackState &state);

private:
    struct Scope
    {
        QString userId;
        qint64 generation = 0;
        friend bool operator==(const Scope &, const Scope &) = default;
    };
    using Alive = std::shared_ptr<bool>;

    std::optional<Scope> currentScope() const;
    bool isCurrentScope(const Scope &scope) const;
    // Static: a load resumed after the page has gone calls them to find that
    // out, and a member call on a destroyed object is itself undefined.
    static void requireScope(const ConversationPageState *self, const Alive &alive,
                             const Scope &scope, bool requireActiveC2c = true);
    static void requireGeneration(const ConversationPageState *self, const Alive &alive,
                                  qint64 generation);
    void requireActiveC2c() const;
    bool guardSyncReady() const;
    bool offlineFirst() const;
    std::shared_ptr<Clock> clock() const;
    QString groupHistoryKey() const;
    void touch();
    void setError(std::exception_ptr error);
    void clearError() { m_error = nullptr; }
    static bool isTransient(const std::exception_ptr &error);
    void listenToStores();
    void listenToStreams();

    QCoro::Task<std::optional<ChatGroupDetail>> loadGroupContext(bool forceVerify = false);
    QCoro::Task<QList<ImMessagePtr>> readCache(ImMessagePtr before, int limit);
    QCoro::Task<std::optional<QString>> metadataTitle(std::optional<QString> *avatar);
    // `withdraw`: the chat counts as unconfirmed until the run ends; only for
    // callers that read the history again afterwards, as events meanwhile are
    // not shown.
    QCoro::Task<> synchronizeC2cGuard(bool withdraw);
    QCoro::Task<> spawnedSendConversationRead();
    void finishLoad();
    void applyGroupReceipts(const QList<ImGroupReadReceipt> &receipts);
    void createReadState();
    void reconcileMediaEcho(QList<ImMessagePtr> &list, const ImMessagePtr &message);
    void removeFromList(QList<ImMessagePtr> &list, const QString &id) const;
    void dropReplyTargetIfGone();
    void emptyForEnd(const QString &text);
    void onSessionIdentity(const SessionIdentity &identity);
    void onGroupAccessChanged();
    void onGuardReadyChanged(bool ready);
    void onGuardSnapshotChanged(bool couldOpenBefore);
    void onTerminatedPeersChanged(bool wasTerminated);
    void onConnectionState(ImConnectionState previous, ImConnectionState next);

    // Message actions.
    QCoro::Task<bool> reconcileUnknownRecall(QString providerMessageId, Scope scope);
    QCoro::Task<bool> saveThroughPorts(QString name, AttachmentKind kind, QString url,
                                       SaveAttachmentOptions options);
    ChatFileOpener fileOpener() const;

    // Sending.
    ImMessagePtr textEcho(const QString &localId, const QString &text,
                          std::optional<ImReplyReference> reply, QList<ImMentionEntity> mentions,
                          std::shared_ptr<const ImContentShare> share, const QDateTime &at) const;
    void startSendWait();
    void finishSendWait();
    void updateLocalText(const ImMessagePtr &echo, ImMessageDeliveryState state,
                         const Scope &scope);
    QCoro::Task<bool> ensureC2cSendAuthorization();
    QCoro::Task<std::optional<QString>> refreshGroupSendAuthorization();
    QCoro::Task<> showSendFailureAfterRecheck(Scope scope, std::exception_ptr failure);
    void finishTextSend(const Scope &scope, const QString &localId, qint64 epoch);
    void releaseMedia(const std::shared_ptr<ImMediaDraft> &draft);
    void releaseIdleMediaSources();

    // Pinned messages.
    void removePinOf(const QString &providerMessageId);
    std::optional<QString> pinViewerRole() const;
    QCoro::Task<> refreshPinsInBackground(qint64 generation);
    QCoro::Task<> showPinFailure(std::exception_ptr failure, Scope scope, QString otherwise);
    void finishPinMutation(const Scope &scope);
    // Group context.
    friend class ConversationGroupContext;
    // Profiles and pins of what a load brought, without waiting.
    void loadGroupMessageContext(const QList<ImMessagePtr> &messages);
    QCoro::Task<> refreshPinsForGroupContext(qint64 generation);
    void resolveMemberProfiles(const ImMessagePtr &message);
    void scheduleMuteExpiryRefresh();
    // The capture side of the group context.
    void captureSurfaceVisibilityChanged();
    void startCaptureRehydration();
    void cancelCaptureRetry();
    void prepareCaptureContext(bool refresh);
    void resetCaptureContextRetries();
    void clearCaptureRehydrationMark();
    void createVoicePlayback();
    void stopVoicePlayback();
    void wakeReadReporters();
    void requestGroupReport();
    void invalidateGroupReadQueries();

    ProviderContainer &m_container;
    ConversationPageArgs m_args;
    Alive m_alive = std::make_shared<bool>(true);
    SessionIdentity m_pageIdentity;
    ConversationComposerPort m_composer;
    ProviderSubscription m_voiceController;
    std::unique_ptr<ConversationVoicePlayback> m_voice;
    std::unique_ptr<C2cReadState> m_peerReadState;
    std::unique_ptr<GroupReadState> m_groupReadState;
    std::unique_ptr<C2cReadReporter> m_groupReadReporter;
    std::unique_ptr<C2cReadReporter> m_readReporter;
    std::vector<ProviderSubscription> m_storeListeners;
    std::vector<StreamSubscription> m_streams;
    bool m_changePending = false;

    // Keeps merging the long list cheap: it knows the list it gave last.
    ImMessageMerger m_merger;
    QList<ImMessagePtr> m_messages;
    bool m_loading = true;
    std::exception_ptr m_error;
    bool m_snapshot = false;
    bool m_recovering = false;
    bool m_guardConfirmed = false;
    std::optional<QString> m_sdkCursor;
    bool m_sdkExhausted = false;
    bool m_olderLoading = false;
    bool m_noMoreHistory = false;
    bool m_olderFailed = false;
    qint64 m_olderRequests = 0;
    qint64 m_sendEpoch = 0;
    int m_newMessageCount = 0;
    std::optional<ChatGroupDetail> m_groupDetail;
    bool m_groupEnded = false;
    QStringList m_recalledIds; // oldest first
    QSet<QString> m_recalledIdSet;
    QSet<QString> m_recallsInProgress;
    QSet<QString> m_hiddenIdentities;
    QHash<QString, QSet<QString>> m_localTextEchoes;
    QHash<QString, std::shared_ptr<ImMediaDraft>> m_mediaDrafts;
    std::set<std::shared_ptr<ImMediaDraft>> m_activeDrafts;
    std::set<std::shared_ptr<ImMediaDraft>> m_draftsInFlight;
    ImMessagePtr m_replyTarget;
    std::optional<QString> m_title;
    std::optional<QString> m_avatar;
    bool m_hasText = false;
    qint64 m_metricsAtMs = -1000;
    bool m_nearEnd = true;
    bool m_hasScrollPosition = false;
    bool m_routeCurrent = true;
    std::optional<AppLifecycleState> m_lifecycle;

    bool m_sending = false;
    bool m_sendWaitNotice = false;
    TimerHandle m_sendWaitTimer;
    std::optional<QString> m_inFlightText;
    std::optional<QString> m_inFlightMedia;
    QList<ImMessagePtr> m_queuedTextEchoes;
    QList<ImMessagePtr> m_queuedMediaEchoes;
    QHash<QString, std::optional<int>> m_failureCodes;
    bool m_failureDialogShown = false;

    // Message actions.
    ConversationActionPorts m_actionPorts;
    QSet<QString> m_deletesInProgress;
    bool m_saving = false;
    bool m_openingProfile = false;

    // Pinned messages.
    GroupPinBoard m_pins;
    // Group context.
    std::unique_ptr<ConversationGroupContext> m_group;
};

} // namespace orvat
