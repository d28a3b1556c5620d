/*
 * Holds the signed-in session in memory and keeps the stored copy in step with it through one
 * serial queue. Plain updates and sign-outs change memory at once and queue the write behind it,
 * while sign-ins and refreshes write first and change memory only when the write succeeds. Those
 * queued operations test the session again when their turn comes and after the write, so one
 * overtaken by a sign-out ends without touching memory. A termination raises a barrier that
 * refuses new sessions until it is finished.
 */
#include "session_store.h"

#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/core/platform/platform_providers.h"
#include "memory_session_persistence.h"

namespace orvat {

namespace {

// An absent id and a blank one compare equal here, as do " 42 " and "42", so neither difference
// counts as a change of account.
QString trimmedId(const std::optional<QString> &userId)
{
    return userId ? userId->trimmed() : QString();
}

// The snapshot leaves an absent value empty.
std::optional<QString> presentText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The operation is a by-value parameter, so the coroutine frame owns it until it ends. Catching
// everything matters because the caller drops the returned task and nobody else would see the
// exception.
QCoro::Task<> logFailure(QCoro::Task<> operation, Logger logger)
{
    try {
        co_await operation;
    } catch (...) {
        logger.log(QStringLiteral("auth.recovery"), QStringLiteral("session_persistence_failed"));
    }
}

// A ready answer for acceptSession, which is not a coroutine itself and must still return a task.
QCoro::Task<bool> refused()
{
    co_return false;
}

} // namespace

std::shared_ptr<SessionPersistence> makeSessionPersistence(Ref &)
{
    return std::make_shared<MemorySessionPersistence>();
}

SessionIdentity sessionIdentityOf(Ref &ref)
{
    // A token rotation changes the state but gives an equal identity, since only the generation
    // and the user id go into it.
    const SessionState &state = ref.watch(sessionStoreProvider);
    if (!state.userId)
        return SessionIdentity{state.generation, std::nullopt};
    return SessionIdentity{state.generation, state.userId->trimmed()};
}

SessionState SessionStore::build()
{
    // A restored session starts at generation 1 and a start without one at 0, which lets a fresh
    // start be told from a later sign-out.
    const std::optional<AuthTokenSnapshot> initial = ref().watch(initialAuthTokensProvider);
    if (!initial)
        return SessionState{};
    return SessionState{initial->accessToken, initial->refreshToken, presentText(initial->nextStep),
                        presentText(initial->userId), 1};
}

void SessionStore::setSession(const QString &accessToken, const QString &refreshToken,
                              const std::optional<QString> &nextStep,
                              const std::optional<QString> &userId, Persist persist,
                              Authentication authentication)
{
    if (terminating())
        return;
    // Copied before take() replaces the state, so memory and the stored snapshot get the same id.
    const std::optional<QString> effectiveUserId = userId ? userId : state().userId;
    take(accessToken, refreshToken, nextStep, effectiveUserId, authentication);
    if (persist == Persist::Yes) {
        AuthTokenSnapshot snapshot{accessToken, refreshToken, nextStep.value_or(QString()),
                                   effectiveUserId.value_or(QString())};
        auto target = persistence();
        enqueueSilently(
            m_persistence.enqueue([target, snapshot] { return target->save(snapshot); }));
    }
}

void SessionStore::take(const QString &accessToken, const QString &refreshToken,
                        const std::optional<QString> &nextStep,
                        const std::optional<QString> &userId, Authentication authentication)
{
    const SessionState &current = state();
    // With "42" signed in at generation 3, new tokens for "42" stay at 3, while tokens for "43",
    // or StartsNew even for "42", give 4. Coming from a signed-out state also counts as a change,
    // whatever the id.
    const bool identityChanges = authentication == Authentication::StartsNew ||
                                 !current.isAuthenticated() ||
                                 trimmedId(current.userId) != trimmedId(userId);
    qint64 generation = current.generation;
    if (identityChanges) {
        // Cleared before the new state is set, so the earlier identity's records are gone once
        // listeners learn of the new one.
        clearDiagnostics();
        ++generation;
    }
    setState(SessionState{accessToken, refreshToken, nextStep, userId, generation});
}

void SessionStore::adoptSignIn(const AuthTokenSnapshot &snapshot)
{
    if (terminating())
        return;
    // The sign-in's own id, even an empty one: the previous account's id
    // must not outlive its session.
    take(snapshot.accessToken, snapshot.refreshToken, presentText(snapshot.nextStep),
         snapshot.userId, Authentication::StartsNew);
}

void SessionStore::adoptRefresh(const AuthTokenSnapshot &snapshot)
{
    // A refresh whose answer named no user keeps the account it refreshed.
    setSession(snapshot.accessToken, snapshot.refreshToken, presentText(snapshot.nextStep),
               presentText(snapshot.userId), Persist::No, Authentication::Continues);
}

QCoro::Task<bool> SessionStore::acceptSession(AuthTokenSnapshot snapshot)
{
    if (terminating())
        return refused();
    // The generation is captured at the call, not when the queue gets there: if it was 3 and a
    // clear() makes it 4 meanwhile, the queued sign-in is refused without writing.
    return m_persistence.enqueue([self = this, alive = lifetime(), generation = state().generation,
                                  snapshot, target = persistence()] {
        return acceptQueued(self, alive, generation, snapshot, target);
    });
}

QCoro::Task<bool> SessionStore::acceptQueued(SessionStore *self, NotifierLifetime alive,
                                             qint64 generation, AuthTokenSnapshot snapshot,
                                             std::shared_ptr<SessionPersistence> persistence)
{
    // `alive` is tested first because `self` may be gone by now; the same holds after each
    // co_await.
    if (!alive || !self->stillAt(generation))
        co_return false;
    // A failed save throws to the caller and leaves the session in memory as it was. A clear()
    // during the save queues its own write behind this one, so storage still ends signed out.
    co_await persistence->save(snapshot);
    if (!alive || !self->stillAt(generation))
        co_return false;
    self->adoptSignIn(snapshot);
    co_return true;
}

QCoro::Task<std::optional<QString>> SessionStore::prepareRefresh(AuthTokenSnapshot expected)
{
    return m_persistence.enqueue(
        [self = this, alive = lifetime(), expected, target = persistence()] {
            return prepareQueued(self, alive, expected, target);
        });
}

QCoro::Task<std::optional<QString>>
SessionStore::prepareQueued(SessionStore *self, NotifierLifetime alive, AuthTokenSnapshot expected,
                            std::shared_ptr<SessionPersistence> persistence)
{
    // Tested when the queue reaches it, so a refresh whose tokens were replaced while it waited
    // gets no id.
    if (!alive || !self->matches(expected))
        co_return std::nullopt;
    const QString id = co_await persistence->prepareRefresh(expected);
    co_return id;
}

QCoro::Task<bool> SessionStore::commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next)
{
    return m_persistence.enqueue(
        [self = this, alive = lifetime(), expected, next, target = persistence()] {
            return commitQueued(self, alive, expected, next, target);
        });
}

QCoro::Task<bool> SessionStore::commitQueued(SessionStore *self, NotifierLifetime alive,
                                             AuthTokenSnapshot expected, AuthTokenSnapshot next,
                                             std::shared_ptr<SessionPersistence> persistence)
{
    // Only the two tokens decide, so of two refreshes started from the same tokens, the second
    // finds them rotated and returns false.
    if (!alive || !self->matches(expected))
        co_return false;
    co_await persistence->save(next);
    // Whatever made it stale queued its own write behind this one, so the
    // stored value still ends right.
    if (!alive || !self->matches(expected))
        co_return false;
    self->adoptRefresh(next);
    co_return true;
}

QCoro::Task<> SessionStore::beginTermination()
{
    // A repeated call keeps the existing source, so those already waiting are released by the same
    // finishTermination().
    if (!m_terminationEnd)
        m_terminationEnd.emplace();
    // Raised before the clearing is queued, so sign-ins and refreshes still waiting in the queue
    // find it and give up. It stays up even if the clearing fails, until finishTermination() is
    // called.
    ref().read(sessionTerminationBarrierProvider.notifier()).setState(true);
    auto target = persistence();
    return m_persistence.enqueue([target] { return target->clear(); });
}

void SessionStore::finishTermination()
{
    // Lowered before the waiters are released, so a sign-in that resumes is not refused. The
    // member is emptied first too, so a termination begun by a waiter gets a source of its own.
    ref().read(sessionTerminationBarrierProvider.notifier()).setState(false);
    if (auto ended = std::exchange(m_terminationEnd, std::nullopt))
        ended->setDone();
}

namespace {
QCoro::Task<> finishedAlready()
{
    co_return;
}
} // namespace

QCoro::Task<> SessionStore::terminationFinished() const
{
    if (!m_terminationEnd)
        return finishedAlready();
    return m_terminationEnd->task().result();
}

// Works during a termination as well, since it does not look at the barrier.
void SessionStore::clear()
{
    signOutInMemory();
    auto target = persistence();
    enqueueSilently(m_persistence.enqueue([target] { return target->clear(); }));
}

QCoro::Task<> SessionStore::clearAndWait()
{
    signOutInMemory();
    auto target = persistence();
    return m_persistence.enqueue([target] { return target->clear(); });
}

bool SessionStore::terminating() const
{
    return ref().read(sessionTerminationBarrierProvider);
}

bool SessionStore::stillAt(qint64 generation) const
{
    return !terminating() && state().generation == generation;
}

// An absent token in memory equals no expected text, not even an empty one, so a signed-out
// session never matches.
bool SessionStore::matches(const AuthTokenSnapshot &expected) const
{
    const SessionState &current = state();
    return !terminating() && current.accessToken == expected.accessToken &&
           current.refreshToken == expected.refreshToken;
}

void SessionStore::clearDiagnostics() const
{
    ref().read(diagnosticErrorStoreProvider)->clear();
}

void SessionStore::signOutInMemory()
{
    clearDiagnostics();
    // Every other field falls back to absent. The generation rises even when nobody was signed in,
    // which also drops a sign-in still under way.
    setState(SessionState{.generation = state().generation + 1});
}

std::shared_ptr<SessionPersistence> SessionStore::persistence() const
{
    return ref().read(sessionPersistenceProvider);
}

void SessionStore::enqueueSilently(QCoro::Task<> operation)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without an owner.
    logFailure(std::move(operation), ref().read(loggerProvider));
}

} // namespace orvat
