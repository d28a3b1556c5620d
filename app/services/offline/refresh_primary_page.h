#pragma once

#include "primary_page_cache_provider.h"

#include <functional>

namespace orvat {

// Runs a page's pull-to-refresh so that its loads skip the stored copies:
// the refresh ends on what the service says now, or fails.
template <typename T>
QCoro::Task<T> refreshPrimaryPage(const Ref &ref, std::function<QCoro::Task<T>()> loader)
{
    return ref.read(primaryPageCacheProvider)->withFreshReads(std::move(loader));
}

template <typename T>
QCoro::Task<T> refreshPrimaryPage(ProviderContainer &container,
                                  std::function<QCoro::Task<T>()> loader)
{
    return container.read(primaryPageCacheProvider)->withFreshReads(std::move(loader));
}

} // namespace orvat
