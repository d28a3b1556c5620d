/*
 * Paints one avatar from what the loader already has decoded and starts no load itself.
 * paintMessagesAvatar clips to the avatar's shape, asks the cache for a picture sized in device
 * pixels, and paints that picture, the group mark or the letter. On a miss it paints the fallback
 * and hands the request back, leaving the caller to start the load and repaint. The painter's
 * state is the same afterwards as before.
 */
#include "messages_avatar_painter.h"

#include "app/components/common/detail/paint_pixel_ratio.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/services/media/network_image_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvat {

namespace {

QPainterPath avatarShape(const QRectF &box, bool group)
{
    QPainterPath path;
    // A group's corner radius is 22 % of the width: 8.8 px in a 40 px box.
    if (group)
        path.addRoundedRect(box, box.width() * 0.22, box.width() * 0.22);
    else
        path.addEllipse(box);
    return path;
}

void paintGroupMark(QPainter &painter, const QRectF &box)
{
    // Fills the full square; only the clip set by paintMessagesAvatar gives it the avatar's shape.
    painter.fillRect(box, QColor(0xEE, 0xEF, 0xEC));
    const qreal s = box.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::secondaryText);
    const QPointF c = box.center();
    painter.drawEllipse(QPointF(c.x() - s * 0.12, c.y() - s * 0.08), s * 0.11, s * 0.11);
    painter.drawEllipse(QPointF(c.x() + s * 0.14, c.y() - s * 0.05), s * 0.09, s * 0.09);
    // drawPie counts in sixteenths of a degree, so 180 * 16 is a half turn and gives the upper
    // half of each ellipse.
    painter.drawPie(QRectF(c.x() - s * 0.32, c.y() + s * 0.06, s * 0.40, s * 0.36), 0, 180 * 16);
    painter.drawPie(QRectF(c.x() + s * 0.01, c.y() + s * 0.08, s * 0.30, s * 0.30), 0, 180 * 16);
}

void paintLetter(QPainter &painter, const QRectF &box, const QString &letter)
{
    painter.fillRect(box, OrvatColors::brandTint);
    painter.setPen(OrvatColors::brand);
    painter.setFont(orvatFont(std::round(box.height() * 0.4), 600));
    painter.drawText(box, Qt::AlignCenter, letter);
}

} // namespace

std::optional<ImageRequest> paintMessagesAvatar(QPainter &painter, const QRectF &box,
                                                const MessagesAvatar &avatar,
                                                const NetworkImageLoader *loader)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set, so the avatar cannot spill out of it.
    painter.setClipPath(avatarShape(box, avatar.group), Qt::IntersectClip);

    std::optional<ImageRequest> missing;
    QImage image;
    const QString url = avatar.imageUrl.trimmed();
    if (!url.isEmpty()) {
        const qreal ratio = paintPixelRatio(painter);
        // Device pixels keep the picture sharp: a 40 px box at ratio 2 asks for 80 by 80.
        const ImageRequest request{url, (box.size() * ratio).toSize(), DecodeFit::Cover};
        // Without a loader the image stays null, so the request is still returned.
        if (loader)
            image = loader->cached(request);
        if (image.isNull())
            missing = request;
    }
    if (!image.isNull()) {
        const QSizeF size = image.deviceIndependentSize();
        // The larger ratio covers the box: an 80 by 40 image in a 40 px box gets max(0.5, 1) = 1
        // and loses 20 px to the clip at each side.
        const qreal scale = std::max(box.width() / size.width(), box.height() / size.height());
        const QSizeF shown = size * scale;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(box.center() - QPointF(shown.width(), shown.height()) / 2, shown),
                          image);
    } else if (avatar.group) {
        paintGroupMark(painter, box);
    } else {
        paintLetter(painter, box, avatar.letter);
    }
    painter.restore();
    return missing;
}

} // namespace orvat
