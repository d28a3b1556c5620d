#pragma once

#include "app/api/notification/notification_preferences_repository.h"
#include "framework/state/provider.h"

#include <exception>
#include <optional>

namespace orvat {

using LikeNotificationPreference = NotificationPreferencesRepository::NotificationPreference;

// The like switch as shown.
struct NotificationPreferencesState
{
    std::optional<LikeNotificationPreference> interactionLike;
    bool isLoading = true;
    bool isSaving = false;
    std::exception_ptr error; // the last load or save failure

    friend bool operator==(const NotificationPreferencesState &,
                           const NotificationPreferencesState &) = default;
};

// The like switch ("interaction_like") of the signed-in account: the cached
// value first, then the service's. Lives for the app; a sign-out invalidates
// it. Every load carries a generation, and only the newest one lands.
class NotificationPreferencesViewModel : public Notifier<NotificationPreferencesState>
{
public:
    // Cache, then service; completes when the load has finished.
    QCoro::Task<> refresh();
    // Optimistic; ignored without a preference or an account, while saving,
    // or when `enabled` is the shown value. A 40904 reloads and still fails.
    QCoro::Task<> setInteractionLike(bool enabled);

    quint64 loadGeneration() const { return m_loadGeneration; }

protected:
    NotificationPreferencesState build() override;

private:
    static QCoro::Task<> load(std::shared_ptr<NotificationPreferencesViewModel> self,
                              qint64 accountId, quint64 generation);
    static QCoro::Task<> save(std::shared_ptr<NotificationPreferencesViewModel> self,
                              qint64 accountId, LikeNotificationPreference before, bool enabled);
    void show(NotificationPreferencesState next);

    std::optional<qint64> m_accountId;
    quint64 m_loadGeneration = 0;
};

inline const NotifierProvider<NotificationPreferencesViewModel>
    notificationPreferencesViewModelProvider;

} // namespace orvat
