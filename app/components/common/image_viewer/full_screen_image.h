#pragma once

#include <QString>

class QWidget;

namespace orvat {

class OrvatNetworkImage;

// An image as the full-screen viewers show it: whole and centred on black,
// fading in over 180 ms behind a white spinner, decoded sharp enough to zoom
// in on the screen `screenOf` is on (at most twice its pixels).
OrvatNetworkImage *makeFullScreenImage(const QString &address, const QWidget *screenOf);

} // namespace orvat
