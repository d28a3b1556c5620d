#pragma once

class QScrollArea;
class QString;
class QWidget;

namespace orvat {

// A vertical scroll area over `column`, kept centred on wide windows: the
// column keeps its own width limit and the sides take what is left.
QScrollArea *centredColumnScroll(QWidget *column, const QString &objectName);

} // namespace orvat
