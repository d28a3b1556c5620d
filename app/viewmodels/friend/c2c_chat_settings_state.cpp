/*
 * Backs the settings page of one friend chat: it reads the stored preference, derives which screen
 * to show, and saves changes to mute, pin and remark. load() starts the preference read and the
 * guard synchronization side by side, and screen() combines their results with the shared stores
 * whenever it is asked. A saved preference is first offered to the pin and remark stores, then pin
 * and mute changes are submitted to the IM side, whose failure does not undo the save. The object
 * is tied to the session it was created in, and its coroutines test the alive flag and isCurrent()
 * before they change it after a wait.
 */
#include "c2c_chat_settings_state.h"

#include "app/core/errors/api_exception.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/services/message_sound/im_message_sound_mutes.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/stores/messages/conversation_pins.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {
// The error code on which runUpdate() reads the preference again, so that the next save carries a
// current version.
constexpr qint64 kStaleVersion = 40904;
} // namespace

C2cChatSettingsState::C2cChatSettingsState(ProviderContainer &container, C2cChatSettingsArgs args,
                                           QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_args(std::move(args))
    , m_identity(container.read(sessionIdentityProvider))
{
    // Trimmed before anything uses it, since the lookups and pending keys below compare the id
    // exactly.
    m_args.conversationId = m_args.conversationId.trimmed();
    m_wasEnded = terminated();
    // Reacts to the step from ended to open: only then is the preference loaded again. Other
    // changes merely announce that screen() may now give a different answer.
    const auto relationship = [this] {
        const bool ended = terminated();
        const bool reopened =
            m_wasEnded && !ended &&
            m_container.read(c2cGuardSnapshotProvider).canOpen(m_args.conversation());
        m_wasEnded = ended;
        if (reopened && isCurrent())
            load();
        touch();
    };
    // terminated() draws on both the peer set and the guard snapshot, so both listeners run the
    // same check.
    m_listeners.push_back(m_container.listen(
        c2cTerminatedPeersProvider, [relationship](const QSet<QString> &) { relationship(); }));
    m_listeners.push_back(m_container.listen(
        c2cGuardSnapshotProvider, [relationship](const C2cGuardSnapshot &) { relationship(); }));
    m_listeners.push_back(m_container.listen(friendConversationRemarksProvider,
                                             [this](const FriendRemarkState &) { touch(); }));
    m_listeners.push_back(m_container.listen(imNotificationPreferencePendingProvider,
                                             [this](const QSet<QString> &) { touch(); }));
    // A change of session or the barrier needs no more than a touch: screen() asks isCurrent()
    // anew and turns to the failed screen.
    m_listeners.push_back(
        m_container.listen(sessionIdentityProvider, [this](const SessionIdentity &) { touch(); }));
    m_listeners.push_back(
        m_container.listen(sessionTerminationBarrierProvider, [this](const bool &) { touch(); }));
}

// Running coroutines hold their own handle to this flag and read it after a wait, when the object
// itself may be gone.
C2cChatSettingsState::~C2cChatSettingsState()
{
    *m_alive = false;
}

// False for good once the identity differs from the one at construction, and false for as long as
// the termination barrier is up.
bool C2cChatSettingsState::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity &&
           !m_container.read(sessionTerminationBarrierProvider);
}

bool C2cChatSettingsState::guardsReadyNow() const
{
    return m_container.read(c2cGuardSyncReadyProvider);
}

bool C2cChatSettingsState::terminated() const
{
    const QString &peer = m_args.conversationId;
    // Without an id there is no peer to look up, so the chat does not count as ended.
    if (peer.isEmpty())
        return false;
    return m_container.read(c2cTerminatedPeersProvider).contains(peer) ||
           m_container.read(c2cGuardSnapshotProvider).terminatedPeers().contains(peer);
}

// The order of the tests decides: loading hides everything else, and an ended chat is reported as
// ended even if its preference failed to load.
C2cChatSettingsState::Screen C2cChatSettingsState::screen() const
{
    if (m_loading || !m_started)
        return Screen::loading;
    // An ended chat is believed only once the guards have synchronized; until then the page goes
    // on to the failure or content test.
    if (guardsReadyNow() && terminated())
        return Screen::ended;
    if (!isCurrent() || m_loadError || !m_preference)
        return Screen::failed;
    return Screen::content;
}

QString C2cChatSettingsState::failureText() const
{
    // Both the flag from the last load or synchronization and the live value must be true.
    // Otherwise the text speaks of the unconfirmed chat permission, not of the settings.
    return m_guardsReady && guardsReadyNow() ? QStringLiteral("聊天设置加载失败")
                                             : QStringLiteral("暂时无法确认聊天权限，请稍后重试");
}

QString C2cChatSettingsState::nickname() const
{
    const QString title = m_args.title.trimmed();
    return title.isEmpty() ? QStringLiteral("好友") : title;
}

// Takes the remark from the shared store, not from m_preference, so an edit made elsewhere shows
// here too; without one the title is used.
QString C2cChatSettingsState::shownName() const
{
    const FriendRemarkState &remarks = m_container.read(friendConversationRemarksProvider);
    const QString remark =
        remarks.remarks.value(friendRemarkKey(m_args.conversationId, m_args.friendUserId));
    return remark.isEmpty() ? nickname() : remark;
}

// Empty both before the preference has loaded and when no remark is set; remarkText() shows the
// same placeholder for either.
QString C2cChatSettingsState::remark() const
{
    if (!m_preference || !m_preference->conversationRemark)
        return {};
    return m_preference->conversationRemark->trimmed();
}

QString C2cChatSettingsState::remarkText() const
{
    const QString text = remark();
    return text.isEmpty() ? QStringLiteral("未设置") : text;
}

QString C2cChatSettingsState::pinPendingKey() const
{
    return QStringLiteral("pin:") + m_args.conversation().value();
}

// The prefix keeps mute apart from pin in the one pending set: id "u7" gives "c2c:u7". It has to
// match the key the set is filled with, or mutePending() stays false.
QString C2cChatSettingsState::mutePendingKey() const
{
    return QStringLiteral("c2c:") + m_args.conversationId;
}

bool C2cChatSettingsState::pinPending() const
{
    return m_container.read(imNotificationPreferencePendingProvider).contains(pinPendingKey());
}

bool C2cChatSettingsState::mutePending() const
{
    return m_container.read(imNotificationPreferencePendingProvider).contains(mutePendingKey());
}

void C2cChatSettingsState::load()
{
    if (m_loading)
        return;
    m_loading = true;
    // Separates "not asked yet" from "asked and finished", so the page shows loading, not failure,
    // before the first load.
    m_started = true;
    m_loadError.reset();
    m_guardsReady = guardsReadyNow();
    touch();
    // The two tasks do not wait for each other. The page leaves loading when the preference is
    // there, and a later guard result updates it through its own touch.
    spawn(watchGuardSync(this, m_alive), QStringLiteral("c2c_settings.guards"));
    spawn(runLoad(this, m_alive), QStringLiteral("c2c_settings.load"));
}

QCoro::Task<> C2cChatSettingsState::watchGuardSync(QPointer<C2cChatSettingsState> self, Alive alive)
{
    const C2cGuardSynchronize synchronize = self->m_container.read(c2cGuardSynchronizeProvider);
    // The provider may hold no function; then readiness is simply read again below.
    if (synchronize) {
        try {
            auto running = synchronize();
            co_await std::move(running);
        } catch (...) {
            // The page says it cannot confirm the chat; "重试" tries again.
        }
    }
    if (!*alive || !self || !self->isCurrent())
        co_return;
    self->m_guardsReady = self->guardsReadyNow();
    self->touch();
}

QCoro::Task<> C2cChatSettingsState::runLoad(QPointer<C2cChatSettingsState> self, Alive alive)
{
    ProviderContainer &container = self->m_container;
    // A remark edited here while the read runs is newer than what it brings.
    const qint64 revision = container.read(friendConversationRemarksProvider.notifier()).revision();
    // Copied, like the revision above, before the first suspension, while the object is known to
    // exist.
    const qint64 friendUserId = self->m_args.friendUserId;
    std::optional<FriendConversationPreference> loaded;
    std::optional<QString> error;
    try {
        const std::shared_ptr<FriendRepository> repository =
            container.read(friendRepositoryProvider);
        auto fetching = repository->fetchConversationPreference(friendUserId);
        loaded = co_await std::move(fetching);
    } catch (const ApiException &e) {
        error = e.message();
    } catch (...) {
        error = QStringLiteral("聊天设置加载失败");
    }
    if (!*alive || !self)
        co_return;
    // Reset even when the session has changed, since load() refuses to start and screen() shows
    // loading while it is set.
    self->m_loading = false;
    if (self->isCurrent()) {
        if (loaded) {
            self->m_preference = loaded;
            self->offer(*loaded, revision);
        } else {
            // An older preference is kept, but the error takes precedence in screen() until the
            // next load() resets it.
            self->m_loadError = error;
        }
    }
    self->touch();
}

// Passes a preference on to the shared pin and remark stores with its version. A read also gives
// the revision taken before it began; a save gives none, as it reports the edit itself.
void C2cChatSettingsState::offer(const FriendConversationPreference &preference,
                                 std::optional<qint64> readRevision)
{
    m_container.read(conversationPinsProvider.notifier())
        .offer(m_args.conversation(), preference.pinned, preference.version);
    // A missing remark is offered as an empty string, so its removal reaches the store as well.
    m_container.read(friendConversationRemarksProvider.notifier())
        .offer(m_args.conversationId, preference.conversationRemark.value_or(QString()).trimmed(),
               m_args.friendUserId, preference.version, readRevision);
}

void C2cChatSettingsState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    touch();
}

// An argument left empty is not part of the change. With only `pinned` set to true, runUpdate()
// submits the pin and skips the mute step.
QCoro::Task<> C2cChatSettingsState::updatePreference(std::optional<bool> muteNotifications,
                                                     std::optional<bool> pinned,
                                                     std::optional<QString> conversationRemark)
{
    FriendPreferenceUpdate update;
    update.muteNotifications = muteNotifications;
    update.pinned = pinned;
    update.conversationRemark = std::move(conversationRemark);
    return runUpdate(this, m_alive, std::move(update));
}

QCoro::Task<> C2cChatSettingsState::runUpdate(QPointer<C2cChatSettingsState> self, Alive alive,
                                              FriendPreferenceUpdate update)
{
    // A second change during a running save is dropped, not queued.
    if (!self || self->m_busy || !self->isCurrent())
        co_return;
    self->setBusy(true);
    ProviderContainer &container = self->m_container;
    // Copied because it is used again after waits during which the object may be destroyed.
    const C2cChatSettingsArgs args = self->m_args;
    // The version the edit is based on, or 0 when no preference has been loaded.
    update.version = self->m_preference ? self->m_preference->version : 0;
    const bool pinChanged = update.pinned.has_value();
    const bool muteChanged = update.muteNotifications.has_value();

    std::optional<FriendConversationPreference> saved;
    // Kept for later, so the error is looked at only after the object has been found to exist.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<FriendRepository> repository =
            container.read(friendRepositoryProvider);
        auto saving = repository->updateConversationPreference(args.friendUserId, update);
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !self)
        co_return;

    if (saved && self->isCurrent()) {
        // The service's answer replaces the local preference, including its version, which the
        // next save will send.
        self->m_preference = saved;
        self->offer(*saved, std::nullopt);
        self->touch();
        const std::shared_ptr<ImNotificationPreferenceSync> sync =
            container.read(imNotificationPreferenceSynchronizerProvider);
        const std::shared_ptr<ImChatClient> client = container.read(imChatClientProvider);
        if (pinChanged) {
            bool carried = true;
            try {
                auto submitting = sync->submitConversationPin(client, args.conversation(),
                                                              saved->pinned, saved->version);
                co_await std::move(submitting);
            } catch (...) {
                carried = false;
            }
            // The save itself has succeeded; what failed is only the hand-over, so the notice
            // speaks of a pending synchronization.
            if (!carried && *alive && self && self->isCurrent())
                emit self->toast(QStringLiteral("已保存，置顶设置待同步，联网后会自动重试"));
        }
        // Checked again because the pin step may have waited: the object or the session can have
        // ended in between.
        if (muteChanged && *alive && self && self->isCurrent()) {
            // Drops the cached mute value for this chat, so its next reader computes it from the
            // new setting.
            container.invalidate(imMessageSoundFriendMutedProvider(args.conversationId));
            bool carried = true;
            try {
                auto submitting = sync->submitFriendNotification(client, args.conversationId);
                co_await std::move(submitting);
            } catch (...) {
                carried = false;
            }
            if (!carried && *alive && self && self->isCurrent())
                emit self->toast(QStringLiteral("已保存，提醒设置待同步，联网后会自动重试"));
        }
    } else if (failure && self->isCurrent()) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            emit self->toast(e.message());
            // load() is held back by m_loading, not by m_busy, so it can start although this save
            // has not finished yet.
            if (e.code() == kStaleVersion)
                self->load();
        } catch (...) {
            emit self->toast(QStringLiteral("设置保存失败，请稍后重试"));
        }
    }
    if (*alive && self && self->isCurrent())
        self->setBusy(false);
}

// A true result obliges the caller to call finishClearing(); until then further attempts are
// refused.
bool C2cChatSettingsState::beginClearing()
{
    if (m_clearing || m_busy || !isCurrent())
        return false;
    m_clearing = true;
    touch();
    return true;
}

void C2cChatSettingsState::finishClearing(bool confirmed)
{
    // No history is deleted here: confirming only brings up the notice that the platform does not
    // support it.
    if (confirmed && isCurrent())
        emit toast(QStringLiteral("当前平台暂不支持清空聊天记录"));
    m_clearing = false;
    touch();
}

// Submits the last saved pin state and version again without a new save. Nothing of the object is
// used after the wait, so no alive check follows.
QCoro::Task<> C2cChatSettingsState::retryPinSync()
{
    if (!m_preference || !isCurrent())
        co_return;
    const std::shared_ptr<ImNotificationPreferenceSync> sync =
        m_container.read(imNotificationPreferenceSynchronizerProvider);
    try {
        auto submitting = sync->submitConversationPin(m_container.read(imChatClientProvider),
                                                      m_args.conversation(), m_preference->pinned,
                                                      m_preference->version);
        co_await std::move(submitting);
    } catch (...) {
        // The marker stays set, and so does the button.
    }
}

QCoro::Task<> C2cChatSettingsState::retryMuteSync()
{
    if (!m_preference || !isCurrent())
        co_return;
    // Both are taken before the wait, because afterwards `this` may no longer exist to read them
    // from.
    const Alive alive = m_alive;
    QPointer<C2cChatSettingsState> self = this;
    const std::shared_ptr<ImNotificationPreferenceSync> sync =
        m_container.read(imNotificationPreferenceSynchronizerProvider);
    bool carried = true;
    try {
        auto submitting = sync->submitFriendNotification(m_container.read(imChatClientProvider),
                                                         m_args.conversationId);
        co_await std::move(submitting);
    } catch (...) {
        carried = false;
    }
    if (!carried && *alive && self && self->isCurrent())
        emit self->toast(QStringLiteral("提醒设置待同步，请稍后重试"));
}

} // namespace orvat
