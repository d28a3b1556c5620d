/*
 * Paints a link whose two parts differ in font and colour, and makes plain text buttons for the
 * same pages. The link measures both parts with the fonts it paints them with, so its fixed size
 * fits the text, and it draws its own hover, press and focus look.
 */
#include "auth_text_link.h"

#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "auth_style.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace orvat {

namespace {

// Used for both measuring and painting, as is actionFont(); a size changed in only one place would
// make the text miss its box.
QFont leadFont()
{
    return orvatFont(14, 400);
}

QFont actionFont()
{
    return orvatFont(14, 600);
}

} // namespace

AuthTextLink::AuthTextLink(const QString &lead, const QString &action, QWidget *parent)
    : FocusRingButton(parent)
    , m_lead(lead)
    , m_action(action)
{
    // The button holds the joined text, while the parts are kept separately for painting.
    setText(lead + action);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AuthTextLink::sizeHint() const
{
    const int width = QFontMetrics(leadFont()).horizontalAdvance(m_lead) +
                      QFontMetrics(actionFont()).horizontalAdvance(m_action);
    // 16 leaves 8 on each side of the text: parts of 60 and 40 make a width of 116.
    return {width + 16, 40};
}

void AuthTextLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (focusRingShown() || isDown() || underMouse()) {
        QColor ink = AuthStyle::accent;
        // The wash is twice as strong when pressed as on hover or focus.
        ink.setAlphaF(isDown() ? 0.14f : 0.07f);
        painter.setPen(focusRingShown() ? QPen(AuthStyle::accent, 1.5) : Qt::NoPen);
        painter.setBrush(ink);
        // The inset of 1 leaves room for the 1.5 wide outline, which would otherwise be clipped at
        // the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    const QFontMetrics leadMetrics(leadFont());
    const QFontMetrics actionMetrics(actionFont());
    const int total =
        leadMetrics.horizontalAdvance(m_lead) + actionMetrics.horizontalAdvance(m_action);
    int x = (width() - total) / 2;
    // Centres the text's height: with 40 high, ascent 14 and descent 4 the baseline is 25, so the
    // text runs from 11 to 29.
    const int baseline = (height() + leadMetrics.ascent() - leadMetrics.descent()) / 2;
    painter.setFont(leadFont());
    painter.setPen(AuthStyle::headingGrey);
    painter.drawText(x, baseline, m_lead);
    // The second part starts where the first one ends, on the same baseline.
    x += leadMetrics.horizontalAdvance(m_lead);
    painter.setFont(actionFont());
    // Disabling fades the action only; the lead keeps its grey.
    painter.setPen(isEnabled() ? AuthStyle::accent : AuthStyle::hint);
    painter.drawText(x, baseline, m_action);
}

void AuthTextLink::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        FocusRingButton::keyPressEvent(event);
}

QPushButton *makeAuthTextButton(const QString &text, const QString &key, const QColor &color,
                                int pixelSize)
{
    // Created without a parent, so the caller has to place or own it.
    auto *button = new QPushButton(text);
    if (!key.isEmpty())
        button->setObjectName(key);
    OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
    // Comes after the variant because it replaces any sheet set on the button before. color.name()
    // gives #rrggbb, so an alpha in `color` is lost.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: %2px;"
                                         " font-weight: 500; padding: 0px; }"
                                         "QPushButton:disabled { color: #AEAEB2; }")
                              .arg(color.name())
                              .arg(pixelSize));
    button->setFixedHeight(36);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace orvat
