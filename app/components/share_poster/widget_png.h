#pragma once

#include <QByteArray>
#include <QColor>

class QWidget;

namespace orvat {

// `widget` laid out and drawn offscreen at `pixelRatio` over `background`,
// encoded as PNG; empty when it has no size or the encoding fails. The QR
// cards save what they show through it.
QByteArray renderWidgetPng(QWidget *widget, qreal pixelRatio, QColor background);

} // namespace orvat
