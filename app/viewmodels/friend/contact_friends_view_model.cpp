/*
 * Matches address-book numbers against the service and publishes the outcome as one state. scan()
 * checks the notice version and the purpose proof, reads the contacts into m_read, then passes
 * through matchNextRun and matchBatches; continueMatching takes the next slice at m_cursor, and
 * retryFailed resends what m_failed holds. The private fields are the working copy, so a change to
 * them stays unseen until publish() runs. The coroutines are static and carry a lifetime and a
 * Run: after a wait they test the lifetime first, then isCurrent, before they touch the object
 * again.
 */
#include "contact_friends_view_model.h"

#include "app/api/friend/contact_discovery_repository.h"
#include "app/api/friend/friend_repository.h"
#include "app/services/friend/friend_contact_service.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/session_store.h"

#include <algorithm>
#include <utility>

namespace orvat {

namespace {

const QString kPurpose = QStringLiteral("contact_match");

// A task that is already finished, so a plain method can turn a call down and still hand its
// caller something to await.
QCoro::Task<> nothing()
{
    co_return;
}

// mid() clips at the end of the list, so 450 contacts give batches of 200, 200 and 50, and an
// empty list gives none.
QList<QList<FriendContactPhone>> batchesOf(const QList<FriendContactPhone> &contacts)
{
    QList<QList<FriendContactPhone>> batches;
    for (qsizetype at = 0; at < contacts.size(); at += ContactFriendsViewModel::batchSize)
        batches.append(contacts.mid(at, ContactFriendsViewModel::batchSize));
    return batches;
}

// One ask of the service, with a proof of the purpose's consent made for it.
QCoro::Task<QList<FriendCandidate>> matched(Ref ref, QList<FriendContactPhone> contacts,
                                            CancellationToken token)
{
    const std::shared_ptr<FriendRepository> friends = ref.read(friendRepositoryProvider);
    // If no proof can be made, the exception leaves through this task and the awaiting caller
    // treats it as a request that failed.
    OrderedJson proof = ref.read(legalRuntimeProvider)->purposeProof(kPurpose, true);
    co_return co_await friends->matchFriendContacts(std::move(contacts), std::move(proof), token);
}

} // namespace

ContactFriendsViewModel::~ContactFriendsViewModel()
{
    m_run.token.cancel();
}

ContactFriendsState ContactFriendsViewModel::build()
{
    // Another account (or the page going away) ends whatever ran before.
    ref().watch(sessionIdentityProvider);
    ref().onDispose([this] { cancelRun(); });
    // A rebuild reuses this object, so the old run and its results have to go before the empty
    // state is returned.
    cancelRun();
    reset();
    return {};
}

ContactFriendsViewModel::Run ContactFriendsViewModel::newRun()
{
    // A cancelled token can't serve again, so the old one is cancelled and a new one takes its
    // place. The raised generation also shuts out a coroutine that still holds the earlier Run.
    m_run.token.cancel();
    m_run = Run{CancellationToken(), m_run.generation + 1};
    return m_run;
}

bool ContactFriendsViewModel::isCurrent(const Run &run) const
{
    return !isDisposed() && run.generation == m_run.generation && !run.token.isCancelled();
}

void ContactFriendsViewModel::cancelRun()
{
    m_run.token.cancel();
    // Leaves m_run itself not current, because its token is cancelled; refreshCandidate relies on
    // this to do nothing until a new run begins.
    ++m_run.generation;
}

void ContactFriendsViewModel::reset()
{
    m_busy = false;
    m_matches.clear();
    m_matchIndex.clear();
    m_read.reset();
    m_cursor = 0;
    m_processed = 0;
    m_failed.clear();
    m_error.reset();
}

void ContactFriendsViewModel::publish()
{
    ContactFriendsState next;
    next.matches = m_matches;
    next.busy = m_busy;
    if (m_read) {
        next.permissionState = m_read->permissionState;
        next.readCount = int(m_read->contacts.size());
        // The cursor moves when a run is taken, not when it is answered: with 1250 numbers read
        // and the cursor at 1000 this is 250, even if some of those batches failed.
        next.remainingCount = std::max(0, next.readCount - m_cursor);
        next.skippedCount = m_read->skippedCount;
        next.truncated = m_read->truncated;
        next.hasRead = true;
    }
    next.processedCount = m_processed;
    next.failedBatchCount = int(m_failed.size());
    next.errorMessage = m_error;
    setState(std::move(next));
}

void ContactFriendsViewModel::fail(const Run &run, const QString &message)
{
    // An older operation that fails late must not clear the busy flag or put its error over a
    // newer one's state.
    if (!isCurrent(run))
        return;
    m_busy = false;
    m_error = message;
    publish();
}

void ContactFriendsViewModel::clear()
{
    cancelRun();
    reset();
    publish();
}

QCoro::Task<> ContactFriendsViewModel::scan()
{
    if (m_busy || ref().read(sessionTerminationBarrierProvider))
        return nothing();
    // Cancels and resets before the new run is made; the other order would cancel the run just
    // started.
    clear();
    const Run run = newRun();
    m_busy = true;
    publish();
    return runScan(this, lifetime(), run);
}

QCoro::Task<> ContactFriendsViewModel::runScan(ContactFriendsViewModel *self,
                                               NotifierLifetime alive, Run run)
{
    const QString unavailable = QStringLiteral("通讯录好友功能暂不可用，仍可使用搜索和基础聊天");
    try {
        const std::shared_ptr<ContactDiscoveryRepository> discovery =
            self->ref().read(contactDiscoveryRepositoryProvider);
        const ContactDiscoverySettings settings = co_await discovery->fetch();
        if (!alive || !self->isCurrent(run))
            co_return;
        if (settings.requiredNoticeVersion != kContactDiscoveryNoticeVersion) {
            self->fail(run, QStringLiteral("通讯录好友功能暂未开放，仍可使用搜索和基础聊天"));
            co_return;
        }
        // Throws when the purpose has no proof to send.
        self->ref().read(legalRuntimeProvider)->purposeProof(kPurpose, true);
    } catch (...) {
        // The lifetime comes first because self may be gone by now; fail() then checks the run
        // itself.
        if (alive)
            self->fail(run, unavailable);
        co_return;
    }

    std::optional<FriendContactReadResult> read;
    try {
        const std::shared_ptr<FriendContactService> contacts =
            self->ref().read(friendContactServiceProvider);
        read = co_await contacts->requestAndRead(true);
    } catch (...) {
        if (alive)
            self->fail(run, QStringLiteral("读取通讯录失败，请稍后重试"));
        co_return;
    }
    if (!alive || !self->isCurrent(run))
        co_return;
    self->m_read = std::move(read);
    // Without permission there is nothing to match, but m_read is kept so that the page can show
    // the permission state.
    if (self->m_read->permissionState != FriendContactPermissionState::granted) {
        self->m_busy = false;
        self->publish();
        co_return;
    }
    co_await matchNextRun(self, alive, run);
}

QCoro::Task<> ContactFriendsViewModel::continueMatching()
{
    if (m_busy || !m_read)
        return nothing();
    return matchNextRun(this, lifetime(), newRun());
}

// Needs m_read to be set, which both callers ensure. With 1250 numbers the first run takes 0 to
// 1000 as five batches, the next takes 1000 to 1250 as batches of 200 and 50, and a further one
// sends nothing.
QCoro::Task<> ContactFriendsViewModel::matchNextRun(ContactFriendsViewModel *self,
                                                    NotifierLifetime alive, Run run)
{
    const QList<FriendContactPhone> &read = self->m_read->contacts;
    const int start = std::min(self->m_cursor, int(read.size()));
    const int end = std::min(start + runSize, int(read.size()));
    // Moved before anything is sent, so a failed batch is reached again through m_failed and not
    // through the next run.
    self->m_cursor = end;
    co_await matchBatches(self, alive, run, batchesOf(read.mid(start, end - start)));
}

QCoro::Task<> ContactFriendsViewModel::retryFailed()
{
    if (m_busy || m_failed.isEmpty())
        return nothing();
    // Emptied before sending, since matchBatches appends whatever fails again; otherwise those
    // batches would be listed twice.
    QList<QList<FriendContactPhone>> batches = std::exchange(m_failed, {});
    return matchBatches(this, lifetime(), newRun(), std::move(batches));
}

QCoro::Task<> ContactFriendsViewModel::matchBatches(ContactFriendsViewModel *self,
                                                    NotifierLifetime alive, Run run,
                                                    QList<QList<FriendContactPhone>> batches)
{
    // Batches go one after another. The list is this coroutine's own parameter, so the reference
    // to a batch stays valid across the wait.
    for (const QList<FriendContactPhone> &batch : std::as_const(batches)) {
        if (!alive || !self->isCurrent(run))
            co_return;
        // continueMatching and retryFailed arrive here with the flag still down, so it is raised
        // before the first wait to turn away a second call.
        self->m_busy = true;
        self->publish();
        std::optional<QList<FriendCandidate>> answer;
        try {
            answer = co_await matched(self->ref(), batch, run.token);
        } catch (...) {
            // No answer keeps the batch as failed below, for the retry.
        }
        if (!alive || !self->isCurrent(run))
            co_return;
        if (answer) {
            self->addMatches(batch, *answer);
            self->m_processed += int(batch.size());
        } else {
            self->m_failed.append(batch);
        }
        self->publish();
    }
    if (!alive || !self->isCurrent(run))
        co_return;
    self->m_busy = false;
    self->publish();
}

void ContactFriendsViewModel::addMatches(const QList<FriendContactPhone> &batch,
                                         const QList<FriendCandidate> &candidates)
{
    // Answers are tied back to contacts by clientRef, as the order and number of candidates may
    // differ from the batch.
    QHash<QString, FriendContactPhone> byRef;
    for (const FriendContactPhone &contact : batch)
        byRef.insert(contact.clientRef, contact);
    for (const FriendCandidate &candidate : candidates) {
        // A candidate without a reference from this batch is skipped, and so is a user already
        // matched: someone found under two numbers keeps the first.
        if (!candidate.clientRef || !byRef.contains(*candidate.clientRef) ||
            m_matchIndex.contains(candidate.id))
            continue;
        const FriendContactPhone contact = byRef.value(*candidate.clientRef);
        const QString name = m_read->namesByClientRef.value(contact.clientRef);
        // The size before the append is the position the new match will get.
        m_matchIndex.insert(candidate.id, m_matches.size());
        m_matches.append({candidate, contactShownName(name), maskContactPhone(contact.phone)});
    }
}

QCoro::Task<> ContactFriendsViewModel::refreshCandidate(qint64 userId)
{
    if (!m_matchIndex.contains(userId) || !m_read || !isCurrent(m_run))
        return nothing();
    const std::optional<QString> clientRef =
        m_matches.at(m_matchIndex.value(userId)).candidate.clientRef;
    QList<FriendContactPhone> contacts;
    for (const FriendContactPhone &contact : m_read->contacts) {
        if (clientRef && contact.clientRef == *clientRef)
            contacts.append(contact);
    }
    if (contacts.isEmpty())
        return nothing();
    // Runs under the current Run instead of a new one, so batches still in flight go on, while a
    // later scan or clear() makes this answer void.
    return rematch(this, lifetime(), m_run, userId, contacts.mid(0, batchSize));
}

QCoro::Task<> ContactFriendsViewModel::rematch(ContactFriendsViewModel *self,
                                               NotifierLifetime alive, Run run, qint64 userId,
                                               QList<FriendContactPhone> contacts)
{
    QList<FriendCandidate> answer;
    try {
        answer = co_await matched(self->ref(), std::move(contacts), run.token);
    } catch (...) {
        co_return; // the match stays as it was
    }
    if (!alive || !self->isCurrent(run) || !self->m_matchIndex.contains(userId))
        co_return;
    // Looked up only after the wait, because another refresh may have removed a match and shifted
    // the positions meanwhile.
    const qsizetype at = self->m_matchIndex.value(userId);
    ContactFriendMatch &match = self->m_matches[at];
    std::optional<FriendCandidate> same;
    for (const FriendCandidate &candidate : std::as_const(answer)) {
        // Both the user and the reference must agree; the same number now leading to another user
        // doesn't keep the old match.
        if (candidate.id == userId && candidate.clientRef == match.candidate.clientRef) {
            same = candidate;
            break;
        }
    }
    if (same) {
        match.candidate = *same;
    } else {
        self->m_matches.removeAt(at);
        self->m_matchIndex.clear();
        // Removal shifts every later match: with users 10, 20 and 30, dropping 20 moves 30 from
        // position 2 to 1, so the index is built anew.
        for (qsizetype i = 0; i < self->m_matches.size(); ++i)
            self->m_matchIndex.insert(self->m_matches.at(i).candidate.id, i);
    }
    self->publish();
}

// Changes only the local copy and asks the service nothing; an unknown user is ignored.
void ContactFriendsViewModel::updateRelationship(qint64 userId, const QString &relationshipState)
{
    if (!m_matchIndex.contains(userId))
        return;
    ContactFriendMatch &match = m_matches[m_matchIndex.value(userId)];
    match.candidate = match.candidate.copyWith(relationshipState);
    publish();
}

} // namespace orvat
