#pragma once

#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace orvat {

struct FriendRemarkState
{
    // By remark key: the friend's trimmed IM user id, else "business:" and
    // the friend's user id. Never blank, always trimmed.
    QHash<QString, QString> remarks;
    // By friend user id (as text), for the keys that have a remark.
    QHash<QString, QString> businessRemarks;

    friend bool operator==(const FriendRemarkState &, const FriendRemarkState &) = default;
};

// The user's private remarks on friends, kept in step with the service's
// private-chat preferences and with local edits. Started empty and unloaded
// for every session identity and sign-out; nothing is stored on the device.
// A refresh never overwrites a key changed locally after it started, a stale
// service version never overwrites a newer one, and the remark of a friend
// whose private chat ended is dropped at once.
class FriendConversationRemarks : public Notifier<FriendRemarkState>
{
public:
    // At once when loaded, else refresh().
    QCoro::Task<> ensureLoaded();
    // One run at a time (callers share it); nothing during a sign-out. A
    // failure leaves the store unloaded and reaches the caller.
    QCoro::Task<> refresh();
    // One remark known from a preference answer (after a load or a save).
    void offer(const QString &imUserId, const QString &remark, qint64 friendUserId, qint64 version,
               std::optional<qint64> readRevision = std::nullopt);

    bool isLoaded() const { return m_loaded; }
    qint64 revision() const { return m_revision; }

protected:
    FriendRemarkState build() override;

private:
    static QCoro::Task<> refreshRemarks(FriendConversationRemarks *self, NotifierLifetime alive);
    static QCoro::Task<> nothing();
    // The terminated-peer set changed: those entering or leaving it lose
    // their remark until the next refresh.
    void onRelationshipChange(const QSet<QString> &terminated);
    void setRemark(const QString &key, const QString &remark);
    void publish(QHash<QString, QString> remarks);

    QHash<QString, QString> m_remarks; // as published
    QHash<QString, QString> m_businessIndex;
    QHash<QString, qint64> m_knownVersions;
    QHash<QString, qint64> m_localRevisions;
    qint64 m_revision = 0;
    QSet<QString> m_terminatedPeers;
    bool m_loaded = false;
    qint64 m_relationshipEpoch = 0;
    quint64 m_buildToken = 0;
    SharedTask<void> m_refreshing;
};
inline const NotifierProvider<FriendConversationRemarks> friendConversationRemarksProvider;

// The remark key of a friend: the trimmed IM user id, else "business:" and
// the friend's user id.
QString friendRemarkKey(const QString &imUserId, qint64 friendUserId);

} // namespace orvat
