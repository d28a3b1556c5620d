/*
 * Paints a notification's status as a rounded pill and exposes it to assistive technology as
 * static text. setPresentation() stores the presentation, and the size, the colours and the
 * painting are derived from that stored value when asked for. The text is drawn by hand and not by
 * a QLabel, so an accessibility factory, registered by the constructor, supplies the role.
 */
#include "notification_status_label.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvat {

namespace {

const QColor kStatusGreen = QColor::fromRgba(0xFF1E5E44);
const QColor kStatusText = QColor::fromRgba(0xFF1C1F1B);

QFont pillFont()
{
    return orvatFont(12, 700);
}

// QAccessible offers each factory a class name at a time; returning null for other names leaves
// those widgets to the other factories.
QAccessibleInterface *pillAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(NotificationStatusLabel::staticMetaObject.className()))
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::StaticText) : nullptr;
}

void installPillAccessibility()
{
    // The initialiser of a function-local static runs once, so the factory is registered one time
    // however many labels are made.
    static const bool installed = [] {
        QAccessible::installFactory(&pillAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

NotificationStatusLabel::NotificationStatusLabel(const NotificationPresentation &presentation,
                                                 QWidget *parent)
    : QWidget(parent)
{
    installPillAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPresentation(presentation);
}

void NotificationStatusLabel::setPresentation(const NotificationPresentation &presentation)
{
    m_presentation = presentation;
    setAccessibleName(label());
    setVisible(presentation.statusLabel.has_value());
    // The size policy is fixed, so the layout must ask sizeHint() again when the label text
    // changes.
    updateGeometry();
    update();
}

QColor NotificationStatusLabel::background() const
{
    return OrvatColors::withOpacity(m_presentation.statusColor, 0.09);
}

QColor NotificationStatusLabel::textColor() const
{
    return textColorFor(m_presentation.statusColor);
}

QColor NotificationStatusLabel::textColorFor(const QColor &statusColor)
{
    // Comparing packed rgba() values looks at the colour alone; QColor's own == also compares the
    // colour model it is stored in.
    return statusColor.rgba() == kStatusGreen.rgba() ? kStatusGreen : kStatusText;
}

QSize NotificationStatusLabel::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    // Fractional metrics are rounded up so that the text is not cut: a width of 36.2 gives 37 + 2
    // * 8 = 53 pixels.
    return {int(std::ceil(metrics.horizontalAdvance(label()))) + 2 * horizontalPadding,
            int(std::ceil(metrics.height())) + 2 * verticalPadding};
}

void NotificationStatusLabel::paintEvent(QPaintEvent *)
{
    if (!m_presentation.statusLabel)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background());
    const QRectF pill = QRectF(rect());
    // The radius is capped at half the height: a pill 20 pixels high uses 10 instead of 12 and
    // gets semicircular ends.
    const qreal radius = std::min<qreal>(cornerRadius, pill.height() / 2);
    painter.drawRoundedRect(pill, radius, radius);
    painter.setFont(pillFont());
    painter.setPen(textColor());
    painter.drawText(pill.adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter,
                     label());
}

} // namespace orvat
