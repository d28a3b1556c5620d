/*
 * Builds the network-backed repositories behind the account providers, handing them the client
 * read from networkClientProvider. NetworkMineAccountRepository stands behind two interfaces,
 * account settings and creator profile.
 */
#include "mine_repository_provider.h"

#include "app/api/client/network_client_provider.h"
#include "network_mine_account_repository.h"
#include "network_mine_privacy_repository.h"
#include "network_mine_repository.h"
#include "network_sorv_id_repository.h"

namespace orvat {

std::shared_ptr<MineRepository> makeMineRepository(Ref &ref)
{
    return std::make_shared<NetworkMineRepository>(ref.watch(networkClientProvider));
}

std::shared_ptr<MineAccountRepository> makeMineAccountRepository(Ref &ref)
{
    return std::make_shared<NetworkMineAccountRepository>(ref.watch(networkClientProvider));
}

std::shared_ptr<MinePrivacyRepository> makeMinePrivacyRepository(Ref &ref)
{
    return std::make_shared<NetworkMinePrivacyRepository>(ref.watch(networkClientProvider));
}

std::shared_ptr<SorvIdRepository> makeSorvIdRepository(Ref &ref)
{
    return std::make_shared<NetworkSorvIdRepository>(ref.watch(networkClientProvider));
}

// Makes an object separate from the one makeMineAccountRepository() returns, so state added to
// that class would not be shared between the two.
std::shared_ptr<CreatorProfileRepository> makeCreatorProfileRepository(Ref &ref)
{
    return std::make_shared<NetworkMineAccountRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
