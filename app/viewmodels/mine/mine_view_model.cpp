/*
 * Loads, refreshes and edits the signed-in user's own profile, and keeps late answers from
 * replacing newer ones. build() starts the first load, refresh() fetches past stored copies, and
 * saved edits go through publish(). Each of them puts a fresh m_token in place, so a load that
 * finds another token there knows it was overtaken. After a wait, a coroutine checks the lifetime
 * before it touches self, then the session key. Bindings confirmed during the session are merged
 * into fetched profiles, and accepted profiles are copied to the user cache.
 */
#include "mine_view_model.h"

#include "app/api/mine/mine_repository.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "framework/async/spawn.h"
#include "mine_refresh_status.h"

#include <chrono>
#include <utility>

namespace orvat {

namespace {

constexpr std::chrono::milliseconds kRetryDelay{300};

QString sessionEndedText()
{
    return QStringLiteral("资料加载会话已结束");
}

QString supersededText()
{
    return QStringLiteral("资料请求已被替代");
}

// A failure the service may not repeat a moment later.
bool isTransient(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        switch (error.type()) {
        case ApiExceptionType::connection:
        case ApiExceptionType::timeout:
            return true;
        case ApiExceptionType::server: {
            // Only 502, 503 and 504 are worth a retry. A 500 is not, nor is a missing status,
            // which is read as 0.
            const int status = error.statusCode().value_or(0);
            return status == 502 || status == 503 || status == 504;
        }
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

// " 42 " gives 42; an absent, blank or non-numeric id, or one too large for 64 bits, gives
// nothing.
std::optional<qint64> numericUserId(const MineSessionKey &key)
{
    if (!key.userId)
        return std::nullopt;
    bool ok = false;
    const qint64 id = key.userId->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The comparison is by text and trims only the session's id; a key without an id owns no profile.
bool belongsTo(const MineProfile &profile, const MineSessionKey &key)
{
    return key.userId && profile.idText() == key.userId->trimmed();
}

// Turns an answer that carries another account's id into a failure, so it cannot be shown under
// this session.
void requireIdentity(const MineProfile &profile, const MineSessionKey &key)
{
    if (!belongsTo(profile, key))
        throw ApiException(ApiExceptionType::business,
                           QStringLiteral("个人资料账号不匹配，请重新加载"));
}

// Both arguments are taken by value, because the spawned task can outlive the view model that
// started it.
QCoro::Task<> updateUserQuietly(std::shared_ptr<OVUserManager> manager, OVUser user)
{
    try {
        co_await manager->updateUser(user);
    } catch (...) {
        // The cache is a convenience; the profile on screen stands.
    }
}

// The finished task refresh() returns when there is nothing to do, as refresh() is not a coroutine
// itself.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

QCoro::Task<MineProfile> MineViewModel::build()
{
    m_repository = ref().watch(mineRepositoryProvider);
    m_accountRepository = ref().watch(mineAccountRepositoryProvider);
    const MineSessionKey key = ref().watch(mineSessionKeyProvider);
    // Only these two values are selected from the session store, as canLoad depends on both.
    ref().watch(sessionStoreProvider.select([](const SessionState &session) {
        return std::make_pair(session.isAuthenticated(), session.nextStep);
    }));
    ref().watch(sessionTerminationBarrierProvider);
    // The counts include followed creators, wherever the follow was made.
    ref().listen(
        creatorFollowCoordinatorProvider,
        [this](const CreatorFollowCoordinatorState *, const CreatorFollowCoordinatorState &next) {
            // Events of another identity are passed over. The refresh runs in the background, so
            // it neither sets the refreshing flag nor leaves a failure notice.
            if (next.event && next.event->identity == currentKey())
                spawn(refresh(true), QStringLiteral("mine.follow_refresh"));
        });

    // m_disposed belongs to the object and is cleared by each build, while buildDisposed belongs
    // to this build alone. A coroutine of an ended build therefore still finds its own flag set
    // after the next build began.
    m_disposed = false;
    auto buildDisposed = std::make_shared<bool>(false);
    // What a build that may not load waits on: ended only with the build, when
    // its outcome can no longer reach the state, so nothing stays suspended.
    auto never = std::make_shared<SharedTaskSource<MineProfile>>();
    ref().onDispose([this, buildDisposed, never] {
        *buildDisposed = true;
        m_disposed = true;
        never->setError(
            std::make_exception_ptr(ApiException(ApiExceptionType::cancelled, sessionEndedText())));
    });

    // Has to come before the load, since withConfirmedBindings adds nothing unless m_bindingsKey
    // matches the key.
    resetBindingsFor(key);
    if (!canLoad(key)) {
        // The fresh token makes loads still running count as overtaken, and dropping m_pending
        // keeps their result from being taken up. The state stays loading instead of turning into
        // an error.
        m_token = std::make_shared<const LoadToken>();
        m_pending = SharedTask<MineProfile>();
        m_pendingKey.reset();
        return waitForever(never->task());
    }
    // A pending result for the same key survives a rebuild, so runBuild can still fall back on it;
    // one from another session is dropped.
    if (m_pendingKey != key) {
        m_pending = SharedTask<MineProfile>();
        m_pendingKey.reset();
    }
    m_token = std::make_shared<const LoadToken>();
    return runBuild(this, lifetime(), key, m_token, std::move(buildDisposed));
}

QCoro::Task<MineProfile> MineViewModel::waitForever(SharedTask<MineProfile> never)
{
    co_return co_await never;
}

QCoro::Task<MineProfile> MineViewModel::runBuild(MineViewModel *self, NotifierLifetime alive,
                                                 MineSessionKey key, Token token,
                                                 std::shared_ptr<bool> buildDisposed)
{
    std::optional<MineProfile> profile;
    std::exception_ptr failure;
    try {
        auto fetching = initialFetch(self, alive, key, token);
        profile = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the view model is gone, or a newer build has replaced this one, the outcome is handed
    // back as it is, without touching self, the status or the cache.
    if (!alive || *buildDisposed) {
        if (failure)
            std::rethrow_exception(failure);
        co_return *profile;
    }
    // A refresh or publish overtook this load: its outcome is the answer.
    if (self->m_token != token && self->m_pending.isValid() &&
        self->m_pendingKey == self->currentKey()) {
        // The cancellation that being overtaken causes in initialFetch is dropped in favour of
        // this task. The local copy stays valid when m_pending is replaced during the wait.
        const SharedTask<MineProfile> pending = self->m_pending;
        co_return co_await pending;
    }
    const bool current = self->isCurrent(key);
    MineRefreshStatusController &status = self->ref().read(mineRefreshStatusProvider.notifier());
    if (failure) {
        // The first load never starts the status, it only ends one left refreshing, which would
        // make later calls of refresh() return at once.
        if (current && status.state().isRefreshing)
            status.finish();
        std::rethrow_exception(failure);
    }
    if (current) {
        self->cacheToCurrentUser(*profile);
        if (status.state().isRefreshing)
            status.succeed();
    }
    co_return *profile;
}

// Tries once and, after a transient failure, once more 300 ms later. The second try lies outside
// the try block, so its failure goes straight to runBuild. Session and token are checked before
// and after each fetch.
QCoro::Task<MineProfile> MineViewModel::initialFetch(MineViewModel *self, NotifierLifetime alive,
                                                     MineSessionKey key, Token token)
{
    self->requireLoadable(key, token);
    // The local pointer keeps the clock alive through the sleep, even if the view model is
    // disposed meanwhile.
    const std::shared_ptr<Clock> clock = self->ref().read(clockProvider);
    std::exception_ptr failure;
    try {
        auto fetching = fetchDisplayProfile(self, alive, StoredCopies::Serve);
        MineProfile profile = co_await std::move(fetching);
        if (!alive)
            throw ApiException(ApiExceptionType::cancelled, sessionEndedText());
        self->requireLoadable(key, token);
        requireIdentity(profile, key);
        co_return profile;
    } catch (...) {
        failure = std::current_exception();
    }
    // The retry sits after the handler because co_await is not allowed inside one. Cancelled loads
    // and mismatched accounts are not transient, so they end here.
    if (!alive || !isTransient(failure))
        std::rethrow_exception(failure);

    co_await clock->sleep(kRetryDelay);
    if (!alive)
        throw ApiException(ApiExceptionType::cancelled, sessionEndedText());
    // The session may have ended, or a refresh taken over, during the delay; a second request
    // would then be wasted.
    self->requireLoadable(key, token);
    auto fetching = fetchDisplayProfile(self, alive, StoredCopies::Serve);
    MineProfile profile = co_await std::move(fetching);
    if (!alive)
        throw ApiException(ApiExceptionType::cancelled, sessionEndedText());
    self->requireLoadable(key, token);
    requireIdentity(profile, key);
    co_return profile;
}

QCoro::Task<MineProfile>
MineViewModel::fetchDisplayProfile(MineViewModel *self, NotifierLifetime alive, StoredCopies stored)
{
    // Taken before the request: if the session changes meanwhile, withConfirmedBindings finds that
    // this key is no longer current and adds nothing.
    const MineSessionKey key = self->currentKey();
    // A rebuild can replace m_repository during the wait; the local pointer keeps the one in use
    // alive.
    const std::shared_ptr<MineRepository> repository = self->m_repository;
    auto fetching = repository->fetchDisplayProfile(stored);
    MineProfile profile = co_await std::move(fetching);
    if (!alive)
        co_return profile;
    co_return self->withConfirmedBindings(std::move(profile), key);
}

// The checks, the status and the token are settled before this returns, so a call right after a
// visible refresh finds isRefreshing set and does nothing. A background refresh sets no flag, and
// a later call overtakes it through the token.
QCoro::Task<> MineViewModel::refresh(bool background)
{
    const MineSessionKey key = currentKey();
    if (!canLoad(key))
        return nothing();
    MineRefreshStatusController &status = ref().read(mineRefreshStatusProvider.notifier());
    if (status.state().isRefreshing)
        return nothing();
    // Lets runRefresh tell whether a profile was published while it waited, which a slower answer
    // must not replace.
    const quint64 generation = m_publishGeneration;
    if (!background)
        status.start();
    m_token = std::make_shared<const LoadToken>();
    // A refresh ends on what the service says now, never on a stored copy.
    SharedTask<MineProfile> load(fetchDisplayProfile(this, lifetime(), StoredCopies::Skip));
    // Shared so that a first load overtaken by this refresh can wait for the same request.
    m_pending = load;
    m_pendingKey = key;
    return runRefresh(this, lifetime(), key, m_token, generation, background, std::move(load));
}

QCoro::Task<> MineViewModel::runRefresh(MineViewModel *self, NotifierLifetime alive,
                                        MineSessionKey key, Token token, quint64 generation,
                                        bool background, SharedTask<MineProfile> load)
{
    // Kept from before the wait, in case the load fails and the state has lost its value by then.
    const std::optional<MineProfile> previous = self->currentValue();
    std::optional<MineProfile> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await load;
        requireIdentity(*loaded, key);
    } catch (...) {
        // A profile of the wrong account counts as a failed load, and is cleared so the success
        // branch cannot take it.
        loaded.reset();
        failure = std::current_exception();
    }
    // An overtaken refresh changes neither state nor status and drops its failure; publish() and
    // runBuild end the status themselves.
    if (!alive || !self->canLoad(key) || self->m_token != token ||
        self->m_publishGeneration != generation)
        co_return;
    MineRefreshStatusController &status = self->ref().read(mineRefreshStatusProvider.notifier());
    if (loaded) {
        const MineProfile profile = self->preferNewer(std::move(*loaded), key);
        self->setValue(profile);
        self->cacheToCurrentUser(profile);
        // This runs for a background refresh too, where it clears a failure notice left from
        // earlier.
        status.succeed();
        co_return;
    }
    // With no earlier profile to fall back on, the error becomes the state, even for a background
    // refresh. finish() adds no notice, as the state already carries the failure.
    if (!previous) {
        self->setState(AsyncValue<MineProfile>::error(failure));
        status.finish();
        co_return;
    }
    if (!self->currentValue())
        self->setValue(*previous);
    // A background failure gives no notice; the profile on screen just stays.
    if (!background)
        status.fail();
}

QCoro::Task<MineProfile> MineViewModel::updateProfileDetails(MineProfileUpdate update)
{
    const MineSessionKey key = currentKey();
    const quint64 generation = m_publishGeneration;
    // Kept so that a failed edit can show its error together with the profile from before.
    const AsyncValue<MineProfile> previous = state();
    setState(previous.reloading());
    return runUpdate(this, lifetime(), key, generation, previous, std::move(update));
}

QCoro::Task<MineProfile> MineViewModel::runUpdate(MineViewModel *self, NotifierLifetime alive,
                                                  MineSessionKey key, quint64 generation,
                                                  AsyncValue<MineProfile> previous,
                                                  MineProfileUpdate update)
{
    const std::shared_ptr<MineAccountRepository> repository = self->m_accountRepository;
    std::optional<MineProfile> saved;
    std::exception_ptr failure;
    try {
        auto saving = repository->updateProfileVersioned(std::move(update));
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The error is written only if nothing was published since the edit began, so an old
        // failure does not cover a newer profile. The caller gets the exception either way.
        if (alive && self->isCurrent(key) && self->m_publishGeneration == generation)
            self->setState(AsyncValue<MineProfile>::error(failure).withPreviousValue(previous));
        std::rethrow_exception(failure);
    }
    // The generation is not checked here as it is for a failure, because publish() settles the
    // matter by profileVersion through preferNewer.
    if (alive && self->isCurrent(key))
        self->publish(*saved, key);
    co_return *saved;
}

// The key comes from the caller, so a change begun under an earlier session is dropped. The
// version has to keep up with the held one: with 7 held, passing 6 makes publish() keep the held
// profile and lose the new sorvId, while 7 or 8 is taken.
void MineViewModel::applySorvId(QString sorvId, qint64 profileVersion, MineSessionKey key)
{
    std::optional<MineProfile> current = currentValue();
    if (!current || !isCurrent(key))
        return;
    current->sorvId = std::move(sorvId);
    current->profileVersion = profileVersion;
    publish(std::move(*current), key);
}

void MineViewModel::applyCreatorApplication(MineCreatorApplication application)
{
    std::optional<MineProfile> current = currentValue();
    if (!current || holderDisposed())
        return;
    const std::optional<qint64> sessionUser = numericUserId(currentKey());
    if (sessionUser && *sessionUser != current->id)
        return;
    current->creatorApplication = std::move(application);
    current->capabilities.canApplyCreator = false;
    // Set directly and not through publish(), so the generation and token stay as they are, and a
    // refresh in progress may still replace this with the service's answer.
    setValue(*current);
    cacheToCurrentUser(*current);
}

void MineViewModel::applyConfirmedProviderBinding(QString provider, MineSessionKey key)
{
    if (!canLoad(key))
        return;
    const std::optional<MineProfile> current = currentValue();
    if (!current || !belongsTo(*current, key))
        return;
    resetBindingsFor(key);
    if (!m_confirmedProviders.contains(provider))
        m_confirmedProviders.append(provider);
    // Publishing the unchanged profile is enough, because preferNewer merges the confirmed
    // providers into it.
    publish(*current, key);
}

bool MineViewModel::holderDisposed() const
{
    return m_disposed || isDisposed();
}

bool MineViewModel::isCurrent(const MineSessionKey &key) const
{
    // The disposed check comes first, so that && skips the ref() reads once the holder is gone.
    return !holderDisposed() && !ref().read(sessionTerminationBarrierProvider) &&
           ref().read(mineSessionKeyProvider) == key;
}

bool MineViewModel::canLoad(const MineSessionKey &key) const
{
    if (!isCurrent(key))
        return false;
    // Being current is not enough: the session must be signed in, have entry_home as its next step
    // and carry a numeric user id. Until then build() waits and refresh() does nothing.
    const SessionState &session = ref().read(sessionStoreProvider);
    return session.isAuthenticated() && session.nextStep == QLatin1String("entry_home") &&
           numericUserId(key).has_value();
}

void MineViewModel::requireLoadable(const MineSessionKey &key, const Token &token) const
{
    // Both failures have the cancelled type, which isTransient turns down, so neither leads to a
    // retry.
    if (!canLoad(key))
        throw ApiException(ApiExceptionType::cancelled, sessionEndedText());
    if (m_token != token)
        throw ApiException(ApiExceptionType::cancelled, supersededText());
}

MineSessionKey MineViewModel::currentKey() const
{
    return ref().read(mineSessionKeyProvider);
}

std::optional<MineProfile> MineViewModel::currentValue() const
{
    const AsyncValue<MineProfile> current = state();
    if (const MineProfile *value = current.valueOrNull())
        return *value;
    return std::nullopt;
}

void MineViewModel::resetBindingsFor(const MineSessionKey &key)
{
    // For the same key the confirmed providers survive a rebuild; for another they are cleared, so
    // they cannot show up on a different account's profile.
    if (m_bindingsKey == key)
        return;
    m_bindingsKey = key;
    m_confirmedProviders.clear();
}

MineProfile MineViewModel::withConfirmedBindings(MineProfile profile,
                                                 const MineSessionKey &key) const
{
    // The profile goes back unchanged unless the bindings, the live session and the profile itself
    // all belong to this key.
    if (m_bindingsKey != key || !isCurrent(key) || !belongsTo(profile, key))
        return profile;
    for (const QString &provider : m_confirmedProviders) {
        if (!profile.authProviders.contains(provider))
            profile.authProviders.append(provider);
    }
    return profile;
}

MineProfile MineViewModel::preferNewer(MineProfile candidate, const MineSessionKey &key) const
{
    const std::optional<MineProfile> held = currentValue();
    // With version 5 held, a candidate of version 4 gives way, and one of version 5 or 6 is taken.
    // Versions are compared only within one id, as those of two accounts say nothing about each
    // other.
    if (held && held->id == candidate.id && held->profileVersion > candidate.profileVersion)
        candidate = *held;
    return withConfirmedBindings(std::move(candidate), key);
}

void MineViewModel::publish(MineProfile profile, const MineSessionKey &key)
{
    const std::optional<qint64> sessionUser = numericUserId(key);
    if (sessionUser && *sessionUser != profile.id)
        return;
    profile = preferNewer(std::move(profile), currentKey());
    // Generation and token change before setValue, so whoever reacts to the new value already
    // finds earlier loads overtaken.
    ++m_publishGeneration;
    m_token = std::make_shared<const LoadToken>();
    m_pendingKey = key;
    // An already finished task gives an overtaken first load this profile as its answer, in place
    // of its own older result or cancellation.
    m_pending = SharedTask<MineProfile>::ready(profile);
    setValue(profile);
    cacheToCurrentUser(profile);
    // Also ends a refresh in progress, whose runRefresh will now return without touching the
    // status.
    ref().read(mineRefreshStatusProvider.notifier()).succeed();
}

void MineViewModel::cacheToCurrentUser(const MineProfile &profile) const
{
    if (holderDisposed() || ref().read(sessionTerminationBarrierProvider))
        return;
    // A stale section shows a stored copy the service did not confirm.
    if (ref().read(primaryPageCacheProvider)->staleSections().contains(QStringLiteral("mine")))
        return;
    // A different session id blocks the write, so a late profile does not land in another
    // account's cached user. An absent or blank id does not block it.
    const std::optional<QString> &sessionUser = ref().read(sessionStoreProvider).userId;
    if (sessionUser && !sessionUser->trimmed().isEmpty() &&
        sessionUser->trimmed() != profile.idText())
        return;
    spawn(updateUserQuietly(ref().read(ovUserManagerProvider), ovUserFromMineProfile(profile)),
          QStringLiteral("mine.current_user"));
}

QString mineErrorTitle(const std::exception_ptr &error)
{
    // Has to be tested first, because std::rethrow_exception must not be given a null pointer.
    if (!error)
        return QStringLiteral("个人资料暂时没有加载出来");
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        switch (e.type()) {
        case ApiExceptionType::connection:
            return QStringLiteral("网络似乎有些波动");
        case ApiExceptionType::timeout:
            return QStringLiteral("个人资料加载得有点慢");
        case ApiExceptionType::unauthorized:
            return QStringLiteral("登录状态已失效");
        default:
            break;
        }
    } catch (...) {
        // Not a service answer: the general text below stands.
    }
    return QStringLiteral("个人资料暂时没有加载出来");
}

} // namespace orvat
