#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace orvat {

// Packaged artwork, decoded once and scaled once per size and device pixel
// ratio: a list of a thousand framed avatars draws cached pixmaps only.
namespace MembershipArtworkCache {
// The artwork at `assetPath` ("assets/…") scaled to `logicalSize` at `dpr`;
// null when it cannot be loaded.
QPixmap scaled(const QString &assetPath, QSize logicalSize, qreal dpr);
// The decoded artwork itself (null when missing).
QImage source(const QString &assetPath);
} // namespace MembershipArtworkCache

} // namespace orvat
