/*
 * Paints a row of numbered steps and describes the same progress in words for assistive
 * technology. The step list and the current index are the only state; painting, description and
 * colours are all derived from them. The width is split into equal slots, one for each step, with
 * the circle and its label centred in the slot.
 */
#include "companion_step_strip.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "companion_accessible.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

constexpr int circle = 24;
constexpr int labelGap = 6;
const QColor grey(0xC4, 0xC8, 0xC5);

QFont labelFont()
{
    return orvatFont(12, 500);
}

QFont numberFont()
{
    return orvatFont(12, 700);
}

} // namespace

CompanionStepStrip::CompanionStepStrip(const QStringList &steps, int current, QWidget *parent)
    : QWidget(parent)
    , m_steps(steps)
    , m_current(current)
{
    setObjectName(QStringLiteral("companion-step-strip"));
    installCompanionAccessibility();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("进度"));
    setAccessibleDescription(describe());
}

void CompanionStepStrip::setCurrent(int current)
{
    // Repeated values cause no repaint. On a real change the description is renewed with the
    // drawing, so what is read aloud matches what is seen.
    if (current == m_current)
        return;
    m_current = current;
    setAccessibleDescription(describe());
    update();
}

QString CompanionStepStrip::describe() const
{
    QStringList parts;
    for (int i = 0; i < m_steps.size(); ++i) {
        // With -1 neither of the first two cases can match, so every step reads as not started. An
        // index past the last step makes all of them completed.
        const QString state = m_current >= 0 && i < m_current ? QStringLiteral("已完成")
                              : i == m_current                ? QStringLiteral("当前")
                                                              : QStringLiteral("未开始");
        // The step and its state go in through one arg call, so a percent sign in a step's text is
        // not taken for the next placeholder.
        parts.append(QStringLiteral("%1 %2（%3）").arg(i + 1).arg(m_steps.at(i), state));
    }
    return parts.join(QStringLiteral("，"));
}

QSize CompanionStepStrip::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    int widest = circle;
    // Every slot is as wide as the widest label, since the slots are equal; a circle's width is
    // the lower bound.
    for (const QString &step : m_steps)
        widest = std::max(widest, metrics.horizontalAdvance(step));
    return {int(m_steps.size()) * (widest + 8), circle + labelGap + metrics.height()};
}

QSize CompanionStepStrip::minimumSizeHint() const
{
    // Each step needs at least two circle widths, 48 pixels, which leaves room for the joining
    // line; longer labels are elided.
    return {int(m_steps.size()) * circle * 2, sizeHint().height()};
}

void CompanionStepStrip::paintEvent(QPaintEvent *)
{
    // Leaving on an empty list also avoids dividing the width by zero below.
    const int count = int(m_steps.size());
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal slot = qreal(width()) / count;
    const qreal cy = circle / 2.0;
    const QColor accent = OrvatColors::brand;
    const auto reached = [this](int i) { return m_current >= 0 && i <= m_current; };

    for (int i = 0; i + 1 < count; ++i) {
        // Lines run between neighbouring centres and stop 2 pixels short of each circle. With
        // three steps in 300 pixels the slot is 100 and the centres are 50 and 150, so the first
        // line goes from 64 to 136.
        const qreal from = slot * (i + 0.5) + circle / 2.0 + 2;
        const qreal to = slot * (i + 1.5) - circle / 2.0 - 2;
        // A line takes the colour of the step it leads to: with current at 1 of three steps, the
        // first line is accented and the second grey.
        painter.setPen(QPen(reached(i + 1) ? accent : grey, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(from, cy), QPointF(to, cy));
    }
    for (int i = 0; i < count; ++i) {
        const QColor color = reached(i) ? accent : grey;
        const QPointF centre(slot * (i + 0.5), cy);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(centre, circle / 2.0, circle / 2.0);
        if (m_current >= 0 && i < m_current) {
            QPainterPath check;
            check.moveTo(centre + QPointF(-5, 0));
            check.lineTo(centre + QPointF(-1.5, 3.5));
            check.lineTo(centre + QPointF(5.5, -4));
            painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(check);
        } else {
            painter.setPen(Qt::white);
            painter.setFont(numberFont());
            painter.drawText(QRectF(centre.x() - circle / 2.0, 0, circle, circle), Qt::AlignCenter,
                             QString::number(i + 1));
        }
        // The label follows the circle's colour, except that grey steps use the darker secondary
        // text colour.
        painter.setPen(color == grey ? OrvatColors::secondaryText : accent);
        painter.setFont(labelFont());
        const QRectF label(slot * i, circle + labelGap, slot, height() - circle - labelGap);
        painter.drawText(
            label, Qt::AlignHCenter | Qt::AlignTop,
            QFontMetrics(labelFont()).elidedText(m_steps.at(i), Qt::ElideRight, int(slot) - 2));
    }
}

} // namespace orvat
