/*
 * Paints a pill and turns mouse and key input into either an activation or a pan. A left press
 * sets m_pressed, and moving past the drag threshold sets m_panning, after which the release emits
 * panEnded() instead of activated(). Escape or hiding the badge ends a pan through cancelPan().
 * The keyboard is grabbed for the length of a pan, so both ways out have to release it.
 */
#include "environment_badge.h"

#include "app/components/common/buttons/hover_focus_ring.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {
const QColor kFill(30, 94, 68);
} // namespace

EnvironmentBadge::EnvironmentBadge(QWidget *parent)
    : QWidget(parent)
    , m_highlight(new HoverFocusRing(this))
{
    setObjectName(QStringLiteral("environment-badge"));
    setAccessibleName(QStringLiteral("生产"));
    setAccessibleDescription(QStringLiteral("诊断信息"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Only the pill is painted; the corners show the app below.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void EnvironmentBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // The radius never exceeds half a side: a 72 by 48 box gets 24 and fully round ends, while a
    // box 30 high gets 15.
    const qreal radius = std::min({kCornerRadius, box.width() / 2, box.height() / 2});
    QColor fill = kFill;
    if (m_pressed || m_panning)
        fill = OrvatColors::lerp(kFill, Qt::white, 0.18);
    else if (m_highlight->hovered())
        fill = OrvatColors::lerp(kFill, Qt::white, 0.1);
    QPainterPath pill;
    pill.addRoundedRect(box, radius, radius);
    painter.setClipPath(pill);
    painter.fillPath(pill, fill);
    if (m_highlight->ringShown()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = box.adjusted(3, 3, -3, -3);
        // The ring sits 3 inside the pill, so its radius shrinks by 3 as well to keep the curves
        // parallel.
        const qreal ringRadius = std::max<qreal>(0, radius - 3);
        painter.drawRoundedRect(ring, ringRadius, ringRadius);
    }
    painter.setPen(Qt::white);
    painter.setFont(orvatFont(kTextPixelSize, 500));
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("生产"));
}

void EnvironmentBadge::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    // Global coordinates stay valid while the owner moves the badge under the pointer; local ones
    // would include the badge's own movement.
    m_pressGlobal = event->globalPosition();
    m_lastGlobal = m_pressGlobal;
    update();
    event->accept();
}

void EnvironmentBadge::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const QPointF global = event->globalPosition();
    if (!m_panning) {
        // m_lastGlobal stays at the press point until the threshold is passed, so the first delta
        // holds the whole distance. With a threshold of 10, moves to 4 and then 12 emit a single
        // delta of 12.
        if ((global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return;
        m_panning = true;
        setCursor(Qt::ClosedHandCursor);
        // Escape cancels the drag wherever the keyboard focus is.
        grabKeyboard();
        emit panStarted();
    }
    const QPointF delta = global - m_lastGlobal;
    m_lastGlobal = global;
    emit panUpdated(delta);
}

void EnvironmentBadge::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    update();
    if (m_panning) {
        // Cleared before the signal, so a slot that hides the badge does not also cause
        // panCancelled().
        m_panning = false;
        releaseKeyboard();
        setCursor(Qt::PointingHandCursor);
        emit panEnded();
        return;
    }
    // Releasing outside the badge drops the click.
    if (rect().contains(event->position().toPoint()))
        emit activated();
}

void EnvironmentBadge::keyPressEvent(QKeyEvent *event)
{
    if (m_panning && event->key() == Qt::Key_Escape) {
        cancelPan();
        return;
    }
    if (!m_panning && isActivationKey(*event)) {
        event->accept();
        emit activated();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EnvironmentBadge::hideEvent(QHideEvent *event)
{
    cancelPan();
    // cancelPan() returns early when no pan is running, so a plain press has to be cleared here.
    m_pressed = false;
    m_highlight->clearHover();
    QWidget::hideEvent(event);
}

void EnvironmentBadge::cancelPan()
{
    if (!m_panning)
        return;
    m_panning = false;
    // With the press forgotten, later moves and the release of the still held button are ignored
    // and cannot restart the pan.
    m_pressed = false;
    releaseKeyboard();
    setCursor(Qt::PointingHandCursor);
    update();
    emit panCancelled();
}

} // namespace orvat
