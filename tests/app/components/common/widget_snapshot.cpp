/*
 * Paints a widget into an image, stores such images as files, and themes the application for
 * tests. saveSnapshots() goes through renderWidget() once per scale; applyAppTheme() needs a
 * running QApplication, since it dereferences qApp.
 */
#include "widget_snapshot.h"

#include "app/constants/orvat_theme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

namespace orvat::test {

QImage renderWidget(QWidget &widget, qreal dpr)
{
    widget.ensurePolished();
    // A widget of 390 by 100 at dpr 2 gives 780 by 200 pixels, still painted in logical
    // coordinates.
    QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

QString saveSnapshots(QWidget &widget, const QString &name)
{
    QString dir = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("sorvane-test-output"));
    QDir().mkpath(dir);
    for (const int dpr : {1, 2}) {
        const QImage image = renderWidget(widget, dpr);
        image.save(QDir(dir).filePath(QStringLiteral("%1@%2x.png").arg(name).arg(dpr)));
    }
    return dir;
}

void applyAppTheme()
{
    static bool applied = false;
    if (applied)
        return;
    applied = true;
    OrvatTheme::apply(OrvatTheme::light(), *qApp);
}

} // namespace orvat::test
