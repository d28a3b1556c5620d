#pragma once

// Async holders whose one value belongs to the signed-in account.
//
// Why here: the base needs the state container's AsyncNotifier (framework)
// and the session identity (this layer); every layer above may extend it.
//
// A value or error fetched for one session is never shown under another
// session, nor after the holder was disposed. A subclass supplies only the
// one fetch of its value:
//
//   class CreatorSettingsViewModel : public SessionIsolatedAsyncNotifier<CreatorSettings>
//   {
//   public:
//       QCoro::Task<> rename(QString name); // see "Writing" below
//   protected:
//       QCoro::Task<CreatorSettings> fetchForSession() override
//       {
//           return ref().read(creatorRepositoryProvider)->fetchSettings();
//       }
//   };
//   inline const AsyncNotifierProvider<CreatorSettingsViewModel> creatorSettingsViewModelProvider;
//
// For a holder that lives with one screen, extend the twin and declare the
// provider auto-dispose:
//
//   class PostVisibilityViewModel
//       : public AutoDisposeSessionIsolatedAsyncNotifier<PostVisibility> { ... };
//   inline const AsyncNotifierProvider<PostVisibilityViewModel>
//       postVisibilityViewModelProvider(AutoDispose);
//
// What the base does for you:
// - The first read (and any rebuild, e.g. an invalidation at sign-out) calls
//   fetchForSession() once. Signed out after a session (generation > 0 and no
//   user) it calls nothing and stays loading until the next session begins.
// - It listens to sessionIdentityProvider. Each change starts a load for the
//   new identity on a later turn of the event loop: the state goes to plain
//   loading first (the previous account's value is dropped, never shown
//   under the new one), then the fetch's value or error.
// - refreshForCurrentSession() does the same for the current identity and
//   completes with that load (failing with its error).
// - Overlapping loads are never cancelled: only the newest may publish, and
//   only while its identity is still the current one. An older load's caller
//   still gets the result it awaited.
//
// The twin differs only in who may load after the first build: its session
// loads and refreshes fetch nothing without a signed-in user (also on a
// fresh start, generation 0), where the base fetches unless signed out.
//
// Writing (a save): capture currentSessionIdentity() before the first
// co_await, keep the lifetime(), and publish with publishIfCurrent(identity,
// ...) afterwards, so a save that ends under another account shows nothing:
//
//   QCoro::Task<> PostVisibilityViewModel::save(PostVisibility next)
//   {
//       return saving(this, lifetime(), currentSessionIdentity(), state(), next);
//   }
//   // static, parameters by value (coroutine rules)
//   QCoro::Task<> PostVisibilityViewModel::saving(PostVisibilityViewModel *self,
//                                                 NotifierLifetime alive, SessionIdentity identity,
//                                                 AsyncValue<PostVisibility> previous,
//                                                 PostVisibility next)
//   {
//       self->setState(previous.reloading());
//       try {
//           auto pending = repository->updatePostVisibility(apiValue(next));
//           const PostVisibility saved = fromApi(co_await std::move(pending));
//           if (alive)
//               self->publishIfCurrent(identity, AsyncValue<PostVisibility>::data(saved));
//       } catch (...) {
//           if (alive)
//               self->publishIfCurrent(identity, AsyncValue<PostVisibility>::error(
//                   std::current_exception()).withPreviousValue(previous));
//           throw;
//       }
//   }
//
// Rules: never override build() (it is final); never call fetchForSession()
// yourself; everything runs on the UI thread.

#include "framework/async/shared_task.h"
#include "framework/state/provider.h"
#include "session_state.h"
#include "session_store.h"

#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// A user id that is present and not blank.
inline bool hasAuthenticatedUser(const SessionIdentity &identity)
{
    return identity.userId && !identity.userId->trimmed().isEmpty();
}

// A session existed and has been cleared; a fresh start (generation 0) is not one.
inline bool isLoggedOutSession(const SessionIdentity &identity)
{
    return !hasAuthenticatedUser(identity) && identity.generation > 0;
}

namespace detail {

enum class SessionLoadGate {
    UnlessLoggedOut,      // the base: a fresh start without a session still loads
    OnlyWithSignedInUser, // the twin
};

template <typename T, SessionLoadGate Gate> class SessionIsolatedNotifier : public AsyncNotifier<T>
{
public:
    // Starts a load for the current identity. Completes when it completes
    // (failing with its error), or at once when this holder may not load now.
    QCoro::Task<> refreshForCurrentSession()
    {
        const SessionIdentity identity = currentSessionIdentity();
        startSessionLoad(identity);
        if (!mayLoad(identity) || !m_load.pending)
            return completed();
        return awaitLoad(*m_load.pending);
    }

    bool isCurrentSession(const SessionIdentity &identity) const
    {
        return !this->isDisposed() && identity == currentSessionIdentity();
    }

    // The identity now (the last one seen once the holder is disposed).
    SessionIdentity currentSessionIdentity() const
    {
        if (!this->isDisposed() && this->ref().mounted())
            m_lastIdentity = this->ref().read(sessionIdentityProvider);
        return m_lastIdentity;
    }

protected:
    // The one fetch of the holder's value for the signed-in account.
    virtual QCoro::Task<T> fetchForSession() = 0;

    // Sets `state` only while `identity` is still the current one; false
    // when it was dropped.
    bool publishIfCurrent(const SessionIdentity &identity, AsyncValue<T> state)
    {
        if (!isCurrentSession(identity))
            return false;
        this->setState(std::move(state));
        return true;
    }

    QCoro::Task<T> build() final
    {
        auto never = std::make_shared<SharedTaskSource<T>>();
        m_never = never;
        // Loads still in flight find no token and publish nothing; whatever
        // waits on "never" ends with the build instead of staying suspended.
        this->ref().onDispose([this, never] {
            m_load = LoadState();
            never->setError(std::make_exception_ptr(ProviderDisposedError()));
        });

        const SessionIdentity identity = this->ref().read(sessionIdentityProvider);
        m_lastIdentity = identity;
        this->ref().listen(sessionIdentityProvider,
                           [this](const SessionIdentity *, const SessionIdentity &next) {
                               m_lastIdentity = next;
                               startSessionLoad(next);
                           });

        if (m_load.identity != identity) {
            m_load.pending.reset();
            m_load.identity.reset();
        }
        m_load.token = std::make_shared<const Token>();
        if (isLoggedOutSession(identity))
            return waitFor(never->task());
        return runBuild(this, this->lifetime(), m_load.token, never->task());
    }

private:
    // Compared by identity: each load makes its own.
    struct Token
    {
    };
    using TokenPtr = std::shared_ptr<const Token>;

    struct LoadState
    {
        TokenPtr token;
        std::optional<SharedTask<T>> pending;
        std::optional<SessionIdentity> identity;
    };

    static bool mayLoad(const SessionIdentity &identity)
    {
        if constexpr (Gate == SessionLoadGate::UnlessLoggedOut)
            return !isLoggedOutSession(identity);
        else
            return hasAuthenticatedUser(identity);
    }

    void startSessionLoad(const SessionIdentity &identity)
    {
        if (this->isDisposed() || !m_never)
            return;
        auto token = std::make_shared<const Token>();
        m_load.token = token;
        m_load.identity = identity;
        SharedTaskSource<> turn;
        // A queued call: the load starts once the current change has settled.
        QTimer::singleShot(0, [turn]() mutable { turn.setDone(); });
        m_load.pending = SharedTask<T>(
            runSessionLoad(this, this->lifetime(), token, identity, turn.task(), m_never->task()));
    }

    // The load itself, then its publication: only while its token is the
    // stored one and its identity the current one; otherwise dropped.
    static QCoro::Task<T> runSessionLoad(SessionIsolatedNotifier *self, NotifierLifetime alive,
                                         TokenPtr token, SessionIdentity identity,
                                         SharedTask<> turn, SharedTask<T> never)
    {
        co_await turn;
        if (!alive || self->m_load.token != token || !self->isCurrentSession(identity))
            co_return co_await never;
        self->setState(AsyncValue<T>::loading());
        if (!mayLoad(identity))
            co_return co_await never;
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            auto fetching = self->fetchForSession();
            value = co_await std::move(fetching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive && self->m_load.token == token && self->isCurrentSession(identity)) {
            self->setState(failure ? AsyncValue<T>::error(failure)
                                   : AsyncValue<T>::data(*value));
        }
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*value);
    }

    static QCoro::Task<T> runBuild(SessionIsolatedNotifier *self, NotifierLifetime alive,
                                   TokenPtr token, SharedTask<T> never)
    {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            auto fetching = self->fetchForSession();
            value = co_await std::move(fetching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive && self->m_load.token == token) {
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*value);
        }
        if (alive && self->m_load.pending) {
            const SharedTask<T> pending = *self->m_load.pending;
            co_return co_await pending;
        }
        co_return co_await never;
    }

    // A task that ends only with the build that made `never`.
    static QCoro::Task<T> waitFor(SharedTask<T> never) { co_return co_await never; }
    static QCoro::Task<> awaitLoad(SharedTask<T> load) { co_await load; }
    static QCoro::Task<> completed() { co_return; }

    LoadState m_load;
    std::shared_ptr<SharedTaskSource<T>> m_never;
    mutable SessionIdentity m_lastIdentity;
};

} // namespace detail

// The base of holders kept for the whole run (creator homepage, creator
// settings...).
template <typename T>
class SessionIsolatedAsyncNotifier
    : public detail::SessionIsolatedNotifier<T, detail::SessionLoadGate::UnlessLoggedOut>
{
};

// Its twin for holders that live with one screen (declare the provider
// AutoDispose): after the first build it loads only for a signed-in user.
template <typename T>
class AutoDisposeSessionIsolatedAsyncNotifier
    : public detail::SessionIsolatedNotifier<T, detail::SessionLoadGate::OnlyWithSignedInUser>
{
};

} // namespace orvat
