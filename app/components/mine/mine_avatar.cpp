/*
 * Shows a remote picture through a child FriendAvatar that fills the widget, or paints a bundled
 * default itself. set() chooses between them: the trimmed URL it stores decides whether the child
 * is visible and whether paintEvent draws at all.
 */
#include "mine_avatar.h"

#include "app/components/friend/friend_avatar.h"
#include "app/constants/optimized_image_assets.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

MineAvatar::MineAvatar(int size, QWidget *parent)
    : QWidget(parent)
    , m_picture(new FriendAvatar(size, this))
{
    setObjectName(QStringLiteral("mine-avatar"));
    setFixedSize(size, size);
    m_picture->setGeometry(rect());
    // Hidden until set() brings a URL.
    m_picture->hide();
}

void MineAvatar::set(const QString &avatarUrl, const QString &name)
{
    m_remote = avatarUrl.trimmed();
    setAccessibleName(name + QStringLiteral("的头像"));
    if (!m_remote.isEmpty()) {
        m_picture->set(m_remote, name);
        m_picture->show();
    } else {
        m_picture->hide();
        // Read on first need and kept, so later calls without a URL do not decode it again.
        if (m_default.isNull())
            m_default = QImage(OptimizedImageAssets::resourcePath(
                OptimizedImageAssets::resolve(defaultAsset)));
    }
    update();
}

void MineAvatar::paintEvent(QPaintEvent *)
{
    if (!showsDefault())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    painter.setClipPath(circle);
    // Null before set() has first run without a URL, or when the asset could not be read; a plain
    // tinted circle is drawn then.
    if (m_default.isNull()) {
        painter.fillRect(rect(), QColor(0xE8, 0xF2, 0xED));
        return;
    }
    // Cover the circle, centred.
    const QSizeF source = m_default.size();
    // A 100 by 200 source in a 40 px widget gets max(0.4, 0.2) = 0.4, is drawn 40 by 80 from y =
    // -20, and the clip cuts the rest.
    const qreal scale = qMax(width() / source.width(), height() / source.height());
    const QSizeF shown = source * scale;
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2,
                        shown.width(), shown.height());
    painter.drawImage(target, m_default);
}

} // namespace orvat
