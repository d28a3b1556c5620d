/*
 * Publishes the account repositories as providers of interface pointers, so readers depend on the
 * interfaces and not on the network classes. Each provider is built from the factory function
 * declared just before it, which is where an implementation is chosen.
 */
#pragma once

#include "app/api/creator/creator_profile_repository.h"
#include "framework/state/provider.h"
#include "mine_account_repository.h"
#include "mine_privacy_repository.h"
#include "mine_repository.h"
#include "sorv_id_repository.h"

#include <memory>

namespace orvat {

std::shared_ptr<MineRepository> makeMineRepository(Ref &ref);
// Inline, so including this header in several sources still gives one provider object, not a copy
// per source.
inline const Provider<std::shared_ptr<MineRepository>> mineRepositoryProvider(makeMineRepository);

std::shared_ptr<MineAccountRepository> makeMineAccountRepository(Ref &ref);
inline const Provider<std::shared_ptr<MineAccountRepository>>
    mineAccountRepositoryProvider(makeMineAccountRepository);

std::shared_ptr<MinePrivacyRepository> makeMinePrivacyRepository(Ref &ref);
inline const Provider<std::shared_ptr<MinePrivacyRepository>>
    minePrivacyRepositoryProvider(makeMinePrivacyRepository);

std::shared_ptr<SorvIdRepository> makeSorvIdRepository(Ref &ref);
inline const Provider<std::shared_ptr<SorvIdRepository>>
    sorvIdRepositoryProvider(makeSorvIdRepository);

// The creator's homepage documents, sent by the mine account repository.
std::shared_ptr<CreatorProfileRepository> makeCreatorProfileRepository(Ref &ref);
inline const Provider<std::shared_ptr<CreatorProfileRepository>>
    creatorProfileRepositoryProvider(makeCreatorProfileRepository);

} // namespace orvat
