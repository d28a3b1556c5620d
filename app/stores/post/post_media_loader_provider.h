#pragma once

#include "framework/state/provider.h"
#include "post_media_loader.h"

#include <memory>

namespace orvat {

// The signed-in session's media loader: a new identity builds a new loader
// and disposes the old one, so no account sees another's media.
std::shared_ptr<PostMediaLoader> makePostMediaLoader(Ref &ref);
inline const Provider<std::shared_ptr<PostMediaLoader>>
    postMediaLoaderProvider(makePostMediaLoader);

} // namespace orvat
