#pragma once

#include "app/api/client/network_client.h"
#include "app/models/creator/creator_settings.h"
#include "framework/state/provider.h"

#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The signed-in creator's settings document and its main-interest change
// requests. Failures are ApiException (40904 when the version moved on).
class CreatorSettingsRepository
{
public:
    virtual ~CreatorSettingsRepository() = default;

    virtual QCoro::Task<CreatorSettings> fetchSettings() = 0;
    // Writes the message, watermark and auto-reply fields of `settings`
    // under its `version`; never the default publish visibility.
    virtual QCoro::Task<CreatorSettings> updateSettings(CreatorSettings settings) = 0;
    // Asks the platform to replace `baseInterestIds` by `interestIds`;
    // `interestVersion` is the settings' creator_interest_version and `key`
    // the "Idempotency-Key" a retry must repeat.
    virtual QCoro::Task<CreatorInterestChange> submitInterestChange(QStringList baseInterestIds,
                                                                    qint64 interestVersion,
                                                                    QString key,
                                                                    QStringList interestIds) = 0;
};

class NetworkCreatorSettingsRepository final : public CreatorSettingsRepository
{
public:
    explicit NetworkCreatorSettingsRepository(std::shared_ptr<NetworkClient> client);

    // GET "/me/creator-settings".
    QCoro::Task<CreatorSettings> fetchSettings() override;
    // PUT "/me/creator-settings".
    QCoro::Task<CreatorSettings> updateSettings(CreatorSettings settings) override;
    // POST "/me/creator-interest-change-requests".
    QCoro::Task<CreatorInterestChange> submitInterestChange(QStringList baseInterestIds,
                                                            qint64 interestVersion, QString key,
                                                            QStringList interestIds) override;

    static OrderedJson settingsBody(const CreatorSettings &settings);

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<CreatorSettingsRepository> makeCreatorSettingsRepository(Ref &ref);
inline const Provider<std::shared_ptr<CreatorSettingsRepository>>
    creatorSettingsRepositoryProvider(makeCreatorSettingsRepository);

} // namespace orvat
