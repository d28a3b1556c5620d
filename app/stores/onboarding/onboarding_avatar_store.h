#pragma once

#include "framework/async/serial_queue.h"
#include "framework/json/json.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>

namespace orvat {

// The onboarding draft of each account, kept in the preferences across
// restarts until onboarding completes. Writes run one after another; a failed
// one never stops the next.
class OnboardingAvatarStore
{
public:
    OnboardingAvatarStore(Preferences preferences, QString apiBaseUrl);

    // "onboarding_avatar_v1_" + the URI-component encoding of
    // "prod|<API base>|<user id>".
    QString key(const QString &userId) const;

    // The stored object once earlier writes are done; nothing when none is
    // stored. A stored value that is not a JSON object fails.
    QCoro::Task<std::optional<Json>> load(QString userId);
    // OnboardingStateError "无法保存头像草稿，请检查设备存储后重试" when the
    // store refuses the write.
    QCoro::Task<> save(QString userId, OrderedJson draft);
    // OnboardingStateError "无法清理头像草稿" when the store refuses.
    QCoro::Task<> remove(QString userId);

private:
    static QCoro::Task<> write(Preferences preferences, QString key, QString text);
    static QCoro::Task<> erase(Preferences preferences, QString key);

    Preferences m_preferences;
    QString m_apiBaseUrl;
    SerialQueue m_writes;
};

std::shared_ptr<OnboardingAvatarStore> makeOnboardingAvatarStore(Ref &ref);
inline const Provider<std::shared_ptr<OnboardingAvatarStore>>
    onboardingAvatarStoreProvider(makeOnboardingAvatarStore);

} // namespace orvat
