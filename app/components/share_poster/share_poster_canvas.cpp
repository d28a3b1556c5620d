/*
 * Shows the poster at the widget's size by scaling the painter from the poster's fixed canvas, and
 * keeps an invisible child over the code for assistive technology. The first show with a usable
 * source starts the hero load, which ends either at once from the loader's cache or later in its
 * callback. Both ways store the image in m_content, the single source for painting, before they
 * announce it and ask for a repaint.
 */
#include "share_poster_canvas.h"

#include "app/services/media/network_image_loader_provider.h"
#include "framework/state/provider_container.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

constexpr qreal kPreviewRadius = 16;

// Where the code sits, for assistive technology and tests; paints nothing.
class SharePosterQrMark : public QWidget
{
public:
    using QWidget::QWidget;
};

class CanvasAccessible final : public QAccessibleWidget
{
public:
    explicit CanvasAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {}
};

// Returning null leaves the object to Qt's other accessibility factories, so widgets unrelated to
// the poster keep their usual interface.
QAccessibleInterface *posterAccessible(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String(SharePosterCanvas::staticMetaObject.className()))
        return new CanvasAccessible(widget, QAccessible::Graphic);
    // SharePosterQrMark has no Q_OBJECT, so its class name reads QWidget; the property set in the
    // canvas constructor tells it from other plain widgets.
    if (widget->property("sharePosterQr").toBool() && className == QLatin1String("QWidget"))
        return new CanvasAccessible(widget, QAccessible::Graphic);
    return nullptr;
}

void installPosterAccessibility()
{
    // The initialiser of a function-local static runs once, so further canvases do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&posterAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

SharePosterCanvas::SharePosterCanvas(ProviderContainer &container, ShareLink link, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_content(SharePosterContent::of(link))
{
    installPosterAccessibility();
    setObjectName(QStringLiteral("share-poster-preview"));
    setAccessibleName(m_content.link.presentation.title);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    auto *qr = new SharePosterQrMark(this);
    qr->setProperty("sharePosterQr", true);
    qr->setObjectName(qrAccessibleName());
    qr->setAccessibleName(qrAccessibleName());
    // The mark lies over the painted code, and without this it would take the clicks meant for the
    // canvas.
    qr->setAttribute(Qt::WA_TransparentForMouseEvents);
    qr->setGeometry(qrRect());
}

SharePosterCanvas::~SharePosterCanvas() = default;

QRect SharePosterCanvas::qrRect() const
{
    const QRectF square = SharePosterLayout::of(m_content.link).qr;
    // Scaled by width alone, so the result fits the painted code as long as the widget keeps the
    // poster's proportions. At half the poster's width, the 82-unit square becomes 41 wide before
    // rounding outwards to whole pixels.
    const qreal scale = width() / qreal(kSharePosterSize.width());
    return QRectF(square.topLeft() * scale, square.size() * scale).toAlignedRect();
}

QString SharePosterCanvas::qrAccessibleName() const
{
    return QStringLiteral("share-poster-qr:") + m_content.link.shareUrl;
}

void SharePosterCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, kPreviewRadius, kPreviewRadius);
    // Clipped before scaling, so the corner radius stays 16 widget units at any preview size.
    painter.setClipPath(clip);
    painter.scale(box.width() / kSharePosterSize.width(), box.height() / kSharePosterSize.height());
    paintSharePoster(painter, m_content);
}

void SharePosterCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (auto *qr = findChild<SharePosterQrMark *>(QString(), Qt::FindDirectChildrenOnly))
        qr->setGeometry(qrRect());
}

void SharePosterCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadHero();
}

void SharePosterCanvas::loadHero()
{
    // showEvent comes again each time the widget reappears. The flag stays set even when there is
    // no loader or the load fails, so a canvas asks at most once.
    if (m_heroRequested)
        return;
    const ImageRequest request = sharePosterHeroRequest(m_content.link);
    if (request.source.isEmpty())
        return;
    m_heroRequested = true;
    const std::shared_ptr<NetworkImageLoader> loader =
        m_container->read(networkImageLoaderProvider);
    if (!loader)
        return;
    if (QImage cached = loader->cached(request); !cached.isNull()) {
        m_content.hero = std::move(cached);
        setProperty("heroLoaded", true);
        emit heroChanged();
        update();
        return;
    }
    // The callback writes through this, so the canvas must still exist when it runs; the handle is
    // kept as a member.
    m_heroLoad = loader->load(request, [this](const ImageLoadResult &result) {
        if (!result.ok())
            return; // the hero keeps its background
        // The image and the property are set before the signal, so a slot that reads content() or
        // heroLoaded() finds the new state.
        m_content.hero = result.image;
        setProperty("heroLoaded", true);
        emit heroChanged();
        update();
    });
}

} // namespace orvat
