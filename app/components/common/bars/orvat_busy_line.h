#pragma once

class QProgressBar;
class QString;
class QWidget;

namespace orvat {

// The thin line that runs under a bar while a page loads or saves: a busy
// progress bar without text, 2 px tall, read out as `accessibleName`.
QProgressBar *orvatBusyLine(const QString &objectName, const QString &accessibleName,
                            QWidget *parent = nullptr);

} // namespace orvat
