/*
 * Stacks a cover image, a black shade and a back button by hand, without a layout, into a header
 * that shrinks with the page's scrolling. setScrollOffset() turns the offset into a fixed height
 * and calls place(), and a resize calls place() as well, so the geometry and the darkness depend
 * only on m_offset and the current width. A click on the button is just passed on as
 * backRequested(); the owner decides where it leads.
 */
#include "activity_cover_header.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/image/orvat_network_image.h"

#include <QPainter>
#include <algorithm>

namespace orvat {

namespace {

// The back button on a round black backdrop, readable on any cover.
class CoverBackButton : public OrvatIconButton
{
public:
    explicit CoverBackButton(QWidget *parent)
        : OrvatIconButton(OrvatGlyph::Back, QStringLiteral("返回"), parent)
    {
        setColor(Qt::white);
        setGlyphSize(22);
    }

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // Kept in its own scope so that this painter ends before the base class paints: a
            // widget can have only one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.38)));
            // In the 40 px button this gives a centred disc 36 px across.
            const qreal side = std::min(width(), height()) - 4;
            painter.drawEllipse(
                QRectF(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side));
        }
        OrvatIconButton::paintEvent(event);
    }
};

// Darkens the cover as the header closes.
class CoverShade : public QWidget
{
public:
    using QWidget::QWidget;
    qreal opacity = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (opacity <= 0)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, int(255 * opacity)));
    }
};

} // namespace

ActivityCoverHeader::ActivityCoverHeader(QWidget *parent)
    : QWidget(parent)
    , m_cover(new OrvatNetworkImage(QString::fromLatin1(fallbackCover), this))
    , m_shade(new CoverShade(this))
    , m_back(new CoverBackButton(this))
{
    setObjectName(QStringLiteral("activity_cover_header"));
    m_cover->setObjectName(QStringLiteral("activity_cover"));
    m_cover->setAccessibleName(QStringLiteral("活动封面"));
    m_cover->setFit(ImageFit::Cover);
    m_cover->setAlignment(Qt::AlignCenter);
    m_cover->setErrorBuilder([] {
        auto *fallback = new OrvatNetworkImage(QString::fromLatin1(fallbackCover));
        fallback->setFit(ImageFit::Cover);
        return fallback;
    });
    m_shade->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_back->setObjectName(QStringLiteral("activity_back"));
    connect(m_back, &QAbstractButton::clicked, this, &ActivityCoverHeader::backRequested);
    setFixedHeight(expandedHeight);
}

void ActivityCoverHeader::setCoverUrl(const QString &url)
{
    // A URL of spaces alone counts as empty; any other is passed on untrimmed.
    m_cover->setAddress(url.trimmed().isEmpty() ? QString::fromLatin1(fallbackCover) : url);
}

void ActivityCoverHeader::setScrollOffset(int offset)
{
    offset = std::max(offset, 0);
    if (offset == m_offset)
        return;
    m_offset = offset;
    setFixedHeight(currentHeight());
    place();
}

int ActivityCoverHeader::currentHeight() const
{
    // Offsets of 0, 100 and 300 give heights of 220, 120 and 56.
    return std::clamp(expandedHeight - m_offset, collapsedHeight, expandedHeight);
}

void ActivityCoverHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void ActivityCoverHeader::resizeEvent(QResizeEvent *)
{
    place();
}

void ActivityCoverHeader::place()
{
    const int travel = expandedHeight - currentHeight();
    // The cover keeps its full height and the header clips it: at offset 100 it sits at y = -50.
    m_cover->setGeometry(0, -travel / 2, width(), expandedHeight);
    m_shade->setGeometry(rect());
    // Fully dark once only the bar is left.
    const qreal closed = qreal(travel) / (expandedHeight - collapsedHeight);
    // The shade stays clear for the first half of the 164 px travel: 82 gives 0, 123 gives 0.5 and
    // 164 gives 1. The cast holds because the constructor puts nothing but a CoverShade into
    // m_shade.
    static_cast<CoverShade *>(m_shade)->opacity = std::clamp((closed - 0.5) * 2, 0.0, 1.0);
    m_shade->update();
    const QSize back = m_back->sizeHint();
    m_back->setGeometry(8, (collapsedHeight - back.height()) / 2, back.width(), back.height());
    m_back->raise();
}

} // namespace orvat
