/*
 * Paints a one-line button by hand: a fixed prefix, the current label in a second style and a
 * chevron. setLabel stores the label and also sets the button text and accessible name, while
 * painting reads the stored label. sizeHint and paintEvent add up the same widths from left to
 * right, so a change to the spacing or fonts belongs in both.
 */
#include "feedback_type_row.h"

#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "help_feedback_glyphs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace orvat {

namespace {

const QString prefix = QStringLiteral("反馈类型：");
const OrvatTextStyle prefixStyle{15, 500, OrvatColors::text};
const OrvatTextStyle valueStyle{15, 600, OrvatColors::brand};
constexpr int markSide = 18;
constexpr int markGap = 4;
// Inside the member functions a plain `height` would find QWidget::height() instead.
constexpr int height_ = 44;
constexpr int inset = 4;

} // namespace

FeedbackTypeRow::FeedbackTypeRow(QWidget *parent)
    : FocusRingButton(parent)
{
    setObjectName(QStringLiteral("help-feedback-type"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Maximum keeps the row from growing past its hint, and minimumSizeHint is the same size, so
    // the clickable area ends with the chevron.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void FeedbackTypeRow::setLabel(const QString &label)
{
    m_label = label;
    setText(prefix + label);
    setAccessibleName(prefix + label);
    // The width depends on the label, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QSize FeedbackTypeRow::sizeHint() const
{
    // Besides the two texts this takes 4 + 18 + 2 * 4 = 30 pixels: gap, chevron and both insets.
    const int width = QFontMetrics(prefixStyle.font()).horizontalAdvance(prefix) +
                      QFontMetrics(valueStyle.font()).horizontalAdvance(m_label) + markGap +
                      markSide + 2 * inset;
    return {width, height_};
}

void FeedbackTypeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || underMouse()))
        painter.fillRect(rect(),
                         OrvatColors::withOpacity(OrvatColors::brand, isDown() ? 0.1 : 0.05));
    if (focusRingShown()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    const qreal opacity = isEnabled() ? 1.0 : 0.45;
    // Applies to the texts and chevron below; the hover fill and focus ring are already drawn.
    painter.setOpacity(opacity);
    int x = inset;
    painter.setFont(prefixStyle.font());
    painter.setPen(prefixStyle.color);
    const int prefixWidth = QFontMetrics(prefixStyle.font()).horizontalAdvance(prefix);
    painter.drawText(QRect(x, 0, prefixWidth, height()), Qt::AlignVCenter, prefix);
    x += prefixWidth;
    painter.setFont(valueStyle.font());
    painter.setPen(valueStyle.color);
    const int valueWidth = QFontMetrics(valueStyle.font()).horizontalAdvance(m_label);
    painter.drawText(QRect(x, 0, valueWidth, height()), Qt::AlignVCenter, m_label);
    x += valueWidth + markGap;
    // In a row 44 high the chevron starts at (44 - 18) / 2 = 13.
    paintHelpFeedbackGlyph(painter, HelpFeedbackGlyph::ChevronDown,
                           QRectF(x, (height() - markSide) / 2.0, markSide, markSide),
                           valueStyle.color);
}

void FeedbackTypeRow::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        FocusRingButton::keyPressEvent(event);
}

void FeedbackTypeRow::changeEvent(QEvent *event)
{
    // The opacity and the hover fill depend on the enabled state, so the row is repainted.
    if (event->type() == QEvent::EnabledChange)
        update();
    FocusRingButton::changeEvent(event);
}

} // namespace orvat
