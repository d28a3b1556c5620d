/*
 * Paints the whole button itself, from the shadow up to the label or spinner, and decides which
 * clicks count. setLoading() switches a flag that the click handler and paintEvent() both read,
 * and runs a timer that repaints the spinner. The shadow takes extra widget height, so all
 * painting goes by buttonRect() and not by rect().
 */
#include "auth_primary_button.h"

#include "app/components/common/paged_list/orvat_progress_spinner.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

AuthPrimaryButton::AuthPrimaryButton(const QString &label, QWidget *parent)
    : FocusRingButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(buttonHeight);
    // A repaint about every 16 ms, near 60 a second; the timer runs only while loading.
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Loading does not disable the button, so clicked() still arrives and is dropped here.
    // Listeners should connect to activated().
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_loading)
            emit activated();
    });
}

void AuthPrimaryButton::setLoading(bool loading)
{
    // A repeated call with true must not restart the clock, or the spinner would jump back to its
    // start.
    if (m_loading == loading)
        return;
    m_loading = loading;
    if (loading) {
        m_spinning.start();
        m_frames.start();
    } else {
        m_frames.stop();
    }
    setAccessibleDescription(loading ? QStringLiteral("处理中") : QString());
    update();
}

void AuthPrimaryButton::setRaised(bool raised)
{
    if (m_raised == raised)
        return;
    m_raised = raised;
    // Raised, the widget is 52 + 20 = 72 high; buttonRect() takes the same 20 off again, so the
    // green shape stays 52.
    setFixedHeight(buttonHeight + shadowMargins().top() + shadowMargins().bottom());
    update();
}

// Painting uses the style's font and colour; its line height has no effect here.
void AuthPrimaryButton::setLabelStyle(const AuthTextStyle &style)
{
    m_labelStyle = style;
    update();
}

QMargins AuthPrimaryButton::shadowMargins() const
{
    // Blur 14 offset 6 down: the shadow needs room below more than above.
    return m_raised ? QMargins(0, 0, 0, 20) : QMargins();
}

QRectF AuthPrimaryButton::buttonRect() const
{
    return QRectF(rect().marginsRemoved(shadowMargins()));
}

QSize AuthPrimaryButton::sizeHint() const
{
    return {240, buttonHeight + shadowMargins().top() + shadowMargins().bottom()};
}

QSize AuthPrimaryButton::minimumSizeHint() const
{
    return {80, sizeHint().height()};
}

void AuthPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = buttonRect();

    if (m_raised) {
        // A soft shadow of #3A7D5C at 38/255, 6 down, built from fading rings.
        const int blur = 14;
        // From the outside in, each smaller ring is painted over the larger ones, so the shade
        // adds up towards the button. At i = 14, t is 1 and the alpha 0; at i = 1 a ring adds
        // about 0.045. The widest reaches 6 + 7 = 13 below the button, inside the 20 kept free.
        for (int i = blur; i > 0; --i) {
            QColor shade = AuthStyle::accent;
            const qreal t = qreal(i) / blur;
            shade.setAlphaF(float(38.0 / 255.0 * (1 - t) * (1 - t) * 0.35));
            QPainterPath ring;
            ring.addRoundedRect(box.translated(0, 6).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0),
                                cornerRadius + i / 2.0, cornerRadius + i / 2.0);
            painter.fillPath(ring, shade);
        }
    }

    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, AuthStyle::accent);
    gradient.setColorAt(1, AuthStyle::accentDark);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(shape, gradient);
    // Pressed wins over hover, and neither tint shows while loading.
    if (isDown() && !m_loading)
        painter.fillPath(shape, QColor(0, 0, 0, 28));
    else if (underMouse() && isEnabled() && !m_loading)
        painter.fillPath(shape, QColor(255, 255, 255, 18));

    if (focusRingShown()) {
        painter.setPen(QPen(QColor(0x9C, 0xC9, 0xB4), 2));
        painter.setBrush(Qt::NoBrush);
        // Moved in by 1, half the pen's width, so the ring stays within the green shape; its
        // corner radius shrinks to 11 to match.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }

    if (m_loading) {
        // Half of 20 back from the centre puts the 20 by 20 spinner in the middle.
        const QRectF spinner(box.center() - QPointF(10, 10), QSizeF(20, 20));
        paintOrvatSpinner(painter, spinner, std::chrono::nanoseconds(m_spinning.nsecsElapsed()),
                          Qt::white, 2);
        // Leaves before the label is drawn, so the spinner takes its place.
        return;
    }
    QColor color = m_labelStyle.color;
    if (!isEnabled())
        color.setAlphaF(0.7f);
    painter.setPen(color);
    painter.setFont(m_labelStyle.font());
    painter.drawText(box, Qt::AlignCenter, text());
}

void AuthPrimaryButton::keyPressEvent(QKeyEvent *event)
{
    // The base class gets the key only when clicksOnEnter() returns false.
    if (!clicksOnEnter(this, event))
        FocusRingButton::keyPressEvent(event);
}

} // namespace orvat
