#pragma once

#include "app/api/notification/push_preference_repository.h"
#include "app/session/session_state.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvat {

// The push holder cannot act for this session ("当前账号未登录").
class PushQuietHoursStateError : public std::runtime_error
{
public:
    explicit PushQuietHoursStateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The single push switch whose write is in flight.
enum class PushPreferenceSavingField {
    friendRequest,
    groupAffairs,
    announcementActivity,
    accountSecurity,
};

// Which of the two social push switches a write changes.
enum class PushSocialSwitch { friendRequest, groupAffairs };
// Which of the two business push switches a write changes.
enum class PushBusinessSwitch { announcementActivity, accountSecurity };

struct PushQuietHoursState
{
    PushPreference preference; // always what the service last confirmed
    bool saving = false;
    // The saved preference is not yet known to have reached the IM layer.
    bool syncPending = false;
    bool savingQuietHours = false;
    bool savingSocial = false; // a single-switch write
    std::optional<PushPreferenceSavingField> savingField;

    friend bool operator==(const PushQuietHoursState &, const PushQuietHoursState &) = default;
};

// What runs after a quiet-hours or group-message save; it only obtains the
// IM client, so a missing client fails it and leaves the save pending.
class PushQuietHoursSync
{
public:
    virtual ~PushQuietHoursSync() = default;
    virtual QCoro::Task<> syncIfConnected() = 0;
};

std::shared_ptr<PushQuietHoursSync> makePushQuietHoursSync(Ref &ref);
inline const Provider<std::shared_ptr<PushQuietHoursSync>>
    pushQuietHoursSyncProvider(makePushQuietHoursSync);

// The account's push preference: quiet hours and five push switches, one
// record under "/me/push-preferences". One write at a time (a write asked
// for during another is ignored); a failed write restores the previous
// state and fails; a 40904 also reads the record again. Work that finishes
// after the identity changed, the holder went away or a sign-out began
// publishes nothing. Signed out the build fails: "当前账号未登录".
class PushQuietHoursController : public AsyncNotifier<PushQuietHoursState>
{
public:
    // `start` and `end` only for `scheduled`.
    QCoro::Task<> save(PushQuietMode mode, std::optional<int> start, std::optional<int> end);
    QCoro::Task<> setGroupMessageNotificationsEnabled(bool enabled);
    // A no-op unless the preference supports the social switches.
    QCoro::Task<> setSocialNotificationsEnabled(PushSocialSwitch which, bool enabled);
    // A no-op unless the preference supports the business switches.
    QCoro::Task<> setBusinessNotificationsEnabled(PushBusinessSwitch which, bool enabled);
    // Runs the IM hook again; clears `syncPending` only while the version is unchanged.
    QCoro::Task<> retrySync();

    // Why the last token was cancelled; empty while it runs.
    QString cancelReason() const { return m_cancelReason; }

protected:
    QCoro::Task<PushQuietHoursState> build() override;

private:
    struct Write
    {
        PushPreferenceUpdate update;
        bool quietHours = false;
        bool savingSocial = false;
        std::optional<PushPreferenceSavingField> savingField;
    };

    static QCoro::Task<> run(std::shared_ptr<PushQuietHoursController> self, Write write);
    static QCoro::Task<> sync(std::shared_ptr<PushQuietHoursController> self);
    static QCoro::Task<PushQuietHoursState> load(std::shared_ptr<PushQuietHoursController> self,
                                                 CancellationToken token);
    bool owns(const CancellationToken &token) const;
    bool pendingAccount() const;
    std::optional<PushQuietHoursState> shown() const;
    PushPreferenceUpdate unchanged(const PushPreference &preference) const;

    std::optional<CancellationToken> m_token;
    SessionIdentity m_identity;
    QString m_cancelReason;
};

inline const AsyncNotifierProvider<PushQuietHoursController> pushQuietHoursProvider(AutoDispose);

} // namespace orvat
