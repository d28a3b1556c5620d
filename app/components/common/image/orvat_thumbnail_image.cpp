/*
 * Shows one image from two addresses, starting with the first non-blank one and moving to the
 * original when the preferred one fails. New addresses, retries and the fallback change the fields
 * and then go through apply(), which compares them with what was last loaded and picks a new load,
 * a reload or nothing. A failure reaches imageFailed() first, which may schedule the fallback, and
 * only then is buildErrorView() asked for an error view, so the first call decides what the second
 * returns.
 */
#include "orvat_thumbnail_image.h"

#include "app/utils/image_urls.h"
#include "orvat_image_retry_box.h"
#include "orvat_network_image.h"

#include <QPointer>
#include <QTimer>

namespace orvat {

namespace {
using namespace std::chrono_literals;
constexpr int kMaxPixels = 480;
} // namespace

OrvatThumbnailImage::OrvatThumbnailImage(const QString &preferred, const QString &original,
                                         QWidget *parent)
    : QWidget(parent)
    , m_preferred(preferred)
    , m_original(original)
    , m_image(new OrvatNetworkImage(QString(), this))
{
    m_image->setDecodeSize(QSize(kMaxPixels, kMaxPixels));
    m_image->setDiskCacheMaxSize(QSize(kMaxPixels, kMaxPixels));
    m_image->setFade(ImageFade{120ms, 300ms});
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setErrorBuilder([this] { return buildErrorView(); });
    connect(m_image, &OrvatNetworkImage::loadFailed, this, &OrvatThumbnailImage::imageFailed);
    connect(m_image, &OrvatNetworkImage::imageSizeAvailable, this,
            &OrvatThumbnailImage::imageSizeAvailable);
    apply();
}

void OrvatThumbnailImage::setAddresses(const QString &preferred, const QString &original)
{
    if (preferred == m_preferred && original == m_original)
        return;
    m_preferred = preferred;
    m_original = original;
    m_preferredFailed = false;
    m_attempt = 0;
    m_fallbackPending = false;
    apply();
}

void OrvatThumbnailImage::setFit(ImageFit fit)
{
    m_image->setFit(fit);
}

void OrvatThumbnailImage::setPlaceholder(QWidget *placeholder)
{
    m_image->setPlaceholder(placeholder);
}

void OrvatThumbnailImage::setErrorBuilder(ErrorBuilder builder)
{
    m_errorBuilder = std::move(builder);
}

QString OrvatThumbnailImage::shownAddress() const
{
    if (m_preferredFailed)
        return m_original.trimmed();
    return firstNonBlankImageUrl({m_preferred, m_original});
}

void OrvatThumbnailImage::retry()
{
    ++m_attempt;
    apply();
}

void OrvatThumbnailImage::apply()
{
    const QString address = shownAddress();
    m_image->setVisible(!address.isEmpty());
    if (address.isEmpty()) {
        m_image->setAddress(QString());
    } else if (address != m_loadedAddress) {
        m_image->setAddress(address);
    } else if (m_attempt != m_loadedAttempt) {
        // The same address with another attempt number, as after retry(), needs an explicit
        // reload, since only a different address starts a load by itself.
        m_image->reload();
    }
    m_loadedAddress = address;
    m_loadedAttempt = m_attempt;
}

void OrvatThumbnailImage::imageFailed()
{
    const QString shown = shownAddress();
    const QString original = m_original.trimmed();
    if (m_preferredFailed || original.isEmpty() || original == shown)
        return;
    // The original is loaded next: until then the failure looks like loading.
    m_fallbackPending = true;
    // The zero delay puts the switch after the image has finished handling this failure. The
    // copies taken here tell whether setAddresses() changed the pair in between; if so, this timer
    // belongs to the older pair and changes nothing.
    QTimer::singleShot(0, this, [this, preferred = m_preferred, original = m_original, shown] {
        m_fallbackPending = false;
        if (m_preferred != preferred || m_original != original || m_preferredFailed ||
            shownAddress() != shown || shown != m_preferred.trimmed())
            return;
        m_preferredFailed = true;
        apply();
    });
}

QWidget *OrvatThumbnailImage::buildErrorView()
{
    // No view while the original is about to load: the image then shows its placeholder instead of
    // a retry box that would flash up.
    if (m_fallbackPending)
        return nullptr;
    // The caller's view may keep the callback beyond the thumbnail's life.
    const QPointer<OrvatThumbnailImage> self(this);
    auto retry = [self] {
        if (self)
            self->retry();
    };
    if (m_errorBuilder)
        return m_errorBuilder(retry);
    auto *box = new OrvatImageRetryBox;
    connect(box, &QAbstractButton::clicked, this, retry);
    return box;
}

void OrvatThumbnailImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_image->setGeometry(rect());
}

} // namespace orvat
