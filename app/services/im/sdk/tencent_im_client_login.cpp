/*
 * Brings the SDK connection of a Core up, renews it and takes it down again. A login captures
 * `loginAttempt` before its first wait and compares it after the waits, so one that a reset or a
 * disposal overtook stops without touching newer state. Initialisation and listener registration
 * are remembered in Core, which lets a later login skip what is already in place. A successful
 * login ends in completeLogin(), where user, media account and cache generation change together.
 * Raising `epoch` tells running operations that their account is gone.
 */
#include "framework/async/with_timeout.h"
#include "imsdk/sdk/v2tim_conversation_manager.h"
#include "imsdk/sdk/v2tim_message_manager.h"
#include "tencent_im_client_operations.h"

namespace orvat::tencentim {

namespace {

using namespace std::chrono_literals;

ImClientException released()
{
    return ImClientException(QStringLiteral("聊天服务已经释放"));
}

ImClientException incompleteSession()
{
    return ImClientException(QStringLiteral("聊天会话信息不完整，请重新获取会话"));
}

// Read before the login first waits: if the cache's generation moves on during the login, the
// captured value no longer matches and Core::currentCache() withholds the cache. Without a cache
// there is no generation.
std::optional<qint64> cacheGenerationNow(const Core &core)
{
    if (!core.readCache)
        return std::nullopt;
    return core.readCache->generation();
}

// An initialize or re-login that a reset or a disposal overtook ends quietly.
bool stale(const Core &core, qint64 attempt)
{
    return core.disposed || core.loginAttempt != attempt;
}

// Shared by initialize() and reauthenticate(). The state goes out last, when the fields above it
// already describe the new login.
void completeLogin(Core &core, const ImSession &session, std::optional<qint64> cacheGeneration)
{
    // Compared before the user is overwritten. A logout leaves `loggedInUser` empty, so signing in
    // again clears the receipt choices even for the same user, while renewing the login of a user
    // still on record keeps them.
    if (core.loggedInUser != session.imUserId)
        core.groupReadReceipts.clear();
    core.loggedInUser = session.imUserId;
    core.mediaCache.adoptAccount(session.imUserId);
    core.cacheGeneration = cacheGeneration;
    core.emitState(ImConnectionState::connected);
}

// Resets only our own marks and handles; ending the SDK is up to the caller. The listener objects
// stay, and the cleared `listenersInstalled` makes the next login register them again.
void forgetSdk(Core &core)
{
    core.sdkInitialised = false;
    core.listenersInstalled = false;
    core.initialisedAppId.reset();
    core.loggedInUser.reset();
    core.handles.clear();
}

// Logs the SDK's current user out; on failure the user stays logged in.
QCoro::Task<> logoutSdkUser(CorePtr core)
{
    V2TimCallback result;
    try {
        result = co_await core->sdk->logout();
    } catch (...) {
        // Handles go on a throw, a refusal and a success alike; only `loggedInUser` depends on the
        // result code.
        core->handles.clear();
        throw;
    }
    core->handles.clear();
    if (result.code != 0)
        throw ImClientException(imSdkErrorMessage(QStringLiteral("退出聊天服务失败"), result.code),
                                result.code, ImFailureKind::transient);
    core->loggedInUser.reset();
}

// A block is skipped when its work was done earlier. After a login refused with a non-zero code,
// for example, SDK and listeners stay marked as ready, and the next call with the same app id goes
// straight to login().
QCoro::Task<> initializeSteps(CorePtr core, ImSession session, qint64 attempt,
                              std::optional<qint64> cacheGeneration)
{
    core->emitState(ImConnectionState::connecting);
    // Another app id needs the SDK ended and initialised anew, so the marks are cleared and the
    // blocks below run in full. Another user of the same app needs only a logout.
    if (core->sdkInitialised && core->initialisedAppId != session.sdkAppId) {
        co_await core->sdk->logout();
        co_await core->sdk->unInitSDK();
        // Checked before forgetSdk(): a newer login may already have set these marks for itself,
        // and clearing them here would undo that.
        if (stale(*core, attempt))
            co_return;
        forgetSdk(*core);
    } else if (core->sdkInitialised && core->loggedInUser &&
               *core->loggedInUser != session.imUserId) {
        co_await logoutSdkUser(core);
        if (stale(*core, attempt))
            co_return;
    }
    if (!core->sdkInitialised) {
        // The SDK listener has to exist before initSDK(), which takes it as an argument.
        Core::makeListeners(core);
        const auto result = co_await core->sdk->initSDK(session.sdkAppId, core->sdkListener);
        if (stale(*core, attempt))
            co_return;
        // Code 0 with absent or false data still counts as a failed initialisation.
        if (result.code != 0 || result.data != true) {
            core->emitState(ImConnectionState::failed);
            throw core->operationError(QStringLiteral("初始化聊天服务失败"), result.code);
        }
        core->sdkInitialised = true;
        core->initialisedAppId = session.sdkAppId;
    }
    if (!core->listenersInstalled) {
        co_await core->sdk->getMessageManager().addAdvancedMsgListener(core->messageListener);
        if (stale(*core, attempt))
            co_return;
        co_await core->sdk->getConversationManager().addConversationListener(
            core->conversationListener);
        if (stale(*core, attempt))
            co_return;
        co_await core->sdk->addGroupListener(core->groupListener);
        if (stale(*core, attempt))
            co_return;
        // Set only once the three registrations are through; dispose() removes the listeners only
        // when it is set.
        core->listenersInstalled = true;
    }
    const auto result = co_await core->sdk->login(session.imUserId, session.userSig);
    if (stale(*core, attempt))
        co_return;
    if (result.code != 0) {
        core->emitState(ImConnectionState::failed);
        throw ImClientException(imSdkErrorMessage(QStringLiteral("登录聊天服务失败"), result.code),
                                result.code, imFailureKindOfCode(result.code));
    }
    completeLogin(*core, session, cacheGeneration);
}

} // namespace

// The checks come before initializeSteps(), so a session refused here emits no connecting state
// and makes no SDK call.
QCoro::Task<> initialize(CorePtr core, ImSession session)
{
    const auto cacheGeneration = cacheGenerationNow(*core);
    if (core->disposed)
        throw released();
    const qint64 attempt = core->loginAttempt;
    if (!session.isUsable())
        throw incompleteSession();
    if (session.userSig.startsWith(QLatin1String("mock_usersig_")))
        throw ImClientException(
            QStringLiteral("当前测试环境只提供 Mock UserSig，尚未配置真实腾讯 IM 测试应用"));
    if (!core->sdk)
        throw ImClientException(QStringLiteral("聊天服务暂不可用"), std::nullopt,
                                ImFailureKind::configuration);
    try {
        co_await initializeSteps(core, session, attempt, cacheGeneration);
    } catch (...) {
        // Once this attempt is overtaken, the handles may belong to the newer login, so only a
        // current attempt clears them.
        if (!stale(*core, attempt))
            core->handles.clear();
        throw;
    }
}

// The short way for a new signature: the running SDK and its listeners are kept and only login()
// is called again. Another app id, another user on record or an SDK not yet initialised takes the
// full way through initialize(); an empty `loggedInUser`, as after a logout, does not.
QCoro::Task<> reauthenticate(CorePtr core, ImSession session)
{
    const auto cacheGeneration = cacheGenerationNow(*core);
    if (core->disposed)
        throw released();
    const qint64 attempt = core->loginAttempt;
    if (!session.isUsable())
        throw incompleteSession();
    if (!core->sdk || !core->sdkInitialised || core->initialisedAppId != session.sdkAppId ||
        (core->loggedInUser && *core->loggedInUser != session.imUserId)) {
        co_await initialize(core, session);
        co_return;
    }
    core->emitState(ImConnectionState::connecting);
    const auto result = co_await core->sdk->login(session.imUserId, session.userSig);
    if (stale(*core, attempt))
        co_return;
    if (result.code != 0) {
        core->emitState(ImConnectionState::failed);
        throw ImClientException(
            imSdkErrorMessage(QStringLiteral("刷新聊天登录状态失败"), result.code), result.code,
            imFailureKindOfCode(result.code));
    }
    completeLogin(*core, session, cacheGeneration);
}

QCoro::Task<> resetAndLogin(CorePtr core, ImSession session)
{
    if (core->disposed)
        throw released();
    // Both counters move before the first wait: `epoch` fails operations of the old login at their
    // account check, `loginAttempt` ends older logins quietly.
    ++core->epoch;
    ++core->loginAttempt;
    if (core->sdk) {
        if (core->sdkInitialised) {
            try {
                co_await withTimeout(core->sdk->logout(), 3s, *core->clock);
            } catch (...) {
                // A session that will not log out is dropped with the SDK below anyway.
            }
        }
        std::exception_ptr failure;
        try {
            co_await withTimeout(core->sdk->unInitSDK(), 5s, *core->clock);
        } catch (...) {
            failure = std::current_exception();
        }
        // The marks are cleared even when unInitSDK() failed, so the next login begins with
        // initSDK(). Only then is the failure passed on, and the login below is not tried. The two
        // limits above add up to 3 + 5 = 8 seconds.
        forgetSdk(*core);
        if (failure)
            std::rethrow_exception(failure);
    }
    co_await initialize(core, session);
}

QCoro::Task<ImSdkLoginStatus> loginStatus(CorePtr core)
{
    if (core->disposed || !core->sdk || !core->sdkInitialised)
        co_return ImSdkLoginStatus::loggedOut;
    try {
        const auto result = co_await core->sdk->getLoginStatus();
        if (result.code != 0)
            co_return ImSdkLoginStatus::unknown;
        // Absent data becomes 0 and ends as unknown, like other values outside 1 to 3.
        switch (result.data.value_or(0)) {
        case 1:
            co_return ImSdkLoginStatus::loggedIn;
        case 2:
            co_return ImSdkLoginStatus::loggingIn;
        case 3:
            co_return ImSdkLoginStatus::loggedOut;
        default:
            co_return ImSdkLoginStatus::unknown;
        }
    } catch (...) {
        co_return ImSdkLoginStatus::unknown;
    }
}

QCoro::Task<> logout(CorePtr core)
{
    // Raised before the early return, so running operations lose their account even when there is
    // nobody to log out.
    ++core->epoch;
    if (core->disposed || !core->sdk || !core->sdkInitialised || !core->loggedInUser)
        co_return;
    co_await logoutSdkUser(core);
    core->emitState(ImConnectionState::disconnected);
}

QCoro::Task<> dispose(CorePtr core)
{
    if (core->disposed)
        co_return;
    // Set before the first wait: a second call returns at once, and a login still waiting finds
    // itself stale.
    core->disposed = true;
    std::exception_ptr failure;
    try {
        if (core->sdk && core->listenersInstalled) {
            co_await core->sdk->removeGroupListener(core->groupListener);
            co_await core->sdk->getMessageManager().removeAdvancedMsgListener(
                core->messageListener);
            co_await core->sdk->getConversationManager().removeConversationListener(
                core->conversationListener);
        }
        if (core->sdk && core->sdkInitialised) {
            co_await core->sdk->logout();
            co_await core->sdk->unInitSDK();
        }
    } catch (...) {
        // Held back so that the fields below are cleared and both streams closed even when the SDK
        // teardown throws; it is rethrown as the last step.
        failure = std::current_exception();
    }
    core->loggedInUser.reset();
    core->initialisedAppId.reset();
    core->handles.clear();
    core->states.close();
    core->events.close();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvat::tencentim
