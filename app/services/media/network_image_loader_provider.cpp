/*
 * Builds the loader with default options; the shared_ptr alone owns it.
 */
#include "network_image_loader_provider.h"

namespace orvat {

std::shared_ptr<NetworkImageLoader> makeNetworkImageLoader(Ref &)
{
    return std::make_shared<NetworkImageLoader>();
}

} // namespace orvat
