/*
 * Lays out and paints one guide page from its entry in the page table. Positions are written in
 * design units; each resize works out one scale and one origin, and the child widgets and the
 * painted text both go through them, so the parts stay aligned at any size. The illustration, the
 * text layer and the buttons are children stacked in that order, and the text layer calls back
 * into the canvas to paint. Clicks on the buttons leave as signals, and the canvas itself changes
 * no page.
 */
#include "guide_canvas.h"

#include "app/constants/optimized_image_assets.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "guide_button.h"
#include "guide_progress.h"

#include <QPainter>

namespace orvat {

namespace {

constexpr qreal sideInset = 24;
constexpr qreal topRowY = 16;
constexpr qreal topRowHeight = 32;
constexpr qreal titlePixelSize = 28;
constexpr qreal titleLineHeight = 1.25;
constexpr qreal subtitleGap = 8;
constexpr qreal subtitlePixelSize = 14;
constexpr qreal bottomInset = 44;

// Paints the illustration fitted (aspect kept) into its frame.
class GuideIllustration : public QWidget
{
public:
    GuideIllustration(const QString &asset, Qt::Alignment alignment, QWidget *parent)
        : QWidget(parent)
        , m_pixmap(OptimizedImageAssets::resourcePath(OptimizedImageAssets::resolve(asset)))
        , m_alignment(alignment)
    {
        // Presses on the picture go to the canvas below it, as if the picture were part of the
        // background.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    bool isLoaded() const { return !m_pixmap.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_pixmap.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A 100 by 100 picture in a 390 by 440 frame becomes 390 by 390; it then starts at y 25
        // when centred, or at 0 with AlignTop. Horizontally it is centred whatever the alignment
        // says.
        const QSizeF fitted = QSizeF(m_pixmap.size()).scaled(size(), Qt::KeepAspectRatio);
        qreal x = (width() - fitted.width()) / 2;
        qreal y = (m_alignment & Qt::AlignTop) ? 0 : (height() - fitted.height()) / 2;
        painter.drawPixmap(QRectF(QPointF(x, y), fitted), m_pixmap, QRectF(m_pixmap.rect()));
    }

private:
    QPixmap m_pixmap;
    Qt::Alignment m_alignment;
};

} // namespace

// The progress mark, title and subtitle, above the illustration (some
// illustrations fill the top of the page).
class GuideCanvas::TextLayer : public QWidget
{
public:
    explicit TextLayer(GuideCanvas *canvas)
        : QWidget(canvas)
        , m_canvas(canvas)
    {
        // The layer covers the whole canvas, so without this it would take the mouse events meant
        // for what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_canvas->paintText(painter);
    }

private:
    GuideCanvas *m_canvas;
};

// The index must be a valid entry of guidePages(): at() throws std::out_of_range otherwise, also
// for a negative index, which turns into a huge size. The page data is kept by reference, which
// works because the table is static.
GuideCanvas::GuideCanvas(int index, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_data(guidePages().at(std::size_t(index)))
{
    setObjectName(QStringLiteral("intro-guide-page-%1").arg(index));
    // The title and subtitle are painted: a screen reader reads them from here.
    setAccessibleName(titleText(m_data));
    setAccessibleDescription(m_data.subtitle);
    // Siblings stack in order of creation, so the illustration comes first, the text layer over it
    // and the buttons last, on top of both.
    m_illustration = new GuideIllustration(m_data.illustration, m_data.illustrationAlignment, this);
    m_illustration->setObjectName(QStringLiteral("intro-guide-illustration-%1").arg(index));
    m_text = new TextLayer(this);
    m_skip = new GuideButton(GuideButton::Look::OutlinedStadium, QStringLiteral("跳过"), this);
    m_skip->setObjectName(QStringLiteral("intro-guide-skip-%1").arg(index));
    connect(m_skip, &QAbstractButton::clicked, this, &GuideCanvas::skipRequested);
    if (isLast()) {
        m_action =
            new GuideButton(GuideButton::Look::FilledStadium, QStringLiteral("立即进入"), this);
        m_action->setObjectName(QStringLiteral("intro-guide-enter"));
        connect(m_action, &QAbstractButton::clicked, this, &GuideCanvas::enterRequested);
    } else {
        m_action = new GuideButton(GuideButton::Look::ArrowCircle, QStringLiteral("下一页"), this);
        m_action->setObjectName(QStringLiteral("intro-guide-next-%1").arg(index));
        connect(m_action, &QAbstractButton::clicked, this, &GuideCanvas::nextRequested);
    }
}

bool GuideCanvas::isLast() const
{
    // The size is cast to int before the subtraction, so the comparison with the index stays
    // signed.
    return m_index == int(guidePages().size()) - 1;
}

QSize GuideCanvas::sizeHint() const
{
    return QSize(int(guideCanvasWidth), int(guideCanvasHeight));
}

QPointF GuideCanvas::toWidget(QPointF canvas) const
{
    return m_origin + canvas * m_scale;
}

QRectF GuideCanvas::toWidget(const QRectF &canvas) const
{
    return QRectF(toWidget(canvas.topLeft()), canvas.size() * m_scale);
}

void GuideCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The smaller ratio wins so that the whole canvas fits, and the rest is split evenly. A 585 by
    // 1400 page has ratios 1.5 and 2, giving scale 1.5 and origin (0, 175). The floor of 0.01
    // keeps the scale above zero when the widget has no width or height.
    m_scale =
        std::max<qreal>(0.01, std::min(width() / guideCanvasWidth, height() / guideCanvasHeight));
    m_origin = QPointF((width() - guideCanvasWidth * m_scale) / 2,
                       (height() - guideCanvasHeight * m_scale) / 2);
    m_illustration->setGeometry(toWidget(m_data.illustrationFrame).toRect());
    m_text->setGeometry(rect());
    // The scale has to be set before sizeHint() is read, since the hint is multiplied by it; the
    // action button below follows the same order.
    m_skip->setScale(m_scale);
    const QSizeF skip = m_skip->sizeHint();
    // The button hangs from its top right corner, 24 units from the right edge: at scale 1 it
    // spans x 302 to 366.
    m_skip->setGeometry(
        QRectF(toWidget(QPointF(guideCanvasWidth - sideInset, topRowY)) - QPointF(skip.width(), 0),
               skip)
            .toRect());
    m_action->setScale(m_scale);
    const QSizeF action = m_action->sizeHint();
    const QPointF bottomCentre =
        toWidget(QPointF(guideCanvasWidth / 2, guideCanvasHeight - bottomInset));
    // Anchored by the middle of its bottom edge, at y 656 in design units, so the 56 high arrow
    // and the 52 high stadium end on the same line.
    m_action->setGeometry(
        QRectF(bottomCentre - QPointF(action.width() / 2, action.height()), action).toRect());
}

void GuideCanvas::paintText(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (showsProgress()) {
        // Centres the 5 high mark in the top row: 16 + 27 / 2 = 29.5.
        const qreal y = topRowY + (topRowHeight - 5) / 2;
        GuideProgress::paint(painter, toWidget(QPointF(sideInset, y)), activeProgressSegment(),
                             m_scale);
    }

    const QFont title = orvatFont(titlePixelSize * m_scale, 800);
    const qreal lineHeight = titlePixelSize * titleLineHeight * m_scale;
    painter.setFont(title);
    const QFontMetricsF metrics(title);
    // The title's offset counts from the top of the page, clear of the top row.
    const qreal top = std::max(m_data.titleTop, topRowY + topRowHeight + 8);
    // The top row ends at 48 and needs 8 more, so a titleTop of 33 is raised to 56 while 58 stays
    // as it is.
    qreal y = toWidget(QPointF(0, top)).y();
    for (const GuideTitleLine &line : m_data.title) {
        qreal x = toWidget(QPointF(sideInset, 0)).x();
        // Centres ascent plus descent in the line height. With a line of 35, ascent 26 and descent
        // 6 the baseline lies 27.5 down, leaving 1.5 free above and below.
        const qreal baseline = y + (lineHeight + metrics.ascent() - metrics.descent()) / 2;
        for (const GuideTitleRun &run : line) {
            painter.setPen(run.highlighted ? GuideProgress::active : OrvatColors::text);
            painter.drawText(QPointF(x, baseline), run.text);
            // Each run starts where the one before it ended, so a change of colour leaves no gap
            // in the line.
            x += metrics.horizontalAdvance(run.text);
        }
        y += lineHeight;
    }

    const QFont subtitle = orvatFont(subtitlePixelSize * m_scale, 400);
    painter.setFont(subtitle);
    painter.setPen(OrvatColors::secondaryText);
    // y now stands below the last title line, so the subtitle moves with the number of lines: a
    // two-line title from 58 ends at 128 and the subtitle starts at 136, in design units.
    const QRectF area(toWidget(QPointF(sideInset, 0)).x(), y + subtitleGap * m_scale,
                      (guideCanvasWidth - 2 * sideInset) * m_scale,
                      subtitlePixelSize * 2 * m_scale);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_data.subtitle);
}

} // namespace orvat
