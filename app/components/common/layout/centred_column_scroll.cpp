/*
 * Wraps a column in a holder widget with a stretch on either side and makes that holder the
 * content of a scroll area, which then owns both.
 */
#include "centred_column_scroll.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QString>

namespace orvat {

void centreColumnIn(QScrollArea *scroll, QWidget *column)
{
    auto *centred = new QWidget;
    auto *centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    // At 1:1000:1 the column gets nearly all the width until it reaches its maximum; the rest is
    // then split evenly.
    centring->addStretch(1);
    centring->addWidget(column, 1000);
    centring->addStretch(1);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(centred);
}

QScrollArea *centredColumnScroll(QWidget *column, const QString &objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->viewport()->setAutoFillBackground(false);
    centreColumnIn(scroll, column);
    return scroll;
}

} // namespace orvat
