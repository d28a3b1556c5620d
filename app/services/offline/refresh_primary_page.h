#pragma once

#include "primary_page_cache_provider.h"

#include <functional>

namespace orvat {

// Runs a page's pull-to-refresh: `loader` gets StoredCopies::Skip to pass on
// to its loads (RequestArgs::storedCopies), so the refresh ends on what the
// service says now, or fails. Other pages' loads meanwhile are unaffected.
template <typename T>
QCoro::Task<T> refreshPrimaryPage(const Ref &ref,
                                  std::function<QCoro::Task<T>(StoredCopies)> loader)
{
    return ref.read(primaryPageCacheProvider)->withFreshReads(std::move(loader));
}

template <typename T>
QCoro::Task<T> refreshPrimaryPage(ProviderContainer &container,
                                  std::function<QCoro::Task<T>(StoredCopies)> loader)
{
    return container.read(primaryPageCacheProvider)->withFreshReads(std::move(loader));
}

} // namespace orvat
