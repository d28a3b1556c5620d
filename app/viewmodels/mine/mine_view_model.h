#pragma once

#include "app/api/client/display_cache_loader.h"
#include "app/api/mine/mine_account_repository.h"
#include "app/models/mine/mine_profile.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"
#include "mine_session_key.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class MineRepository;

// The signed-in user's own profile for the current session, kept for the
// whole run. The first load is retried once after 300 ms when the failure
// looks passing; later loads are refreshes. Locally confirmed changes (a
// saved profile, a new Sorv number, a creator application, a bound sign-in
// provider) are published at once, and every published profile is copied to
// the current-user cache.
//
// Loads, refreshes, saves and publishes overlap freely: the newest load token
// wins, a publish beats a slower refresh or save, and nothing fetched under
// one session key is shown under another. Until the session is signed in
// with onboarding finished the holder stays loading and asks nothing.
class MineViewModel : public AsyncNotifier<MineProfile>
{
public:
    // One refresh at a time. A background one never shows the refreshing
    // state or the failure notice. Completes when the refresh has ended;
    // never fails.
    QCoro::Task<> refresh(bool background = false);

    // Saves the profile and publishes the saved one; the failure is rethrown.
    QCoro::Task<MineProfile> updateProfileDetails(MineProfileUpdate update);

    // The public-number sheet saved a new number for `key`.
    void applySorvId(QString sorvId, qint64 profileVersion, MineSessionKey key);

    // A submitted application: the profile can no longer apply.
    void applyCreatorApplication(MineCreatorApplication application);

    // `provider` was bound in this session: listed from now on, even while
    // the service's profile still lacks it, until the session changes.
    void applyConfirmedProviderBinding(QString provider, MineSessionKey key);

protected:
    QCoro::Task<MineProfile> build() override;

private:
    // Compared by identity: every load, refresh and publish makes a new one.
    struct LoadToken
    {
    };
    using Token = std::shared_ptr<const LoadToken>;

    static QCoro::Task<MineProfile> runBuild(MineViewModel *self, NotifierLifetime alive,
                                             MineSessionKey key, Token token,
                                             std::shared_ptr<bool> buildDisposed);
    static QCoro::Task<MineProfile> initialFetch(MineViewModel *self, NotifierLifetime alive,
                                                 MineSessionKey key, Token token);
    static QCoro::Task<MineProfile> fetchDisplayProfile(MineViewModel *self, NotifierLifetime alive,
                                                        StoredCopies stored);
    static QCoro::Task<> runRefresh(MineViewModel *self, NotifierLifetime alive,
                                    MineSessionKey key, Token token, quint64 generation,
                                    bool background, SharedTask<MineProfile> load);
    static QCoro::Task<MineProfile> runUpdate(MineViewModel *self, NotifierLifetime alive,
                                              MineSessionKey key, quint64 generation,
                                              AsyncValue<MineProfile> previous,
                                              MineProfileUpdate update);
    static QCoro::Task<MineProfile> waitForever(SharedTask<MineProfile> never);

    bool holderDisposed() const;
    bool isCurrent(const MineSessionKey &key) const;
    bool canLoad(const MineSessionKey &key) const;
    // Throws the cancelled load errors when `key` or `token` is no longer good.
    void requireLoadable(const MineSessionKey &key, const Token &token) const;
    MineSessionKey currentKey() const;
    std::optional<MineProfile> currentValue() const;

    void resetBindingsFor(const MineSessionKey &key);
    MineProfile withConfirmedBindings(MineProfile profile, const MineSessionKey &key) const;
    MineProfile preferNewer(MineProfile candidate, const MineSessionKey &key) const;
    void publish(MineProfile profile, const MineSessionKey &key);
    void cacheToCurrentUser(const MineProfile &profile) const;

    std::shared_ptr<MineRepository> m_repository;
    std::shared_ptr<MineAccountRepository> m_accountRepository;
    Token m_token;
    SharedTask<MineProfile> m_pending;
    std::optional<MineSessionKey> m_pendingKey;
    std::optional<MineSessionKey> m_bindingsKey;
    QStringList m_confirmedProviders;
    quint64 m_publishGeneration = 0;
    bool m_disposed = false;
};

inline const AsyncNotifierProvider<MineViewModel> mineViewModelProvider;

// The title of the error card for a failed load.
QString mineErrorTitle(const std::exception_ptr &error);

} // namespace orvat
