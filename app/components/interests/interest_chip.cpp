/*
 * Draws a selectable chip by hand and turns clicks into requests. A click emits toggleRequested
 * and leaves the checked state alone; setSelected changes that state, and sizeHint and paintEvent
 * both read it. The two looks differ in colours, in whether room for the check mark is always
 * kept, and in who decides the width.
 */
#include "interest_chip.h"

#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

constexpr int chipHeight = 36;
constexpr int checkSide = 16;

// Used for both measuring and painting; if the two differed, labels would be cut or sit off
// centre.
QFont chipFont()
{
    return orvatFont(14, 500);
}

} // namespace

InterestChip::InterestChip(const QString &id, const QString &label, Look look, QWidget *parent)
    : FocusRingButton(parent)
    , m_id(id)
    , m_look(look)
{
    setObjectName(QStringLiteral("interest-option-") + id);
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(chipHeight);
    // Ignored makes the layout disregard the hint's width, so an equal-width chip takes what its
    // parent gives.
    setSizePolicy(look == Look::Standard ? QSizePolicy::Fixed : QSizePolicy::Ignored,
                  QSizePolicy::Fixed);
    // nextCheckState does nothing, so isChecked() still holds the state before the click: an
    // unselected chip asks with true.
    connect(this, &QAbstractButton::clicked, this,
            [this] { emit toggleRequested(m_id, !isChecked()); });
}

void InterestChip::setSelected(bool selected)
{
    setChecked(selected);
    // A standard chip grows by 20 when selected, so its layout has to ask for the size again.
    updateGeometry();
    update();
}

// A label 56 wide gives a standard chip 88, or 108 with the check mark and its gap. The
// equal-width look asks for 108 either way.
QSize InterestChip::sizeHint() const
{
    const int text = QFontMetrics(chipFont()).horizontalAdvance(this->text());
    if (m_look == Look::Standard)
        return {text + 32 + (isChecked() ? checkSide + 4 : 0), chipHeight};
    return {text + 32 + checkSide + 4, chipHeight};
}

QSize InterestChip::minimumSizeHint() const
{
    return m_look == Look::Standard ? sizeHint() : QSize(0, chipHeight);
}

void InterestChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    const bool selected = isChecked();

    QColor fill = OrvatColors::surface;
    QColor border = OrvatColors::outline;
    QColor ink = OrvatColors::text;
    if (m_look == Look::Standard && selected) {
        fill = OrvatColors::brandTint;
        border = OrvatColors::brand;
        ink = OrvatColors::brand;
    } else if (m_look == Look::EqualWidth && selected) {
        fill = OrvatColors::brand;
        border = OrvatColors::brand;
        ink = Qt::white;
    }
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, fill);
    // The pressed tint wins over the hover tint, as a pressed chip is usually under the mouse too.
    if (underMouse() || isDown())
        painter.fillPath(shape,
                         OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.08 : 0.04));
    painter.setPen(QPen(focusRingShown() ? OrvatColors::brand : border, focusRingShown() ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const QFontMetrics metrics(chipFont());
    const bool showCheck = selected;
    const bool keepCheckRoom = m_look == Look::EqualWidth || selected;
    const int textWidth = metrics.horizontalAdvance(text());
    // The content is capped to leave 12 free at each end. For a chip 108 wide with a 56 wide label
    // and a check, the box is 107 and the content 76, so the mark starts at 16 and the label at
    // 36.
    const int content =
        std::min<int>(int(box.width()) - 24, textWidth + (keepCheckRoom ? checkSide + 4 : 0));
    qreal x = box.left() + (box.width() - content) / 2;
    if (keepCheckRoom) {
        if (showCheck)
            paintOrvatStatusGlyph(painter, OrvatStatusGlyph::Check,
                                  QRectF(x, (height() - checkSide) / 2.0, checkSide, checkSide),
                                  ink, 2.6);
        x += checkSide + 4;
    }
    // On a very narrow chip this would turn negative; zero leaves the text no room instead.
    const int room = std::max(0, int(box.right() - 12 - x));
    painter.setFont(chipFont());
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, room));
}

void InterestChip::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        FocusRingButton::keyPressEvent(event);
}

} // namespace orvat
