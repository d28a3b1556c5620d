/*
 * Paints a round avatar from a network picture, with a letter standing in until one is there.
 * set() stores the letter and the address, and request() fetches the picture once the widget is
 * shown, so hidden avatars load nothing. Both a cached and a loaded picture end in m_image, which
 * paintEvent() tests to choose what to draw.
 */
#include "friend_avatar.h"

#include "app/components/common/image/initial_avatar.h"
#include "app/services/media/network_image_loader_provider.h"
#include "framework/widgets/provider_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvat {

namespace {

// Other addresses, the empty one included, are not requested and leave the letter in place.
bool isRemote(const QString &url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

} // namespace

FriendAvatar::FriendAvatar(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("头像"));
    m_letter = QStringLiteral("友");
}

void FriendAvatar::set(const QString &imageUrl, const QString &name)
{
    m_letter = avatarInitial(name);
    const QString url = imageUrl.trimmed();
    // The old picture and load are dropped only for a new address; a repeated call with the same
    // one keeps the picture and updates the letter.
    if (url != m_url) {
        m_url = url;
        m_image = QImage();
        m_handle.release();
        m_requested = false;
        if (isVisible())
            request();
    }
    update();
}

void FriendAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    request();
}

void FriendAvatar::request()
{
    if (m_requested || !isRemote(m_url))
        return;
    ProviderContainer *container = ProviderScope::containerOf(this);
    if (!container)
        return;
    // Set only once a container is found, so an avatar outside a scope tries again when next
    // shown. A failed load is not repeated for the same address.
    m_requested = true;
    const std::shared_ptr<NetworkImageLoader> loader = container->read(networkImageLoaderProvider);
    if (!loader)
        return;
    // Sized in device pixels: 44 at a ratio of 1.5 asks for 66.
    const ImageRequest request{m_url, size() * devicePixelRatioF(), DecodeFit::Cover};
    if (const QImage hit = loader->cached(request); !hit.isNull()) {
        m_image = hit;
        update();
        return;
    }
    m_handle = loader->load(request, [this](const ImageLoadResult &result) {
        if (result.ok()) {
            m_image = result.image;
            update();
        }
    });
}

void FriendAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF disc(rect());
    QPainterPath circle;
    circle.addEllipse(disc);
    if (!m_image.isNull()) {
        painter.setClipPath(circle);
        // Cover: the centre square of the picture.
        const QSizeF size = m_image.size();
        // For a 300 by 200 picture the side is 200 and the source starts at x 50, y 0.
        const qreal side = std::min(size.width(), size.height());
        const QRectF source((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        painter.drawImage(disc, m_image, source);
        return;
    }
    paintInitialAvatar(painter, disc, m_letter);
}

} // namespace orvat
