/*
 * Draws a switch by hand on top of a checkable button whose state a tap does not change.
 * nextCheckState() does nothing, so the click handler still sees the old value and reports its
 * negation; the knob moves once the owner calls setValue(). Whether a callback is set also decides
 * whether the switch is enabled. The static paint() needs no widget, so the same switch can be
 * drawn elsewhere.
 */
#include "mine_compact_switch.h"

#include "app/constants/orvat_colors.h"
#include "app/core/widgets/accessible_button.h"

#include <QPainter>

namespace orvat {

namespace {
// Scales the 52 by 32 track to 38.48 by 23.68, which fits even the compact 40 by 28 box.
constexpr qreal kScale = 0.74;
constexpr QSizeF kTrack{52, 32};
} // namespace

MineCompactSwitch::MineCompactSwitch(bool value, bool compact, std::function<void(bool)> onChanged,
                                     QWidget *parent)
    : QAbstractButton(parent)
    , m_compact(compact)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("mine_compact_switch"));
    setCheckable(true);
    setChecked(value);
    setFixedSize(boxSize(compact));
    setOnChanged(std::move(onChanged));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calls a copy, because the callback may itself call setOnChanged() and replace the stored
        // function while it is running.
        const std::function<void(bool)> changed = m_onChanged;
        if (changed)
            changed(!isChecked());
    });
}

void MineCompactSwitch::setValue(bool value)
{
    setChecked(value);
    update();
}

void MineCompactSwitch::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    // An empty function disables the button, so no taps arrive without a receiver.
    setEnabled(bool(m_onChanged));
}

void MineCompactSwitch::paint(QPainter &painter, const QRectF &box, bool value, bool enabled)
{
    const QSizeF track = kTrack * kScale;
    const QRectF bar(box.center() - QPointF(track.width() / 2, track.height() / 2), track);
    QColor fill = value ? OrvatColors::brand : QColor(0xE4, 0xE6, 0xE3);
    if (!enabled)
        fill = OrvatColors::withOpacity(fill, 0.45);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    const qreal inset = 2.5 * kScale;
    // The inset is 1.85 px, which leaves a knob of about 20 px in the 23.68 px track.
    const qreal knob = bar.height() - 2 * inset;
    const qreal x = value ? bar.right() - inset - knob : bar.left() + inset;
    painter.setBrush(enabled ? QColor(Qt::white) : QColor(0xF6, 0xF6, 0xF4));
    painter.drawEllipse(QRectF(x, bar.top() + inset, knob, knob));
    painter.restore();
}

void MineCompactSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), isChecked(), isEnabled());
}

} // namespace orvat
