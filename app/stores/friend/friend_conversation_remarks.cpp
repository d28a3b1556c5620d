/*
 * Merges friend remarks from two sources, a paged read of the chat preferences and single offers,
 * into one published state. Each key carries two guards: the highest service version accepted, and
 * a local revision drawn from one rising counter, which tells whether the key changed after a read
 * began. Changes in the terminated peers raise the same revisions, so a running refresh cannot
 * bring a dropped remark back. Changes reach listeners through publish(), which derives the
 * user-id map from the key map.
 */
#include "friend_conversation_remarks.h"

#include "app/api/im/im_repository_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"

namespace orvat {

namespace {

// A peer named by either source counts as terminated, so one that leaves only one of them stays in
// the set.
QSet<QString> terminatedPeersOf(const Ref &ref)
{
    return ref.read(c2cTerminatedPeersProvider) +
           ref.read(c2cGuardSnapshotProvider).terminatedPeers();
}

} // namespace

QString friendRemarkKey(const QString &imUserId, qint64 friendUserId)
{
    // An IM id " u7 " gives "u7"; a blank one with friend 42 gives "business:42".
    const QString trimmed = imUserId.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("business:") + QString::number(friendUserId)
                             : trimmed;
}

FriendRemarkState FriendConversationRemarks::build()
{
    ref().watch(sessionIdentityProvider);
    ref().watch(sessionTerminationBarrierProvider);
    m_remarks.clear();
    m_businessIndex.clear();
    m_knownVersions.clear();
    m_localRevisions.clear();
    m_loaded = false;
    // A refresh still running from before this build sees a different token at its next check and
    // stops without publishing.
    ++m_buildToken;
    m_refreshing = SharedTask<void>();
    // Read and listened to rather than watched: a guard change must only drop the peers concerned,
    // while a rebuild would empty the whole store.
    m_terminatedPeers = terminatedPeersOf(ref());
    const auto changed = [this](const auto *, const auto &) {
        onRelationshipChange(terminatedPeersOf(ref()));
    };
    ref().listen(c2cTerminatedPeersProvider, changed);
    ref().listen(c2cGuardSnapshotProvider, changed);
    return {};
}

QCoro::Task<> FriendConversationRemarks::nothing()
{
    co_return;
}

QCoro::Task<> FriendConversationRemarks::ensureLoaded()
{
    if (m_loaded)
        return nothing();
    return refresh();
}

QCoro::Task<> FriendConversationRemarks::refresh()
{
    if (isDisposed() || ref().read(sessionTerminationBarrierProvider))
        return nothing();
    // A finished run is never reused, so a call after it, or after a failure, starts a new read.
    if (!m_refreshing.isValid() || m_refreshing.isDone())
        m_refreshing = SharedTask<void>(refreshRemarks(this, lifetime()));
    return m_refreshing.result();
}

QCoro::Task<> FriendConversationRemarks::refreshRemarks(FriendConversationRemarks *self,
                                                        NotifierLifetime alive)
{
    const SessionIdentity identity = self->ref().read(sessionIdentityProvider);
    const quint64 token = self->m_buildToken;
    // Taken before the first page is requested: a key whose revision is above this value changed
    // while the read was under way.
    const qint64 readRevision = self->m_revision;
    const qint64 epoch = self->m_relationshipEpoch;
    const std::shared_ptr<ConversationPreferenceRepository> repository =
        self->ref().read(conversationPreferenceRepositoryProvider);
    // Tested after each page arrives. The lifetime comes first because self may no longer be used
    // once the notifier is gone.
    const auto superseded = [&] {
        return !alive || self->m_buildToken != token ||
               self->ref().read(sessionIdentityProvider) != identity;
    };

    struct Fetched
    {
        QString remark;
        qint64 version = 0;
    };
    QHash<QString, Fetched> fetched;
    std::optional<QString> cursor;
    QSet<QString> seenCursors;
    while (true) {
        const CursorPage<ConversationPreferenceSnapshot> page =
            co_await repository->fetch(cursor, ConversationPreferenceType::c2c);
        if (superseded())
            co_return;
        for (const ConversationPreferenceSnapshot &item : page.items) {
            const QString key =
                friendRemarkKey(item.providerId.value_or(QString()), item.id.toLongLong());
            // If two items share a key, the later one in page order wins.
            fetched.insert(key, Fetched{item.conversationRemark.value_or(QString()), item.version});
            // Filled page by page, but listeners see the new entries only at the next publish().
            self->m_businessIndex.insert(item.id, key);
        }
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        if (!page.hasMore || next.isEmpty())
            break;
        // A cursor that comes round again: the list is incomplete, and remarks
        // missing from it would be taken as removed.
        if (seenCursors.contains(next))
            co_return;
        seenCursors.insert(next);
        cursor = next;
    }

    // The merge works on a copy and covers keys that are shown, have a known version or were
    // fetched, so that a remark missing from the complete list is found and removed.
    QHash<QString, QString> remarks = self->m_remarks;
    QSet<QString> keys(self->m_remarks.keyBegin(), self->m_remarks.keyEnd());
    for (auto it = self->m_knownVersions.cbegin(); it != self->m_knownVersions.cend(); ++it)
        keys.insert(it.key());
    for (auto it = fetched.cbegin(); it != fetched.cend(); ++it)
        keys.insert(it.key());
    for (const QString &key : keys) {
        // With readRevision 5, a key offered meanwhile has revision 6 or more and is left alone;
        // one at 5 or below takes the fetched value.
        if (self->m_localRevisions.value(key, 0) > readRevision)
            continue; // changed here after this refresh started
        if (self->m_terminatedPeers.contains(key)) {
            remarks.remove(key);
            continue;
        }
        const auto found = fetched.constFind(key);
        if (found == fetched.cend()) {
            remarks.remove(key);
            // The version is forgotten too, so if the preference reappears it is accepted whatever
            // its version.
            self->m_knownVersions.remove(key);
            continue;
        }
        // Only a lower version is skipped; an equal one is applied again.
        if (self->m_knownVersions.contains(key) &&
            found->version < self->m_knownVersions.value(key))
            continue;
        self->m_knownVersions.insert(key, found->version);
        const QString trimmed = found->remark.trimmed();
        if (trimmed.isEmpty())
            remarks.remove(key);
        else
            remarks.insert(key, trimmed);
        // A merged key counts as changed now, so an offer based on a read from before this point
        // is refused.
        self->m_localRevisions.insert(key, ++self->m_revision);
    }
    // If the terminated peers changed during the run, the keys skipped for it may lack their
    // remark, so the store stays unloaded and the next ensureLoaded() reads again.
    self->m_loaded = self->m_relationshipEpoch == epoch;
    self->publish(std::move(remarks));
}

void FriendConversationRemarks::offer(const QString &imUserId, const QString &remark,
                                      qint64 friendUserId, qint64 version,
                                      std::optional<qint64> readRevision)
{
    // There is no "business:" fallback here: an offer without an IM user id is ignored.
    const QString key = imUserId.trimmed();
    if (key.isEmpty() || m_terminatedPeers.contains(key))
        return;
    if (readRevision && m_localRevisions.value(key, 0) > *readRevision)
        return;
    // With version 7 known, an offer of 6 is dropped and one of 7 is applied.
    if (m_knownVersions.contains(key) && version < m_knownVersions.value(key))
        return;
    m_knownVersions.insert(key, version);
    if (friendUserId > 0)
        m_businessIndex.insert(QString::number(friendUserId), key);
    setRemark(key, remark);
}

void FriendConversationRemarks::setRemark(const QString &key, const QString &remark)
{
    QHash<QString, QString> remarks = m_remarks;
    const QString trimmed = remark.trimmed();
    if (trimmed.isEmpty())
        remarks.remove(key);
    else
        remarks.insert(key, trimmed);
    m_localRevisions.insert(key, ++m_revision);
    publish(std::move(remarks));
}

void FriendConversationRemarks::onRelationshipChange(const QSet<QString> &terminated)
{
    if (terminated == m_terminatedPeers)
        return;
    // The peers in exactly one of the two sets: going from {a, b} to {b, c} moves a and c, while b
    // keeps its state.
    const QSet<QString> moved = (terminated - m_terminatedPeers) + (m_terminatedPeers - terminated);
    m_terminatedPeers = terminated;
    ++m_relationshipEpoch;
    QHash<QString, QString> remarks = m_remarks;
    for (const QString &peer : moved) {
        remarks.remove(peer);
        m_knownVersions.remove(peer);
        // The raised revision makes a refresh already running skip this peer, since its pages may
        // predate the change.
        m_localRevisions.insert(peer, ++m_revision);
    }
    publish(std::move(remarks));
}

void FriendConversationRemarks::publish(QHash<QString, QString> remarks)
{
    m_remarks = std::move(remarks);
    FriendRemarkState next;
    next.remarks = m_remarks;
    // Index entries whose key has no remark are left out but stay in the index, ready for a remark
    // that arrives later.
    for (auto it = m_businessIndex.cbegin(); it != m_businessIndex.cend(); ++it) {
        const auto remark = m_remarks.constFind(it.value());
        if (remark != m_remarks.cend())
            next.businessRemarks.insert(it.key(), *remark);
    }
    setState(std::move(next));
}

} // namespace orvat
