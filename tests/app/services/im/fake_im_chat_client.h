#pragma once

#include "app/api/im/im_chat_client.h"
#include "app/models/im/im_client_exception.h"
#include "framework/async/clock.h"
#include "framework/async/shared_task.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>

namespace orvat::test {

// How the next call of a method ends: after `delay`, it hangs (until the test
// releases it), fails with `error` or succeeds.
struct FakeImOutcome
{
    std::chrono::milliseconds delay{0};
    bool hang = false;
    std::exception_ptr error;
};

// One call, with the monotonic time it was made at.
struct FakeImCall
{
    QString method;
    QString detail; // the IM user id of a login, the key of a conversation call...
    std::chrono::milliseconds at{0};
};

// A presence transport whose answers a test scripts and whose pushed changes
// it sends by hand.
class FakeImPresenceTransport final : public ImPresenceTransport
{
public:
    explicit FakeImPresenceTransport(std::shared_ptr<Clock> clock);

    QCoro::Task<ImUserPresence> query(QString userId) override;
    QCoro::Task<> subscribe(QString userId) override;
    QCoro::Task<> unsubscribe(QString userId) override;
    Stream<Changes> changes() const override { return m_changes.stream(); }
    void dispose() override { m_disposed = true; }

    // Scripted in order per method ("query", "subscribe", "unsubscribe").
    void script(const QString &method, FakeImOutcome outcome);
    ImUserPresence presence = ImUserPresence::online;
    void releaseHung() { std::exchange(m_hangRelease, SharedTaskSource<>()).setDone(); }
    void push(const Changes &changes) { m_changes.add(changes); }
    void failChanges() { m_changes.addError(std::make_exception_ptr(std::runtime_error("lost"))); }

    QList<FakeImCall> calls;
    bool disposed() const { return m_disposed; }

private:
    static QCoro::Task<> perform(FakeImPresenceTransport *self, QString method, QString userId);

    std::shared_ptr<Clock> m_clock;
    StreamController<Changes> m_changes;
    QHash<QString, std::deque<FakeImOutcome>> m_outcomes;
    SharedTaskSource<> m_hangRelease;
    bool m_disposed = false;
};

// The IM client at its interface, for tests of what sits on it: scripted
// outcomes per method, states and events emitted by hand, and a log of calls.
// Unscripted calls succeed at once with the values set below.
class FakeImChatClient final : public ImChatClient
{
public:
    explicit FakeImChatClient(std::shared_ptr<Clock> clock);

    // Outcomes, consumed in order per method name (the interface's names).
    void script(const QString &method, FakeImOutcome outcome);
    void failNext(const QString &method, const ImClientException &error,
                  std::chrono::milliseconds after = std::chrono::milliseconds(0));
    void hangNext(const QString &method);
    void delayNext(const QString &method, std::chrono::milliseconds delay);
    // Hung calls (the presence transport's too) go on; a test that hangs a
    // call releases it before it ends.
    void releaseHung();

    void emitState(ImConnectionState state) { m_states.add(state); }
    void emitEvent(const ImEvent &event) { m_events.add(event); }

    // Every call, oldest first.
    QList<FakeImCall> calls;
    QStringList methods() const;
    int count(const QString &method) const;
    void clearCalls() { calls.clear(); }

    // What unscripted calls answer.
    ImSdkLoginStatus loginStatus = ImSdkLoginStatus::loggedIn;
    QList<ImMessagePtr> messages;
    QList<ImConversation> conversations;
    QHash<QString, bool> pinStates;
    // What the next local clean-ups answer, in order; then "complete".
    std::deque<ImLocalC2cCleanupResult> cleanupResults;
    // The cursor each local clean-up was given.
    QList<std::optional<QString>> cleanupCursors;
    std::shared_ptr<FakeImPresenceTransport> presence;
    // A login also reports "connecting" then "connected", as the SDK client does.
    bool reportsLoginStates = true;

    Stream<ImConnectionState> connectionStates() const override { return m_states.stream(); }
    Stream<ImEvent> events() const override { return m_events.stream(); }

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
    // Logs the call and plays its scripted outcome.
    QCoro::Task<> perform(QString method, QString detail);
    QCoro::Task<> login(QString method, ImSession session);

    std::shared_ptr<Clock> m_clock;
    StreamController<ImConnectionState> m_states;
    StreamController<ImEvent> m_events;
    QHash<QString, std::deque<FakeImOutcome>> m_outcomes;
    SharedTaskSource<> m_hangRelease;
};

} // namespace orvat::test
