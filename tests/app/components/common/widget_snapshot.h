#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace orvat::test {

// Renders `widget` (laid out at its current size) into an image at `dpr`.
QImage renderWidget(QWidget &widget, qreal dpr);

// Writes `<name>@1x.png` and `<name>@2x.png` of `widget` into the directory named
// by SORVANE_TEST_OUTPUT_DIR (a temporary folder when unset), for a person to
// look at; returns the folder.
QString saveSnapshots(QWidget &widget, const QString &name);

// Applies the app theme to the running application (idempotent).
void applyAppTheme();

} // namespace orvat::test
