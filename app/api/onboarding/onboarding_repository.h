/*
 * Declares the onboarding interface, its REST implementation and the provider that hands it out.
 * Callers get the interface type from the provider, so they do not depend on the network class.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "app/models/mine/mine_profile.h"
#include "framework/state/provider.h"

#include <QStringList>
#include <memory>

namespace orvat {

// Finishes onboarding at the service.
class OnboardingRepository
{
public:
    virtual ~OnboardingRepository() = default;

    // PUT "/me/onboarding"; the avatar goes only when both parts are known.
    // Fails with ApiException.
    virtual QCoro::Task<MineProfile> complete(QString nickname, std::optional<QString> avatarAssetId,
                                              std::optional<QString> avatarUrl,
                                              QStringList interestIds) = 0;
};

class NetworkOnboardingRepository final : public OnboardingRepository
{
public:
    explicit NetworkOnboardingRepository(std::shared_ptr<NetworkClient> client);

    // The arguments are taken by value because the coroutine may outlive the caller's own strings
    // and list.
    QCoro::Task<MineProfile> complete(QString nickname, std::optional<QString> avatarAssetId,
                                      std::optional<QString> avatarUrl,
                                      QStringList interestIds) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<OnboardingRepository> makeOnboardingRepository(Ref &ref);
// Being inline, this is one provider object shared by all sources that include the header; a plain
// const would give each source its own.
inline const Provider<std::shared_ptr<OnboardingRepository>>
    onboardingRepositoryProvider(makeOnboardingRepository);

} // namespace orvat
