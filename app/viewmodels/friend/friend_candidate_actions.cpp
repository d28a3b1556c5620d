/*
 * Carries out what the relationship button and the card of a found user do, and decides what the
 * button shows. activate() picks add, accept or openRequests from the local override, or from the
 * candidate's own state when there is none. m_busy and m_overrides are keyed by user id and
 * announced through changed(). The coroutines hold a QPointer and, after waiting on a dialog, a
 * page or the repository, go on only if the object still exists and isActive() holds.
 */
#include "friend_candidate_actions.h"

#include "app/api/friend/friend_providers.h"
#include "app/core/errors/api_exception.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/session/session_store.h"

#include <QUuid>

namespace orvat {

namespace {

const QString kNone = QStringLiteral("none");
const QString kFriend = QStringLiteral("friend");
const QString kOutgoingPending = QStringLiteral("outgoing_pending");
const QString kIncomingPending = QStringLiteral("incoming_pending");
const QString kIncomingView = QStringLiteral("incoming_view");

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

// The identity is taken once, here; isActive() compares it with the present one, so the object
// stays idle under another account.
FriendCandidateActions::FriendCandidateActions(ProviderContainer &container, bool contactList,
                                               QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_contactList(contactList)
    , m_identity(container.read(sessionIdentityProvider))
{}

FriendCandidateActions::~FriendCandidateActions()
{
    m_token.cancel(); // row disposed
}

bool FriendCandidateActions::isActive() const
{
    return !m_token.isCancelled() && !m_container.read(sessionTerminationBarrierProvider) &&
           m_container.read(sessionIdentityProvider) == m_identity;
}

// A local override wins over the listed state. In the address-book list incoming_pending becomes
// incoming_view, so the button reads "查看申请" there and "同意" elsewhere.
QString FriendCandidateActions::effectiveState(const FriendCandidate &candidate) const
{
    const QString state = m_overrides.value(candidate.id, candidate.relationshipState);
    if (m_contactList && state == kIncomingPending)
        return kIncomingView;
    return state;
}

FriendCandidateButton FriendCandidateActions::buttonFor(const FriendCandidate &candidate) const
{
    // Checked before the state, so an action in flight disables the button whatever the
    // relationship is.
    if (isBusy(candidate.id))
        return {QStringLiteral("处理中"), false};
    const QString state = effectiveState(candidate);
    if (state == kOutgoingPending)
        return {QStringLiteral("已申请"), false};
    if (state == kIncomingPending)
        return {QStringLiteral("同意"), true};
    if (state == kIncomingView)
        return {QStringLiteral("查看申请"), true};
    if (state == kFriend)
        return {QStringLiteral("已是好友"), false};
    // An unknown state also ends here and shows "添加" disabled; only "none" makes it work.
    return {QStringLiteral("添加"), state == kNone};
}

QCoro::Task<> FriendCandidateActions::activate(FriendCandidate candidate)
{
    if (isBusy(candidate.id) || !isActive())
        return nothing();
    QPointer<FriendCandidateActions> self(this);
    // Read without effectiveState(), which would turn incoming_pending into incoming_view in the
    // address-book list and miss the branch below.
    const QString state = m_overrides.value(candidate.id, candidate.relationshipState);
    if (state == kIncomingPending)
        return m_contactList ? openRequests(self, candidate) : accept(self, candidate);
    if (state == kNone)
        return add(self, candidate);
    return nothing();
}

QCoro::Task<> FriendCandidateActions::openProfile(FriendCandidate candidate)
{
    if (!m_contactList || !m_openProfile || !isActive())
        return nothing();
    return visitProfile(QPointer<FriendCandidateActions>(this), std::move(candidate));
}

QCoro::Task<> FriendCandidateActions::visitProfile(QPointer<FriendCandidateActions> self,
                                                   FriendCandidate candidate)
{
    // The callback is known to be set, as openProfile() tests it before coming here.
    co_await self->m_openProfile(candidate.id);
    if (!self || !self->isActive())
        co_return;
    // The override goes first, so a listener to returned() already sees the candidate's own state.
    self->dropOverride(candidate.id);
    emit self->returned(candidate.id);
}

void FriendCandidateActions::dropOverride(qint64 candidateId)
{
    // remove() tells whether an entry existed; without one nothing changed and no signal is sent.
    if (m_overrides.remove(candidateId))
        emit changed(candidateId);
}

void FriendCandidateActions::setBusy(qint64 candidateId, bool busy)
{
    // Setting the value it already has stays silent, so changed() marks a real switch.
    if (busy == m_busy.contains(candidateId))
        return;
    if (busy)
        m_busy.insert(candidateId);
    else
        m_busy.remove(candidateId);
    emit changed(candidateId);
}

void FriendCandidateActions::report(qint64 candidateId, const QString &state)
{
    // Stored before the signals go out, so a listener that calls buttonFor() gets the new state.
    m_overrides.insert(candidateId, state);
    emit changed(candidateId);
    emit relationshipChanged(candidateId, state);
}

QCoro::Task<> FriendCandidateActions::openRequests(QPointer<FriendCandidateActions> self,
                                                   FriendCandidate candidate)
{
    if (!self->m_openRequests)
        co_return;
    co_await self->m_openRequests();
    if (!self || !self->isActive())
        co_return;
    self->dropOverride(candidate.id);
    emit self->returned(candidate.id);
}

QCoro::Task<> FriendCandidateActions::accept(QPointer<FriendCandidateActions> self,
                                             FriendCandidate candidate)
{
    // Without a request id there is nothing to decide, so it leaves before the button turns busy.
    if (!candidate.pendingRequestId)
        co_return;
    ProviderContainer *container = &self->m_container;
    const std::shared_ptr<FriendRepository> repository = container->read(friendRepositoryProvider);
    self->setBusy(candidate.id, true);
    bool accepted = false;
    try {
        co_await repository->decideFriendRequest(
            *candidate.pendingRequestId, FriendRequestDecision::accept,
            QUuid::createUuid().toString(QUuid::WithoutBraces), self->m_token);
        accepted = true;
    } catch (...) {
        // Any failure is the general notice below.
    }
    if (!self || !self->isActive())
        co_return;
    // Cleared on success and failure alike; after a failure no override is stored, so the request
    // can be accepted again.
    self->setBusy(candidate.id, false);
    if (!accepted) {
        emit self->notice(QStringLiteral("操作失败，请稍后重试"));
        co_return;
    }
    self->report(candidate.id, kFriend);
    // One request fewer is waiting, so the count held by the provider is out of date.
    container->invalidate(incomingFriendRequestCountProvider);
    emit self->notice(QStringLiteral("已添加为好友"));
    const FriendRelationshipSynchronize synchronize =
        container->read(friendRelationshipSynchronizeProvider);
    // The provider may hold an empty function, and calling that would throw.
    if (synchronize)
        co_await synchronize(LocalTermination::Keep);
}

QCoro::Task<> FriendCandidateActions::add(QPointer<FriendCandidateActions> self,
                                          FriendCandidate candidate)
{
    // Busy from the start: the button reads "处理中" while the dialog is open.
    self->setBusy(candidate.id, true);
    if (!self->m_dialog) {
        self->setBusy(candidate.id, false);
        co_return;
    }
    // Held by name: the dialog's task must outlive its own completion.
    QCoro::Task<std::optional<QString>> asking = self->m_dialog(candidate);
    const std::optional<QString> message = co_await asking;
    if (!self || !self->isActive())
        co_return;
    // Only a missing value means cancelled; an empty message is still a message and the request is
    // sent.
    if (!message) {
        self->setBusy(candidate.id, false);
        co_return;
    }
    const std::shared_ptr<FriendRepository> repository =
        self->m_container.read(friendRepositoryProvider);
    QString failure;
    try {
        co_await repository->createFriendRequest(candidate.id, message->trimmed(),
                                                 QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                 self->m_token);
    } catch (const ApiException &e) {
        // The service's own words are shown only for a business or unauthorized error with a
        // non-zero code and a text that isn't blank. A missing code counts as 0 and gives the
        // general notice.
        const bool service =
            e.code().value_or(0) != 0 && !e.message().trimmed().isEmpty() &&
            (e.type() == ApiExceptionType::business || e.type() == ApiExceptionType::unauthorized);
        failure = service ? e.message() : QStringLiteral("好友申请发送失败，请稍后重试");
    } catch (...) {
        failure = QStringLiteral("好友申请发送失败，请稍后重试");
    }
    if (!self || !self->isActive())
        co_return;
    self->setBusy(candidate.id, false);
    // An empty string stands for success. This holds because both handlers set a text that isn't
    // empty: the service's message has passed the blank test, and the other is fixed.
    if (!failure.isEmpty()) {
        emit self->notice(failure);
        co_return;
    }
    // The override makes the button read "已申请" at once, without the list being loaded again.
    self->report(candidate.id, kOutgoingPending);
    emit self->notice(QStringLiteral("好友申请已发送"));
}

} // namespace orvat
