#pragma once

class QScrollArea;
class QString;
class QWidget;

namespace orvat {

// A vertical scroll area over `column`, kept centred on wide windows: the
// column keeps its own width limit and the sides take what is left.
QScrollArea *centredColumnScroll(QWidget *column, const QString &objectName);

// Puts `column` into a scroll area made elsewhere (a pull-to-refresh one) in
// the same way, leaving its background as it is.
void centreColumnIn(QScrollArea *scroll, QWidget *column);

} // namespace orvat
