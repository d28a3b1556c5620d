/*
 * Draws service landscapes in code and shows them alone or behind a network image. A landscape's
 * paint asks picture() for an image, which comes from a shared cache or is drawn once and stored
 * there; the widget then holds it until its size, pixel ratio or service type changes. The cover
 * keeps one landscape for its whole life and creates the network image only for an accepted URL,
 * hiding the landscape meanwhile. The cache and the draw counter are shared without a lock, so
 * picture() must be called from one thread at a time.
 */
#include "companion_cover.h"

#include "app/components/common/detail/paint_pixel_ratio.h"
#include "app/components/common/image/orvat_network_image.h"
#include "companion_accessible.h"

#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QUrl>

namespace orvat {

namespace {

const QString disney = QStringLiteral("shanghai_disney");

// The peak is the control point of a quadratic curve, so the hill bends towards it without
// reaching it. In a box 100 high, a base of 70 and a peak of 40 put the right end at 65 and the
// curve's midpoint at 53.75.
void drawHill(QPainter &painter, const QRectF &box, qreal baseY, qreal peakX, qreal peakY,
              const QColor &color)
{
    QPainterPath hill;
    hill.moveTo(box.left(), baseY);
    hill.quadTo(QPointF(peakX, peakY), QPointF(box.right(), baseY - box.height() * 0.05));
    hill.lineTo(box.bottomRight());
    hill.lineTo(box.bottomLeft());
    hill.closeSubpath();
    painter.fillPath(hill, color);
}

void drawLandscape(QPainter &painter, const QRectF &box, bool towers)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(box.topLeft(), box.bottomLeft());
    sky.setColorAt(0, QColor(0x9F, 0xD3, 0xE8));
    sky.setColorAt(1, QColor(0xF4, 0xE9, 0xD2));
    painter.fillRect(box, sky);

    const qreal w = box.width();
    const qreal h = box.height();
    const qreal sun = std::min(w, h) * 0.16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xD2, 0x6B));
    painter.drawEllipse(QPointF(box.left() + w * 0.78, box.top() + h * 0.26), sun, sun);

    if (towers) {
        painter.setBrush(QColor(0x8C, 0x7B, 0xB8));
        const qreal base = box.top() + h * 0.72;
        const struct
        {
            // Fractions of the box: x and width of its width, height of its height. In a 100 by
            // 100 box the first tower stands on 72, starts at x 30, is 7 wide and reaches up to
            // 38; its roof spans 29 to 38 with the tip at 26.
            qreal x, width, height;
        } spires[] = {{0.30, 0.07, 0.34}, {0.40, 0.09, 0.46}, {0.52, 0.07, 0.30}};
        for (const auto &s : spires) {
            const qreal left = box.left() + w * s.x;
            const qreal top = base - h * s.height;
            painter.drawRect(QRectF(left, top, w * s.width, base - top));
            QPainterPath roof;
            roof.moveTo(left - w * 0.01, top);
            roof.lineTo(left + w * s.width / 2, top - h * 0.12);
            roof.lineTo(left + w * s.width + w * 0.01, top);
            roof.closeSubpath();
            painter.drawPath(roof);
        }
    } else {
        // A winding river across the valley.
        QPainterPath river;
        river.moveTo(box.left() + w * 0.15, box.bottom());
        river.cubicTo(QPointF(box.left() + w * 0.45, box.top() + h * 0.78),
                      QPointF(box.left() + w * 0.30, box.top() + h * 0.70),
                      QPointF(box.left() + w * 0.60, box.top() + h * 0.62));
        QPen pen(QColor(0x7F, 0xC4, 0xD9), std::max<qreal>(2, h * 0.06), Qt::SolidLine,
                 Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(river);
        painter.setPen(Qt::NoPen);
    }

    // Painted back to front. The hills start at 70, 80 and 92 percent of the height, and each fill
    // runs to the bottom, covering what was painted there before, including the towers' feet at 72
    // percent.
    drawHill(painter, box, box.top() + h * 0.70, box.left() + w * 0.25, box.top() + h * 0.40,
             QColor(0x9C, 0xC9, 0x9A));
    drawHill(painter, box, box.top() + h * 0.80, box.left() + w * 0.70, box.top() + h * 0.52,
             QColor(0x6F, 0xAE, 0x7A));
    drawHill(painter, box, box.top() + h * 0.92, box.left() + w * 0.40, box.top() + h * 0.70,
             QColor(0x3F, 0x86, 0x5E));
}

// Size and ratio are both needed: 100 by 50 at ratio 2 and 200 by 100 at ratio 1 have equal pixels
// but are different pictures to a painter.
struct PictureKey
{
    QString serviceType;
    QSize size;
    qreal ratio;
    friend bool operator==(const PictureKey &, const PictureKey &) = default;
};

// Must use the same fields as operator==, since equal keys have to hash alike for the cache to
// find them.
size_t qHash(const PictureKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.serviceType, key.size.width(), key.size.height(), key.ratio);
}

// Costs are in bytes, so the bound holds whatever the sizes and ratios.
QCache<PictureKey, QImage> &pictureCache()
{
    static QCache<PictureKey, QImage> cache(ServiceLandscape::cacheBytes);
    return cache;
}

int picturesDrawnSoFar = 0;

} // namespace

// A 120 by 88 picture at ratio 1.5 has 180 by 132 pixels and costs 95040 bytes at four bytes each,
// so the cache holds about 176 of them.
QImage ServiceLandscape::picture(const QString &serviceType, QSize size, qreal ratio)
{
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    // An empty size gives a null image and leaves the cache and the counter alone.
    if (pixels.isEmpty())
        return {};
    const PictureKey key{serviceType, size, ratio};
    // The copy shares its pixels with the cached image and stays valid if the cache later evicts
    // that entry.
    if (const QImage *cached = pictureCache().object(key))
        return *cached;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in logical units, which is why drawLandscape() gets
    // `size` and not `pixels`.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is copied; copying a QImage that is still
        // being painted would duplicate its pixels.
        QPainter painter(&image);
        drawLandscape(painter, QRectF(QPointF(0, 0), QSizeF(size)), serviceType == disney);
    }
    ++picturesDrawnSoFar;
    // The cache owns the new object and deletes it at once if it costs more than the whole limit,
    // so the local image is returned, not the inserted one.
    pictureCache().insert(key, new QImage(image), image.sizeInBytes());
    return image;
}

int ServiceLandscape::picturesDrawn()
{
    return picturesDrawnSoFar;
}

ServiceLandscape::ServiceLandscape(const QString &serviceType, QWidget *parent)
    : QWidget(parent)
    , m_serviceType(serviceType)
{
    setObjectName(QStringLiteral("companion-service-landscape"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ServiceLandscape::setServiceType(const QString &serviceType)
{
    if (serviceType == m_serviceType)
        return;
    m_serviceType = serviceType;
    // The checks in paintEvent() compare only size and ratio, so the old picture must be dropped
    // here for a new type to show.
    m_cache = QImage();
    update();
}

void ServiceLandscape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal ratio = paintPixelRatio(painter);
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_cache.isNull() || m_cache.size() != pixels || m_cache.devicePixelRatio() != ratio) {
        m_cache = picture(m_serviceType, size(), ratio);
        ++m_drawCount;
    }
    painter.drawImage(QPointF(0, 0), m_cache);
}

CompanionCover::CompanionCover(const QString &serviceType, const QString &imageUrl, int height,
                               std::optional<int> width, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_landscape(new ServiceLandscape(serviceType, this))
    , m_height(height)
    , m_width(width)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("companion-cover"));
    installCompanionAccessibility();
    setAccessibleName(QStringLiteral("服务配图"));
    setFixedHeight(height);
    if (width)
        setFixedWidth(*width);
    setSource(serviceType, imageUrl);
}

void CompanionCover::setSource(const QString &serviceType, const QString &imageUrl)
{
    const QString accepted = acceptsImageUrl(imageUrl) ? imageUrl : QString();
    // This comparison must come before setServiceType() below, after which the types would be
    // equal. A new type needs a new image even for the same URL, because its placeholder and error
    // picture were made for the old type.
    if (m_image && (accepted != m_imageUrl || serviceType != m_landscape->serviceType())) {
        delete m_image;
        m_image = nullptr;
    }
    m_landscape->setServiceType(serviceType);
    m_imageUrl = accepted;
    if (accepted.isEmpty()) {
        m_landscape->show();
        return;
    }
    if (!m_image) {
        m_image = new OrvatNetworkImage(accepted, this);
        m_image->setFit(ImageFit::Cover);
        m_image->setFade(ImageFade{std::chrono::milliseconds(180), std::chrono::milliseconds(180)});
        m_image->setPlaceholder(new ServiceLandscape(serviceType));
        // Captured by value, as the builder can run long after this call has returned.
        m_image->setErrorBuilder([serviceType] { return new ServiceLandscape(serviceType); });
        // resizeEvent() reaches only an image that already exists, so a new one gets its geometry
        // here, and an explicit show() because the cover may already be visible.
        m_image->setGeometry(rect());
        m_image->show();
    }
    m_landscape->hide();
}

bool CompanionCover::acceptsImageUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") &&
           !parsed.host().isEmpty();
}

QSize CompanionCover::sizeHint() const
{
    // Without a fixed width the hint is 16 to 9 in whole numbers: a height of 88 gives 156.
    return {m_width.value_or(m_height * 16 / 9), m_height};
}

void CompanionCover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_landscape->setGeometry(rect());
    if (m_image)
        m_image->setGeometry(rect());
    // A mask clips the child widgets too, which clipping in a paint event of the cover would not.
    // It does not follow the widget's size, so it is rebuilt on each resize.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace orvat
