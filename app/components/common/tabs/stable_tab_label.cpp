/*
 * Draws a one-line label in a box measured in bold, so a weight change does not disturb the
 * layout. sizeHint() measures the stored text, pixel size and scale through stableSize(), and
 * paintEvent() centres the text at the current weight. Setters of those three inputs request a new
 * layout; weight and colour only repaint.
 */
#include "stable_tab_label.h"

#include "app/constants/orvat_text_styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace orvat {

namespace {

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder returns -1 once past the end, so empty text counts 0, and a surrogate pair counts
    // once.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

StableTabLabel::StableTabLabel(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_color(OrvatColors::secondaryText)
{
    // Mouse events go to the parent widget instead.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StableTabLabel::stableSize(const QString &label, int pixelSize, qreal textScale)
{
    const QFont bold = orvatFont(pixelSize * textScale, 700);
    const QFontMetricsF metrics(bold);
    // With a 14-pixel bold font, three characters get at least 42 pixels, however narrow their
    // glyphs.
    const qreal width =
        std::max(metrics.horizontalAdvance(label), characterCount(label) * qreal(bold.pixelSize()));
    // Rounded up, since dropping the fraction could make the box narrower than the text.
    return {int(std::ceil(width)), int(std::ceil(metrics.height()))};
}

void StableTabLabel::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    update();
}

void StableTabLabel::setPixelSize(int pixelSize)
{
    m_pixelSize = pixelSize;
    updateGeometry();
    update();
}

void StableTabLabel::setTextScale(qreal textScale)
{
    m_textScale = textScale;
    updateGeometry();
    update();
}

void StableTabLabel::setWeight(int weight)
{
    if (m_weight == weight)
        return;
    m_weight = weight;
    update();
}

void StableTabLabel::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize StableTabLabel::sizeHint() const
{
    return stableSize(m_label, m_pixelSize, m_textScale);
}

void StableTabLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(orvatFont(m_pixelSize * m_textScale, m_weight));
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

} // namespace orvat
