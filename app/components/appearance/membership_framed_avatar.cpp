/*
 * Draws an avatar square with a frame image and an optional overlay that are siblings of the
 * square, not children, so the square's own edges do not clip them. Qt therefore does not move,
 * hide or delete them along with the square: syncFrame() repeats its position, visibility and
 * stacking after the relevant events, and the destructor deletes both.
 */
#include "membership_framed_avatar.h"

#include "app/models/appearance/membership_artwork.h"
#include "decorative_accessible.h"
#include "membership_artwork_cache.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

namespace orvat {

MembershipFrameImage::MembershipFrameImage(QWidget *parent)
    : QWidget(parent)
{
    markDecorative(this);
}

void MembershipFrameImage::setFrameId(const std::optional<QString> &frameId)
{
    if (m_frameId == frameId)
        return;
    m_frameId = frameId;
    // Readable without this class: end-to-end drivers look at the window only.
    setProperty("frameId", frameId.value_or(QString()));
    update();
}

bool MembershipFrameImage::hasArtwork() const
{
    // An id without a path and a file that fails to decode both count as no artwork; the decoded
    // image is cached, so asking again is cheap.
    const std::optional<QString> path = MembershipFrameAssets::path(m_frameId);
    return path && !MembershipArtworkCache::source(*path).isNull();
}

void MembershipFrameImage::paintEvent(QPaintEvent *)
{
    const std::optional<QString> path = MembershipFrameAssets::path(m_frameId);
    if (!path)
        return;
    // Contained: the square artwork fits the shorter side, centred.
    const int side = std::min(width(), height());
    const QPixmap pixmap =
        MembershipArtworkCache::scaled(*path, QSize(side, side), devicePixelRatioF());
    if (pixmap.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2), pixmap);
}

MembershipFramedAvatar::MembershipFramedAvatar(int size, QWidget *avatar, QWidget *overlay,
                                               QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_avatar(avatar)
    , m_overlay(overlay)
    , m_frame(new MembershipFrameImage)
{
    setFixedSize(size, size);
    if (m_avatar) {
        m_avatar->setParent(this);
        m_avatar->setGeometry(0, 0, size, size);
        m_avatar->show();
    }
    // Taken from its old parent; syncFrame() below gives it the square's parent, or leaves it
    // without one until there is a parent.
    if (m_overlay)
        m_overlay->setParent(nullptr);
    m_frame->hide();
    syncFrame();
}

MembershipFramedAvatar::~MembershipFramedAvatar()
{
    // Both normally belong to the square's parent. If that parent deleted them first, the
    // QPointers are null and the deletes do nothing.
    delete m_frame.data();
    delete m_overlay.data();
}

void MembershipFramedAvatar::setFrameId(const std::optional<QString> &frameId)
{
    m_frame->setFrameId(frameId);
    syncFrame();
}

QRectF MembershipFramedAvatar::frameRect(const std::optional<QString> &frameId, qreal size)
{
    const std::optional<MembershipFrameGeometry> geometry = membershipFrameGeometry(frameId);
    if (!geometry)
        return {};
    // Scales the artwork until its opening spans 99% of the avatar, then puts the opening's centre
    // on the avatar's centre. For size 100, an inner diameter of 330 and a centre at 256, the
    // scale is 0.3 and the left edge 50 - 76.8 = -26.8, outside the square.
    const qreal scale = size * 0.99 / geometry->innerDiameter;
    const qreal side = membershipFrameArtworkSide * scale;
    return {size / 2 - geometry->centreX * scale, size / 2 - geometry->centreY * scale, side, side};
}

bool MembershipFramedAvatar::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        syncFrame();
        break;
    default:
        break;
    }
    return handled;
}

void MembershipFramedAvatar::syncFrame()
{
    // The frame may already be gone when the shared parent is being destroyed, while events still
    // arrive here.
    if (!m_frame)
        return;
    QWidget *host = parentWidget();
    const QRectF box = frameRect(m_frame->frameId(), m_size);
    // isVisibleTo() ignores whether the parent itself is on screen, so the frame is ready before
    // the window is shown.
    const bool shown = host && !box.isEmpty() && isVisibleTo(host) && m_frame->hasArtwork();
    for (QWidget *above : {static_cast<QWidget *>(m_frame.data()), m_overlay.data()}) {
        // setParent() hides a widget, so the visibility has to be set again after this loop.
        if (above && above->parentWidget() != host)
            above->setParent(host);
    }
    if (!shown) {
        m_frame->hide();
    } else {
        // Rounds outwards to whole pixels, so a left edge at -26.8 becomes -27 and no artwork is
        // cut off.
        const QRect rect = box.translated(pos()).toAlignedRect();
        m_frame->setGeometry(rect);
        m_frame->show();
        m_frame->raise();
    }
    if (m_overlay && host) {
        m_overlay->setGeometry(geometry());
        m_overlay->setVisible(isVisibleTo(host));
        // Raised after the frame, which keeps the overlay on top of it.
        m_overlay->raise();
    }
}

} // namespace orvat
