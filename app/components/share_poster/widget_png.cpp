#include "widget_png.h"

#include <QBuffer>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace orvat {

QByteArray renderWidgetPng(QWidget *widget, qreal pixelRatio, QColor background)
{
    widget->ensurePolished();
    if (QLayout *layout = widget->layout())
        layout->activate();
    const QSize size = widget->size();
    if (size.isEmpty())
        return {};
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        widget->render(&painter, QPoint(), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace orvat
