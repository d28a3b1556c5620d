/*
 * Paints a pill-shaped button by hand and swaps its label for a spinner while work is running.
 * setBusy changes the spinner, the enabled flag, the painting and the accessibility notice
 * together, and paintEvent leaves the inside of the pill empty while busy.
 */
#include "community_cover_button.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/busy_button_accessible.h"

#include <QPainter>

namespace orvat {

namespace {

constexpr int kHeight = 32;
constexpr int kPadding = 12;
constexpr int kSpinnerSide = 14;

QFont labelFont()
{
    return orvatFont(13, 600);
}

class CoverButtonAccessible final : public BusyButtonAccessible
{
public:
    explicit CoverButtonAccessible(CommunityCoverButton *button)
        : BusyButtonAccessible(button)
    {}

    QString text(QAccessible::Text t) const override
    {
        // The name comes from the button's text even when a glyph or the spinner is shown, so a
        // screen reader still hears what the button does; the busy state goes into the
        // description.
        if (t == QAccessible::Name)
            return button()->text();
        if (t == QAccessible::Description && busy())
            return QStringLiteral("处理中");
        return BusyButtonAccessible::text(t);
    }

protected:
    bool busy() const override
    {
        return static_cast<CommunityCoverButton *>(widget())->busy();
    }
};

} // namespace

CommunityCoverButton::CommunityCoverButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_spinner(new OrvatImageSpinner(Qt::white, kSpinnerSide, this))
{
    installButtonAccessible<CommunityCoverButton, CoverButtonAccessible>();
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    setToolTip(text);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
}

void CommunityCoverButton::setBusy(bool busy)
{
    // A repeated value returns early, so no busy change is announced when nothing changed.
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    setEnabled(!busy);
    update();
    announceBusyChanged(this);
}

void CommunityCoverButton::setGlyph(OrvatGlyph glyph)
{
    m_glyph = glyph;
    updateGeometry();
    update();
}

QSize CommunityCoverButton::sizeHint() const
{
    // With a glyph the hint is square, which the half-height corner radius turns into a circle. A
    // label 40 pixels wide asks for 40 + 2 * 12 = 64 by 32.
    if (m_glyph)
        return {kHeight, kHeight};
    return {QFontMetrics(labelFont()).horizontalAdvance(text()) + 2 * kPadding, kHeight};
}

void CommunityCoverButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    m_spinner->setGeometry(rect());
}

void CommunityCoverButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards centres the one-pixel outline on whole pixels, so it stays crisp and
    // isn't cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(hasFocus() ? QPen(Qt::white, 2) : QPen(QColor(255, 255, 255, 70), 1));
    painter.setBrush(QColor(0, 0, 0, isDown() ? 150 : underMouse() ? 125 : 100));
    painter.drawRoundedRect(box, radius, radius);
    if (m_busy)
        return;
    if (m_glyph) {
        const qreal side = kHeight * 0.62;
        QRectF glyph(0, 0, side, side);
        glyph.moveCenter(box.center());
        paintOrvatGlyph(painter, *m_glyph, glyph, Qt::white);
        return;
    }
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace orvat
