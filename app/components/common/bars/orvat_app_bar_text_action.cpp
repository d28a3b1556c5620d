/*
 * Draws and sizes a flat text button whose widget is wider than the part that reacts to clicks.
 * buttonRect() leaves out the space at the right end, and hit testing, the highlight, the focus
 * ring and the label all go by it, so they stay aligned when the spacing changes.
 */
#include "orvat_app_bar_text_action.h"

#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace orvat {

namespace {
constexpr int horizontalPadding = 8;
constexpr int trailingSpace = 8;
constexpr QSize minimumButton{48, 44};
const OrvatTextStyle labelStyle{14, 600, OrvatColors::brand};
} // namespace

OrvatAppBarTextAction::OrvatAppBarTextAction(const QString &label, QWidget *parent)
    : FocusRingButton(parent)
{
    setText(label);
    setFont(labelStyle.font());
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not take the focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OrvatAppBarTextAction::sizeHint() const
{
    // The width is rounded up so the label is not clipped. A label 30 wide needs 30 + 16 = 46, is
    // raised to 48 and gives a hint of 56 by 44; one 40.2 wide gives 41 + 16 + 8 = 65.
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    const int width =
        std::max(minimumButton.width(), int(std::ceil(textWidth)) + 2 * horizontalPadding);
    return {width + trailingSpace, minimumButton.height()};
}

QRect OrvatAppBarTextAction::buttonRect() const
{
    return rect().adjusted(0, 0, -trailingSpace, 0);
}

bool OrvatAppBarTextAction::hitButton(const QPoint &pos) const
{
    return buttonRect().contains(pos);
}

void OrvatAppBarTextAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight is smaller than the clickable area: 4 pixels less above and below, so 36 tall
    // in a button of 44.
    const QRectF box = QRectF(buttonRect()).adjusted(1, 4, -1, -4);

    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::brand, isDown() ? 0.14 : 0.08));
        painter.drawRoundedRect(box, 8, 8);
    }
    if (focusRingShown()) {
        painter.setPen(QPen(OrvatColors::withOpacity(OrvatColors::brand, 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }

    painter.setFont(font());
    painter.setPen(isEnabled() ? labelStyle.color
                               : OrvatColors::withOpacity(OrvatColors::secondaryText, 0.5));
    painter.drawText(buttonRect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void OrvatAppBarTextAction::keyPressEvent(QKeyEvent *event)
{
    // Keys that the helper does not take, such as Space, go on to the base class, which has its
    // own handling for them.
    if (!clicksOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void OrvatAppBarTextAction::changeEvent(QEvent *event)
{
    // The hint depends on the font's metrics, so the layout has to ask for it again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

} // namespace orvat
