#pragma once

#include "framework/state/provider.h"
#include "share_poster_painter.h"

#include <QByteArray>
#include <functional>

namespace orvat {

// Paints the poster into a 1080 x 1440 image and gives it as PNG bytes; the
// image is gone when this returns. Throws QrImageSaveException
// ("海报生成失败，请稍后重试") when no PNG comes out.
QByteArray renderSharePosterPng(const SharePosterContent &content);

using SharePosterRenderer = std::function<QByteArray(const SharePosterContent &)>;

// renderSharePosterPng, replaceable in tests.
inline const Provider<SharePosterRenderer> sharePosterRendererProvider([](Ref &) {
    return SharePosterRenderer(&renderSharePosterPng);
});

} // namespace orvat
