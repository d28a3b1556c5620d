#pragma once

#include <QString>

namespace orvat {

// The name a saved post image is offered under: "post-" + post id + "-" +
// asset id. The asset id comes from the service, so it is reduced to letters,
// digits, ".", "_" and "-" (anything else becomes "_", and a run of dots
// becomes as many "_"), which leaves it no way to name a folder.
QString postImageFileName(qint64 postId, const QString &assetId);

} // namespace orvat
