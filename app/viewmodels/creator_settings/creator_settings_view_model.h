#pragma once

#include "app/api/creator/creator_settings_repository.h"
#include "app/session/session_isolated_async_notifier.h"
#include "framework/async/shared_task.h"

#include <QStringList>
#include <exception>
#include <optional>

namespace orvat {

// The signed-in account changed while an interest change was prepared or sent.
class CreatorSettingsSessionChangedException : public std::exception
{
public:
    const char *what() const noexcept override { return "creator settings: session changed"; }
};

// The creator settings of the signed-in account, kept for the life of the
// app and dropped with the session. Besides the value it keeps the last
// interest-change attempt (its fingerprint and idempotency key), so a retry
// with the same inputs sends the same key, and the submission in flight,
// which a second call joins instead of sending again.
class CreatorSettingsViewModel : public SessionIsolatedAsyncNotifier<CreatorSettings>
{
public:
    // The versioned save; the saved document becomes the value. Failures
    // keep the previous value beside the error and reach the caller.
    QCoro::Task<> save(CreatorSettings settings);
    // Submits a main-interest change; on success the value carries it as
    // the pending change.
    QCoro::Task<> submitInterestChange(QStringList baseInterestIds, qint64 interestVersion,
                                       SessionIdentity identity, QStringList requestedInterestIds);

    static QString interestChangeFingerprint(const SessionIdentity &identity,
                                             qint64 interestVersion, const QStringList &baseIds,
                                             const QStringList &requestedIds);
    // The key the stored attempt would send again; nothing when none is kept.
    std::optional<QString> storedAttemptKey() const;

protected:
    QCoro::Task<CreatorSettings> fetchForSession() override;

private:
    struct InterestChangeAttempt
    {
        QString fingerprint;
        QString key;
    };

    static QCoro::Task<> saving(CreatorSettingsViewModel *self, NotifierLifetime alive,
                                SessionIdentity identity, AsyncValue<CreatorSettings> previous,
                                std::shared_ptr<CreatorSettingsRepository> repository,
                                CreatorSettings settings);
    static QCoro::Task<> submitting(CreatorSettingsViewModel *self, NotifierLifetime alive,
                                    SessionIdentity identity, QStringList baseIds,
                                    qint64 interestVersion, QString key, QStringList requestedIds);
    static QCoro::Task<> tracking(CreatorSettingsViewModel *self, NotifierLifetime alive,
                                  SharedTask<> submission);

    std::optional<InterestChangeAttempt> m_attempt;
    std::optional<SharedTask<>> m_inFlight;
};

inline const AsyncNotifierProvider<CreatorSettingsViewModel> creatorSettingsViewModelProvider;

} // namespace orvat
