#pragma once

#include "app/models/notification/message_center_summary.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QString>
#include <optional>

namespace orvat {

// The part of the session that decides whether, and for whom, the message
// centre's counters may be loaded.
struct MessageCenterSessionKey
{
    std::optional<QString> userId; // as the session holds it
    qint64 generation = 0;
    bool authenticated = false;
    std::optional<QString> nextStep;

    // Signed in with a user id, onboarding finished ("entry_home").
    bool canLoad() const;

    friend bool operator==(const MessageCenterSessionKey &,
                           const MessageCenterSessionKey &) = default;
};

MessageCenterSessionKey messageCenterSessionKeyOf(Ref &ref);
inline const Provider<MessageCenterSessionKey>
    messageCenterSessionKeyProvider(messageCenterSessionKeyOf);

// The message centre's counters for the signed-in account. Loaded only once
// onboarding is finished (all zero before, without a request); refreshes of
// one session share one request; answers for another session are dropped; a
// failed refresh keeps the counters already shown.
class MessageCenterSummaryController : public AsyncNotifier<MessageCenterSummary>
{
public:
    // The fresh counters; failures reach the caller.
    QCoro::Task<MessageCenterSummary> refresh();
    // refresh() without its failure.
    QCoro::Task<> refreshSilently();
    bool isLoadedFor(const MessageCenterSessionKey &key) const;
    // Local changes after the user read something; nothing unless the
    // counters are loaded for the current session. Negative counts store 0.
    void updateSystemMessageUnreadCount(qint64 count);
    // Never below 0.
    void decrementAnnouncementUnreadCount();

protected:
    QCoro::Task<MessageCenterSummary> build() override;

private:
    static QCoro::Task<MessageCenterSummary> fetchFor(MessageCenterSummaryController *self,
                                                      NotifierLifetime alive,
                                                      MessageCenterSessionKey key,
                                                      std::optional<MessageCenterSummary> previous,
                                                      quint64 operation);
    static QCoro::Task<> swallow(QCoro::Task<MessageCenterSummary> refresh);
    bool loadedForCurrentSession() const;

    std::optional<MessageCenterSessionKey> m_loadedFor;
    SharedTask<MessageCenterSummary> m_inFlight;
    MessageCenterSessionKey m_inFlightKey;
    quint64 m_operations = 0;
};
inline const AsyncNotifierProvider<MessageCenterSummaryController> messageCenterSummaryProvider;

// The counters only while they were loaded for the current session.
std::optional<MessageCenterSummary> visibleMessageCenterSummaryOf(Ref &ref);
inline const Provider<std::optional<MessageCenterSummary>>
    visibleMessageCenterSummaryProvider(visibleMessageCenterSummaryOf);

// After actions that change the counters: refreshes them, ignoring failures.
QCoro::Task<> refreshMessageCenterSummary(Ref ref);

} // namespace orvat
