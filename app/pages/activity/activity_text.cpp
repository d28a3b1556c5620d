/*
 * Draws wrapped text with a chosen distance between lines, and covers a widget's corners to make
 * it look rounded. SpacedTextLabel measures in heightForWidth() and draws in paintEvent() with the
 * same layoutText(), so the height it asks for fits what it paints; text, font and line height
 * must stay the same in both. CornerMask lies over its parent and follows its size.
 */
#include "activity_text.h"

#include <QEvent>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace orvat {

namespace {

// Lays `text` out at `width` with lines `lineHeight` apart; the height used.
qreal layoutText(QTextLayout &layout, qreal width, qreal lineHeight)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        // Centres the line in its slot: a 16 px line with a lineHeight of 20 sits at y = 2, the
        // next at 22. The line's height is known only after its width is set.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    return y;
}

QString laidOut(const QString &text)
{
    QString copy = text;
    // QTextLayout breaks at a line separator but not at a plain newline.
    copy.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return copy;
}

} // namespace

SpacedTextLabel::SpacedTextLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
    : OrvatLabel(text, parent)
    , m_style(style)
{
    setWordWrap(true);
    setTextStyle(style);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SpacedTextLabel::setTextStyle(const OrvatTextStyle &style)
{
    m_style = style;
    setFont(style.font());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, style.color);
    setPalette(palette);
    updateGeometry();
    update();
}

qreal SpacedTextLabel::lineHeight() const
{
    const qreal fontHeight = QFontMetricsF(font()).height();
    // A factor of 1.5 on a 14 px font gives 21. The floor of 0.9 font heights keeps a small factor
    // from pushing lines into each other, and a factor of 0 means the font's own height.
    return m_style.height > 0 ? std::max<qreal>(m_style.height * font().pixelSize(), fontHeight * 0.9)
                              : fontHeight;
}

int SpacedTextLabel::heightForWidth(int width) const
{
    if (text().isEmpty())
        return 0;
    QTextLayout layout(laidOut(text()), font());
    return int(std::ceil(layoutText(layout, width, lineHeight())));
}

QSize SpacedTextLabel::sizeHint() const
{
    // Measures at most 40 characters, so a long text asks for a moderate width and wraps instead
    // of wanting one endless line.
    const int width = std::max(QFontMetrics(font()).horizontalAdvance(text().left(40)), 40);
    return {width, heightForWidth(width)};
}

QSize SpacedTextLabel::minimumSizeHint() const
{
    return {0, text().isEmpty() ? 0 : int(std::ceil(lineHeight()))};
}

void SpacedTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout(laidOut(text()), font());
    layoutText(layout, width(), lineHeight());
    layout.draw(&painter, QPointF(0, 0));
}

CornerMask::CornerMask(int radius, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The parent must not be null: it is used here at once, and its resizes drive the mask.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

bool CornerMask::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return false;
}

void CornerMask::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // Only the corner pieces are filled, so the colour has to match what lies behind the parent.
    painter.fillPath(outside.subtracted(rounded), m_color);
}

} // namespace orvat
