/*
 * Builds a thin, textless progress bar for work whose length is unknown.
 */
#include "orvat_busy_line.h"

#include <QProgressBar>

namespace orvat {

QProgressBar *orvatBusyLine(const QString &objectName, const QString &accessibleName,
                            QWidget *parent)
{
    auto *line = new QProgressBar(parent);
    line->setObjectName(objectName);
    line->setAccessibleName(accessibleName);
    // With minimum and maximum both 0, Qt shows a moving busy indicator instead of a share done.
    line->setRange(0, 0);
    line->setTextVisible(false);
    line->setFixedHeight(2);
    return line;
}

} // namespace orvat
