/*
 * Draws a disc that slides in with a pull and holds a spinner during a refresh. The setters store
 * the pull, the refreshing flag and the area, and relayout turns these into geometry and
 * visibility, a refresh outranking the pull. The mark stays hidden until placeOver has given it an
 * area that is not empty.
 */
#include "orvat_refresh_indicator.h"

#include "app/components/common/detail/clock_animation.h"
#include "app/components/common/detail/orvat_shadow.h"
#include "app/constants/orvat_colors.h"
#include "orvat_progress_spinner.h"

#include <QPainter>

namespace orvat {

namespace {
constexpr auto frameInterval = std::chrono::milliseconds(16);
constexpr qreal arcInset = 11;
constexpr qreal arcStroke = 2.5;
} // namespace

struct OrvatRefreshIndicator::Paint
{
    OrvatShadowPainter shadow{{QColor(0, 0, 0, 0x38), 8, QPointF(0, 2)}};
};

OrvatRefreshIndicator::OrvatRefreshIndicator(AnimationClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_paint(std::make_unique<Paint>())
{
    setObjectName(QStringLiteral("orvat-refresh-indicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

OrvatRefreshIndicator::~OrvatRefreshIndicator()
{
    m_frames.cancel();
}

void OrvatRefreshIndicator::setPull(qreal progress)
{
    const qreal p = std::clamp(progress, 0.0, 1.0);
    if (p == m_pull)
        return;
    m_pull = p;
    relayout();
}

void OrvatRefreshIndicator::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    // Cancelled in both directions, so the repeating timer runs only during a refresh.
    m_frames.cancel();
    if (refreshing) {
        m_spinStart = m_clock.get().monotonic();
        m_frames = m_clock.get().repeating(frameInterval, [this] { update(); });
    } else {
        // Without this, relayout would fall back to the old pull and leave the disc standing.
        m_pull = 0;
    }
    relayout();
}

void OrvatRefreshIndicator::placeOver(const QRect &area)
{
    m_area = area;
    relayout();
}

void OrvatRefreshIndicator::relayout()
{
    const qreal progress = m_refreshing ? 1.0 : m_pull;
    if (progress <= 0 || m_area.isEmpty()) {
        hide();
        return;
    }
    const QMargins reach = m_paint->shadow.extent();
    // Runs from -40 to 40 relative to the area's top: a pull of 0.5 gives -40 + 80 * 0.5 = 0, the
    // disc just fully inside the edge.
    const int top = int(std::lround(-diameter + (displacement + diameter) * progress));
    const QRect disc(m_area.center().x() - diameter / 2, m_area.top() + top, diameter, diameter);
    // The widget exceeds the disc by the shadow's reach; paintEvent takes the same margins off
    // again.
    setGeometry(disc.marginsAdded(reach));
    setAccessibleName(m_refreshing ? QStringLiteral("正在刷新") : QString());
    show();
    raise();
    update();
}

void OrvatRefreshIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMargins reach = m_paint->shadow.extent();
    const QRectF disc = QRectF(rect().marginsRemoved(reach));
    m_paint->shadow.paint(painter, disc, diameter / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::surface);
    painter.drawEllipse(disc);
    const QRectF arc = disc.adjusted(arcInset, arcInset, -arcInset, -arcInset);
    // The spinner's frame follows from the time passed, not from a tick count, so late ticks do
    // not slow it.
    if (m_refreshing)
        paintOrvatSpinner(painter, arc, m_clock.get().monotonic() - m_spinStart, OrvatColors::brand,
                          arcStroke);
    else
        paintOrvatPullArc(painter, arc, m_pull, OrvatColors::brand, arcStroke);
}

} // namespace orvat
