#pragma once

#include <QString>

class QWidget;

namespace orvat {

class OrvatNetworkImage;
class OrvatZoomableView;

// An image as the full-screen viewers show it: whole and centred on black,
// fading in over 180 ms behind a white spinner, decoded sharp enough to zoom
// in on the screen `screenOf` is on (at most twice its pixels).
OrvatNetworkImage *makeFullScreenImage(const QString &address, const QWidget *screenOf);

// Puts `image` into `viewer` shown no larger than its own pixels (a pixel a
// logical pixel, as the screen's scale shows any picture) until the user
// zooms in: a small picture is not blown up to the screen.
void showInViewer(OrvatZoomableView *viewer, OrvatNetworkImage *image);

} // namespace orvat
