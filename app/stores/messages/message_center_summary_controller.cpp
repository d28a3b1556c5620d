#include "message_center_summary_controller.h"

#include "app/api/notification/notification_repository.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

MessageCenterSessionKey keyOf(const SessionState &session)
{
    return MessageCenterSessionKey{session.userId, session.generation, session.isAuthenticated(),
                                   session.nextStep};
}

} // namespace

bool MessageCenterSessionKey::canLoad() const
{
    return authenticated && !userId.value_or(QString()).trimmed().isEmpty() &&
           nextStep == QStringLiteral("entry_home");
}

MessageCenterSessionKey messageCenterSessionKeyOf(Ref &ref)
{
    return ref.watch(sessionStoreProvider.select(keyOf));
}

QCoro::Task<MessageCenterSummary> MessageCenterSummaryController::build()
{
    const Ref session = ref();
    const MessageCenterSessionKey key = session.watch(messageCenterSessionKeyProvider);
    if (!key.canLoad()) {
        m_loadedFor = key;
        co_return MessageCenterSummary();
    }
    const std::shared_ptr<NotificationRepository> repository =
        session.read(notificationRepositoryProvider);
    const MessageCenterSummary summary = co_await repository->fetchMessageCenterSummary();
    if (!isDisposed() && session.mounted() && session.read(messageCenterSessionKeyProvider) == key)
        m_loadedFor = key;
    co_return summary;
}

QCoro::Task<MessageCenterSummary> MessageCenterSummaryController::refresh()
{
    const MessageCenterSessionKey key = ref().read(messageCenterSessionKeyProvider);
    if (!key.canLoad()) {
        m_loadedFor = key;
        setValue(MessageCenterSummary());
        return SharedTask<MessageCenterSummary>::ready(MessageCenterSummary()).result();
    }
    if (m_inFlight.isValid() && !m_inFlight.isDone() && m_inFlightKey == key)
        return m_inFlight.result();
    std::optional<MessageCenterSummary> previous;
    const AsyncValue<MessageCenterSummary> current = state();
    if (const MessageCenterSummary *shown = current.valueOrNull())
        previous = *shown;
    const quint64 operation = ++m_operations;
    m_inFlightKey = key;
    m_inFlight = SharedTask<MessageCenterSummary>(
        fetchFor(this, lifetime(), key, std::move(previous), operation));
    return m_inFlight.result();
}

QCoro::Task<MessageCenterSummary> MessageCenterSummaryController::fetchFor(
    MessageCenterSummaryController *self, NotifierLifetime alive, MessageCenterSessionKey key,
    std::optional<MessageCenterSummary> previous, quint64 operation)
{
    const std::shared_ptr<NotificationRepository> repository =
        self->ref().read(notificationRepositoryProvider);
    std::optional<MessageCenterSummary> summary;
    std::exception_ptr failure;
    try {
        summary = co_await repository->fetchMessageCenterSummary();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        const bool sameSession = self->ref().read(messageCenterSessionKeyProvider) == key;
        if (summary && sameSession) {
            self->m_loadedFor = key;
            self->setValue(*summary);
        } else if (failure && sameSession && !previous) {
            self->setState(AsyncValue<MessageCenterSummary>::error(failure));
        }
        if (self->m_operations == operation)
            self->m_inFlight = SharedTask<MessageCenterSummary>();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return *summary;
}

QCoro::Task<> MessageCenterSummaryController::refreshSilently()
{
    return swallow(refresh());
}

QCoro::Task<> MessageCenterSummaryController::swallow(QCoro::Task<MessageCenterSummary> refresh)
{
    try {
        co_await std::move(refresh);
    } catch (...) {
        // The counters shown stay; the next refresh tries again.
    }
}

bool MessageCenterSummaryController::isLoadedFor(const MessageCenterSessionKey &key) const
{
    return m_loadedFor == key;
}

bool MessageCenterSummaryController::loadedForCurrentSession() const
{
    return !isDisposed() && isLoadedFor(ref().read(messageCenterSessionKeyProvider));
}

void MessageCenterSummaryController::updateSystemMessageUnreadCount(qint64 count)
{
    const AsyncValue<MessageCenterSummary> current = state();
    const MessageCenterSummary *shown = current.valueOrNull();
    if (!loadedForCurrentSession() || !shown)
        return;
    setValue(shown->copyWith(std::max<qint64>(count, 0)));
}

void MessageCenterSummaryController::decrementAnnouncementUnreadCount()
{
    const AsyncValue<MessageCenterSummary> current = state();
    const MessageCenterSummary *shown = current.valueOrNull();
    if (!loadedForCurrentSession() || !shown || shown->announcementUnreadCount <= 0)
        return;
    setValue(shown->copyWith(std::nullopt, shown->announcementUnreadCount - 1));
}

std::optional<MessageCenterSummary> visibleMessageCenterSummaryOf(Ref &ref)
{
    const MessageCenterSessionKey key = ref.watch(messageCenterSessionKeyProvider);
    const AsyncValue<MessageCenterSummary> state = ref.watch(messageCenterSummaryProvider);
    if (state.hasError() && !state.isLoading())
        return std::nullopt; // the load failed: no badge rather than an old one
    const MessageCenterSummary *summary = state.valueOrNull();
    if (!summary || !ref.read(messageCenterSummaryProvider.notifier()).isLoadedFor(key))
        return std::nullopt;
    return *summary;
}

QCoro::Task<> refreshMessageCenterSummary(Ref ref)
{
    co_await ref.read(messageCenterSummaryProvider.notifier()).refreshSilently();
}

} // namespace orvat
