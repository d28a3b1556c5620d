#pragma once

#include "framework/state/provider.h"
#include "network_image_loader.h"

#include <memory>

namespace orvat {

// The app's one image loader, for the life of the container. Tests override
// it with one on a loopback server's TLS set-up and a private cache folder.
std::shared_ptr<NetworkImageLoader> makeNetworkImageLoader(Ref &ref);
inline const Provider<std::shared_ptr<NetworkImageLoader>>
    networkImageLoaderProvider(makeNetworkImageLoader);

} // namespace orvat
