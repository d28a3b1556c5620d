#pragma once

#include "framework/state/provider.h"
#include "mine_account_repository.h"
#include "mine_repository.h"

#include <memory>

namespace orvat {

std::shared_ptr<MineRepository> makeMineRepository(Ref &ref);
inline const Provider<std::shared_ptr<MineRepository>> mineRepositoryProvider(makeMineRepository);

std::shared_ptr<MineAccountRepository> makeMineAccountRepository(Ref &ref);
inline const Provider<std::shared_ptr<MineAccountRepository>>
    mineAccountRepositoryProvider(makeMineAccountRepository);

} // namespace orvat
