#pragma once

#include "app/api/chat_group/chat_group_repository.h"
#include "app/models/chat_group/chat_group_creation_bootstrap.h"
#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "framework/async/cancellation_token.h"
#include "framework/async/clock.h"
#include "framework/state/provider.h"

#include <QList>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// Where a group's IM side stands for the viewer.
enum class ChatGroupReadinessState { syncing, ready, failed, timedOut };

struct ChatGroupReadinessResult
{
    ChatGroupReadinessState state = ChatGroupReadinessState::syncing;
    // The last detail read.
    ChatGroupDetail detail;

    bool canEnterChat() const;

    friend bool operator==(const ChatGroupReadinessResult &,
                           const ChatGroupReadinessResult &) = default;
};

// The one failure a cancelled wait ends with; callers stay silent on it.
class ChatGroupReadinessCancelledException : public std::runtime_error
{
public:
    ChatGroupReadinessCancelledException();
};

// One-shot: the first cancel() sticks. Copies share the state, so the screen
// that started a wait cancels it by cancelling its own copy.
class ChatGroupReadinessCancellationToken
{
public:
    void cancel() { m_token.cancel(); }
    bool isCancelled() const { return m_token.isCancelled(); }
    // Throws ChatGroupReadinessCancelledException once cancelled.
    void throwIfCancelled() const;
    // For racing a delay against the cancellation.
    const CancellationToken &token() const { return m_token; }

private:
    CancellationToken m_token;
};

// The readiness of one detail: enterable with a non-blank IM id is ready; an
// inactive group or a failed sync (the group's or the viewer's) has failed;
// anything else is still syncing.
ChatGroupReadinessState evaluateChatGroupReadiness(const ChatGroupDetail &detail);

class ChatGroupReadinessService
{
public:
    virtual ~ChatGroupReadinessService() = default;

    // Reads the group until its chat can be entered or it failed, at most
    // kMaxAttempts times kAttemptInterval apart. An id of 0 or less raises
    // ArgumentError at once; a cancelled token ends the wait with
    // ChatGroupReadinessCancelledException (also while a read runs: its
    // answer is dropped); a read's ApiException ends it too.
    virtual QCoro::Task<ChatGroupReadinessResult>
    waitUntilReady(qint64 chatGroupId, ChatGroupReadinessCancellationToken token) = 0;
};

class NetworkChatGroupReadinessService final : public ChatGroupReadinessService
{
public:
    static constexpr int kMaxAttempts = 30;
    static constexpr std::chrono::milliseconds kAttemptInterval{2000};

    // Resumes after the delay; fails with CancelledException as soon as the
    // token is cancelled.
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds, CancellationToken)>;

    // Without a delay function the clock's sleep spaces the reads.
    NetworkChatGroupReadinessService(std::shared_ptr<ChatGroupRepository> repository,
                                     std::shared_ptr<Clock> clock, Delay delay = {});

    QCoro::Task<ChatGroupReadinessResult>
    waitUntilReady(qint64 chatGroupId, ChatGroupReadinessCancellationToken token) override;

private:
    static QCoro::Task<ChatGroupReadinessResult>
    runWait(std::shared_ptr<ChatGroupRepository> repository, Delay delay, qint64 chatGroupId,
            ChatGroupReadinessCancellationToken token);

    std::shared_ptr<ChatGroupRepository> m_repository;
    Delay m_delay;
};

// Over the session's group repository and the app clock.
std::shared_ptr<ChatGroupReadinessService> makeChatGroupReadinessService(Ref &ref);
inline const Provider<std::shared_ptr<ChatGroupReadinessService>>
    chatGroupReadinessServiceProvider(makeChatGroupReadinessService);

// An active group whose active member the viewer is, as owner or administrator.
bool isManagedActiveChatGroup(const ChatGroupSummary &summary);

// Every group the viewer manages, from the bootstrap's first page on through
// the managed-only list, once per id (a later page's entry wins), sorted by
// id. Stops at the first page without more, without a cursor or with a cursor
// already followed, so a server that repeats itself cannot make it loop.
QCoro::Task<QList<ChatGroupSummary>>
collectManagedChatGroups(std::shared_ptr<ChatGroupRepository> repository,
                         ChatGroupCreationBootstrap bootstrap);

} // namespace orvat
