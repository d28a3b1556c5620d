#include "centred_column_scroll.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QString>

namespace orvat {

QScrollArea *centredColumnScroll(QWidget *column, const QString &objectName)
{
    auto *centred = new QWidget;
    auto *centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    centring->addWidget(column, 1000);
    centring->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(centred);
    return scroll;
}

} // namespace orvat
