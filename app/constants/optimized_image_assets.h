#pragma once

#include <QString>

namespace orvat::OptimizedImageAssets {

// The packaged file to show for an asset path: design images and the other
// images that ship an optimized WebP variant map to it; any other path is
// returned unchanged.
QString resolve(const QString &assetPath);

// Where a packaged asset ("assets/...") lives among the application's resources.
QString resourcePath(const QString &assetPath);

} // namespace orvat::OptimizedImageAssets
