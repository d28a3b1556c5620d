#pragma once

#include "auth_token_snapshot.h"
#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"
#include "session_persistence.h"
#include "session_state.h"

#include <optional>

namespace orvat {

// In memory until start-up overrides both with the secure store and what it
// restored from there.
std::shared_ptr<SessionPersistence> makeSessionPersistence(Ref &ref);
inline const Provider<std::shared_ptr<SessionPersistence>>
    sessionPersistenceProvider(makeSessionPersistence);
inline const Provider<std::optional<AuthTokenSnapshot>> initialAuthTokensProvider([](Ref &) {
    return std::optional<AuthTokenSnapshot>();
});

// Raised while a session is being terminated: no new session, refresh, guarded
// companion request or IM login starts. Only the session store writes it.
inline const StateProvider<bool> sessionTerminationBarrierProvider(false);

// The root of all per-account state. Every write to the stored session goes
// through one queue, in call order; a failed write never blocks later ones.
class SessionStore : public Notifier<SessionState>
{
public:
    enum class Persist { Yes, No };
    enum class Authentication { Continues, StartsNew };

    // Takes the tokens; a new identity raises the generation and clears the
    // recorded diagnostics. Ignored while terminating. `userId` absent keeps
    // the current one. Returns at once; the write is queued.
    void setSession(const QString &accessToken, const QString &refreshToken,
                    const std::optional<QString> &nextStep,
                    const std::optional<QString> &userId = std::nullopt,
                    Persist persist = Persist::Yes,
                    Authentication authentication = Authentication::Continues);

    // A fresh sign-in: stored first, then taken with its own user id, even an
    // empty one (always a new generation). False when a sign-out or another
    // sign-in overtook it.
    QCoro::Task<bool> acceptSession(AuthTokenSnapshot snapshot);

    // The request id of a refresh starting from `expected`; nothing when the
    // session no longer matches it.
    QCoro::Task<std::optional<QString>> prepareRefresh(AuthTokenSnapshot expected);
    // True when `next` became the session that `expected` still was.
    QCoro::Task<bool> commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next);

    // Raises the barrier at once and queues the clearing of the stored
    // session, whose completion it returns. Memory is left alone.
    QCoro::Task<> beginTermination();
    void finishTermination();
    bool isTerminating() const { return terminating(); }
    // Resolves once the sign-out under way has finished (at once when none is):
    // a sign-in the user started after signing out waits for it, instead of
    // being refused as one the sign-out overtook.
    QCoro::Task<> terminationFinished() const;

    // Signed out in memory now (new generation); the stored clearing is queued.
    void clear();
    // As clear(), returning the queued clearing's completion or failure.
    QCoro::Task<> clearAndWait();

protected:
    SessionState build() override;

private:
    bool terminating() const;
    // A sign-in acts only while no sign-out or other sign-in overtook it.
    bool stillAt(qint64 generation) const;
    // The refresh operations act only for the session they started from.
    bool matches(const AuthTokenSnapshot &expected) const;
    void clearDiagnostics() const;
    void signOutInMemory();
    // Sets the state, raising the generation when the identity changes.
    void take(const QString &accessToken, const QString &refreshToken,
              const std::optional<QString> &nextStep, const std::optional<QString> &userId,
              Authentication authentication);
    // The snapshot just written becomes the session in memory: a sign-in's
    // user id is taken as it is (an empty one too), a refresh's only when it
    // names one.
    void adoptSignIn(const AuthTokenSnapshot &snapshot);
    void adoptRefresh(const AuthTokenSnapshot &snapshot);
    std::shared_ptr<SessionPersistence> persistence() const;
    // Queued like any other write; a failure is only logged.
    void enqueueSilently(QCoro::Task<> operation);

    static QCoro::Task<bool> acceptQueued(SessionStore *self, NotifierLifetime alive,
                                          qint64 generation, AuthTokenSnapshot snapshot,
                                          std::shared_ptr<SessionPersistence> persistence);
    static QCoro::Task<std::optional<QString>>
    prepareQueued(SessionStore *self, NotifierLifetime alive, AuthTokenSnapshot expected,
                  std::shared_ptr<SessionPersistence> persistence);
    static QCoro::Task<bool> commitQueued(SessionStore *self, NotifierLifetime alive,
                                          AuthTokenSnapshot expected, AuthTokenSnapshot next,
                                          std::shared_ptr<SessionPersistence> persistence);

    SerialQueue m_persistence;
    std::optional<SharedTaskSource<>> m_terminationEnd;
};

inline const NotifierProvider<SessionStore> sessionStoreProvider;

SessionIdentity sessionIdentityOf(Ref &ref);
inline const Provider<SessionIdentity> sessionIdentityProvider(sessionIdentityOf);

} // namespace orvat
