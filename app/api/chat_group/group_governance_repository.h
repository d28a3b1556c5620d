#pragma once

#include "app/api/client/network_client.h"
#include "app/models/chat_group/chat_group_member.h"
#include "framework/async/clock.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Role changes and ownership transfers go through the server as management
// changes, which may stay pending while the IM side catches up; this reads
// and retries them, and serves the feed of management notices. Change
// objects and notice pages are the envelope's data, undecoded (a change has
// at least `id` and `status`). Every network failure is the client's
// ApiException, passed through.
class GroupGovernanceRepository
{
public:
    // How often and how far apart waitFor reads a change again.
    static constexpr int kMaxPolls = 6;
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    GroupGovernanceRepository(std::shared_ptr<NetworkClient> client, std::shared_ptr<Clock> clock);

    // `action`: "transfer", "admin" or "member". The idempotency key comes from
    // the change itself, so repeating it after an unknown outcome repeats the key.
    QCoro::Task<Json> submit(qint64 groupId, ChatGroupMember member, QString action);
    QCoro::Task<Json> pending(qint64 groupId);
    // The change once "completed". Polls at most kMaxPolls times, kPollInterval
    // apart, while `isWanted` answers true; fails with a business ApiException
    // whose message tells a change that needs attention from one still pending
    // (or no longer wanted).
    QCoro::Task<Json> waitFor(qint64 groupId, Json change, std::function<bool()> isWanted);
    QCoro::Task<Json> retry(qint64 groupId, QString changeId);

    // The management notices before `before` (the newest first page without it).
    QCoro::Task<Json> notices(std::optional<QString> before);
    QCoro::Task<> markRead(QList<qint64> ids);

    // The "Idempotency-Key" of submit: SHA-256 hex of
    // "governance:<group>:<target user>:<member version>:<action>".
    static QString submitKey(qint64 groupId, const ChatGroupMember &member, const QString &action);

private:
    static QCoro::Task<Json> poll(std::shared_ptr<NetworkClient> client,
                                  std::shared_ptr<Clock> clock, qint64 groupId, Json change,
                                  std::function<bool()> isWanted);
    static QCoro::Task<Json> retryChange(std::shared_ptr<NetworkClient> client, qint64 groupId,
                                         QString changeId);

    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<Clock> m_clock;
};

// One per session identity.
std::shared_ptr<GroupGovernanceRepository> makeGroupGovernanceRepository(Ref &ref);
inline const Provider<std::shared_ptr<GroupGovernanceRepository>>
    groupGovernanceRepositoryProvider(makeGroupGovernanceRepository);

// Raised by one to make every view of management notices reload: the
// conversation list after a governance change, the group settings and notice
// pages after their own changes. Views watch it.
inline const StateProvider<qint64> groupManagementNoticeRefreshProvider(qint64(0));

} // namespace orvat
