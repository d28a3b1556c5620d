/*
 * Shows one image, moving between the states Missing, Loading, Loaded and Failed. A change of
 * address, fit, decode limits, size or screen leads to startLoad, which builds an ImageRequest and
 * then keeps the current picture, takes a cached one or starts an asynchronous load. Results come
 * back through loaded to showImage or fail, and setState and updateViews arrange the child widgets
 * to match. m_generation ties late callbacks to the load they belong to. Placeholder and error
 * widgets are children, while paintEvent draws the image and the fallback box.
 */
#include "orvat_network_image.h"

#include "app/components/common/detail/paint_pixel_ratio.h"
#include "app/constants/optimized_image_assets.h"
#include "app/services/media/network_image_loader_provider.h"
#include "framework/logging/logger.h"
#include "framework/widgets/provider_scope.h"
#include "image_address.h"
#include "image_clock_provider.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace orvat {

namespace {

// Decode sizes taken from the widget's size are rounded up to this step, so
// that a window resized by a few pixels reuses the decoded image.
constexpr int kDecodeStep = 64;

// Rounds up to whole steps: 200.5 becomes 201 and then 256. Zero or less gives 0, which stands for
// no bound.
int roundUp(qreal pixels)
{
    const int value = int(std::ceil(pixels));
    return value <= 0 ? 0 : (value + kDecodeStep - 1) / kDecodeStep * kDecodeStep;
}

// The tighter of two bounds where a side of 0 or less means unbounded.
int tighter(int a, int b)
{
    // With neither side bound the result is 0, even for the -1 of a default QSize; tighter(0, 300)
    // is 300.
    if (a <= 0)
        return std::max(b, 0);
    if (b <= 0)
        return a;
    return std::min(a, b);
}

bool hasBound(QSize size)
{
    return size.width() > 0 || size.height() > 0;
}

// Whether an image decoded for `shown` serves a widget that now wants `wanted`.
bool covers(const ImageRequest &shown, const ImageRequest &wanted)
{
    if (shown.source != wanted.source || shown.fit != wanted.fit)
        return false;
    // A decoded side of 256 serves a wanted 192 but not 320. An unbounded wish is served only by
    // an unbounded decode.
    const auto side = [](int have, int want) { return have <= 0 || (want > 0 && have >= want); };
    return side(shown.bound.width(), wanted.bound.width()) &&
           side(shown.bound.height(), wanted.bound.height());
}

std::shared_ptr<NetworkImageLoader> loaderFor(const QWidget *widget)
{
    ProviderContainer *container = ProviderScope::containerOf(widget);
    if (!container)
        return {};
    return container->read(networkImageLoaderProvider);
}

} // namespace

OrvatNetworkImage::OrvatNetworkImage(const QString &address, QWidget *parent)
    : QWidget(parent)
    , m_address(address)
    , m_watcher(this, [this] { refreshGlyph(); })
{
    // Only classifies the address; loading waits for showEvent.
    m_state = resolveImageAddress(address).kind == ImageAddress::Kind::Missing
                  ? ImageLoadState::Missing
                  : ImageLoadState::Loading;
}

OrvatNetworkImage::~OrvatNetworkImage()
{
    // The load and both animations hold callbacks that capture this, so they are let go before the
    // members are destroyed.
    m_handle.release();
    m_fadeIn.stop();
    m_fadeOut.stop();
}

void OrvatNetworkImage::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    startLoad(Start::Fresh);
}

void OrvatNetworkImage::reload()
{
    // Drops the shown picture even though the address is the same; the loader's cache is still
    // asked first.
    startLoad(Start::Fresh);
}

void OrvatNetworkImage::setFit(ImageFit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    // The new fit may change both the drawn size and the request, so the picture is redrawn at
    // once and loaded again only if its decoded size no longer serves.
    m_scaled = {};
    update();
    startLoad(Start::IfNeeded);
}

void OrvatNetworkImage::setAlignment(Qt::Alignment alignment)
{
    // Alignment moves the picture without changing the request, so nothing is loaded.
    m_alignment = alignment;
    update();
}

void OrvatNetworkImage::setDecodeSize(QSize pixels)
{
    m_decodeSize = pixels;
    startLoad(Start::IfNeeded);
}

void OrvatNetworkImage::setDiskCacheMaxSize(QSize pixels)
{
    m_diskCacheMaxSize = pixels;
    startLoad(Start::IfNeeded);
}

void OrvatNetworkImage::setFade(std::optional<ImageFade> fade)
{
    // Read when a result arrives, so a fade already running is not affected.
    m_fade = fade;
}

void OrvatNetworkImage::setDisplaySize(QSize size)
{
    if (size.width() > 0)
        setFixedWidth(size.width());
    if (size.height() > 0)
        setFixedHeight(size.height());
}

void OrvatNetworkImage::setPlaceholder(QWidget *placeholder)
{
    // The widget owns its placeholder as a child and deletes a replaced one from the event loop.
    // setParent hides a widget, so updateViews has to follow to show it.
    if (m_placeholder && m_placeholder != placeholder)
        m_placeholder->deleteLater();
    m_placeholder = placeholder;
    if (placeholder)
        placeholder->setParent(this);
    updateViews();
}

void OrvatNetworkImage::setErrorWidget(QWidget *errorWidget)
{
    if (m_errorWidget && m_errorWidget != errorWidget)
        m_errorWidget->deleteLater();
    m_errorWidget = errorWidget;
    if (errorWidget)
        errorWidget->setParent(this);
    updateViews();
}

void OrvatNetworkImage::setErrorBuilder(std::function<QWidget *()> builder)
{
    // Only stored here: it runs on the next failure, or on entering Missing while no built widget
    // exists.
    m_errorBuilder = std::move(builder);
}

std::optional<ImageRequest> OrvatNetworkImage::currentRequest() const
{
    return requestFor(size(), devicePixelRatioF());
}

std::optional<ImageRequest> OrvatNetworkImage::requestFor(QSize area, qreal dpr) const
{
    const ImageAddress address = resolveImageAddress(m_address);
    if (address.kind == ImageAddress::Kind::Missing)
        return std::nullopt;
    ImageRequest request;
    request.source = address.kind == ImageAddress::Kind::Asset
                         ? OptimizedImageAssets::resourcePath(address.path)
                         : address.path;

    // Explicit limits replace the widget's size altogether, so resizing does not change the
    // request. A decode size of 400 by 0 with a cache limit of 300 by 500 gives 300 by 500.
    if (hasBound(m_decodeSize) || hasBound(m_diskCacheMaxSize)) {
        request.bound = QSize(tighter(m_decodeSize.width(), m_diskCacheMaxSize.width()),
                              tighter(m_decodeSize.height(), m_diskCacheMaxSize.height()));
        request.fit = DecodeFit::Within;
        return request;
    }
    // Bounds are in device pixels: 150 logical pixels at a ratio of 2 are 300, rounded up to 320.
    const int width = roundUp(area.width() * dpr);
    const int height = roundUp(area.height() * dpr);
    switch (m_fit) {
    case ImageFit::Fill:
    case ImageFit::Cover:
        request.bound = QSize(width, height);
        request.fit = DecodeFit::Cover;
        break;
    case ImageFit::Contain:
    case ImageFit::ScaleDown:
        request.bound = QSize(width, height);
        break;
    case ImageFit::FitWidth:
        // The height follows from the image's proportions and may exceed the box, so it stays
        // unbounded.
        request.bound = QSize(width, 0);
        break;
    case ImageFit::FitHeight:
        request.bound = QSize(0, height);
        break;
    case ImageFit::None:
        // Drawn at its own size, the image needs no bound, and resizing never asks for another
        // decode.
        break;
    }
    return request;
}

void OrvatNetworkImage::startLoad(Start start)
{
    const std::optional<ImageRequest> request = requestFor(size(), devicePixelRatioF());
    if (start == Start::IfNeeded && request) {
        // The same request is already under way; restarting it on each resize event would throw
        // that work away.
        if (m_loadingRequest == request)
            return;
        if (m_shownRequest && covers(*m_shownRequest, *request))
            return;
    }
    // When only a different decode of the same source is wanted, the old picture stays on screen
    // until the new one arrives. A fresh start or another source clears it.
    const bool keepShown = start == Start::IfNeeded && request && m_shownRequest &&
                           m_shownRequest->source == request->source;
    // From here on, results and size announcements of the previous load no longer match and are
    // dropped.
    ++m_generation;
    m_handle.release();
    m_loadingRequest.reset();
    if (!keepShown) {
        m_fadeIn.stop();
        m_fadeOut.stop();
        m_image = {};
        m_scaled = {};
        m_shownRequest.reset();
        m_imageOpacity = 1.0;
        // An earlier fade may have left the placeholder transparent.
        setPlaceholderOpacity(1.0);
    }
    if (!request) {
        setState(ImageLoadState::Missing);
        return;
    }
    // showEvent calls startLoad again, so nothing is lost by returning here.
    if (!isVisible()) {
        // Loading starts when the widget is shown.
        if (!keepShown)
            setState(ImageLoadState::Loading);
        return;
    }

    const std::shared_ptr<NetworkImageLoader> loader = loaderFor(this);
    if (!loader) {
        Logger().log(QStringLiteral("orvat.images"), QStringLiteral("loader=unavailable"));
        if (!keepShown)
            fail();
        return;
    }
    // A cached picture appears at once, without a fade or a Loading state that would flash the
    // placeholder.
    if (const QImage hit = loader->cached(*request); !hit.isNull()) {
        showImage(hit, *request, false);
        return;
    }
    if (!keepShown)
        setState(ImageLoadState::Loading);
    // Recorded before load is called, because loaded ignores a result while no request is set.
    m_loadingRequest = request;
    const quint64 generation = m_generation;
    m_handle = loader->load(*request, [this, generation](const ImageLoadResult &result) {
        loaded(generation, result);
    });
}

void OrvatNetworkImage::loaded(quint64 generation, const ImageLoadResult &result)
{
    if (generation != m_generation || !m_loadingRequest)
        return;
    // Copied before the reset, since showImage records it as the shown request.
    const ImageRequest request = *m_loadingRequest;
    m_loadingRequest.reset();
    // Fades only when no picture is on screen; a sharper variant replaces the old one directly.
    if (result.ok())
        showImage(result.image, request, m_fade.has_value() && m_image.isNull());
    else if (m_image.isNull())
        fail();
    // A larger variant that failed leaves the smaller one on screen.
}

void OrvatNetworkImage::showImage(const QImage &image, const ImageRequest &request, bool fade)
{
    m_image = image;
    m_scaled = {};
    // Later calls of startLoad compare against this to tell whether the decoded size still serves.
    m_shownRequest = request;
    m_fadeIn.stop();
    m_fadeOut.stop();
    if (fade) {
        if (!m_clock)
            m_clock = imageClockFor(this);
        m_imageOpacity = 0.0;
        // The image fades in while the placeholder fades out, each over its own duration.
        m_fadeIn.start(*m_clock, 0.0, 1.0, m_fade->in, QEasingCurve::InQuad, [this](qreal value) {
            m_imageOpacity = value;
            update();
        });
        m_fadeOut.start(*m_clock, 1.0, 0.0, m_fade->out, QEasingCurve::OutQuad,
                        [this](qreal value) {
                            setPlaceholderOpacity(value);
                            // The placeholder stays visible during the fade, so it has to be
                            // hidden once its opacity reaches 0.
                            if (value <= 0.0)
                                updateViews();
                            update();
                        });
    } else {
        m_imageOpacity = 1.0;
        setPlaceholderOpacity(0.0);
    }
    // Comes after the opacities are set, because updateViews uses the placeholder's opacity to
    // decide whether it is still shown.
    setState(ImageLoadState::Loaded);
    const quint64 generation = m_generation;
    // Announced from the event loop, so a listener that changes the address or the size does not
    // re-enter this method. The generation check skips the signal if another load has begun by
    // then.
    QTimer::singleShot(0, this, [this, generation] { announceSize(generation); });
}

void OrvatNetworkImage::announceSize(quint64 generation)
{
    if (generation == m_generation && !m_image.isNull())
        emit imageSizeAvailable(m_image.size());
}

void OrvatNetworkImage::fail()
{
    setState(ImageLoadState::Failed);
    // A listener of loadFailed may delete this widget or start another load; the pointer,
    // generation and state are checked before going on.
    const QPointer<OrvatNetworkImage> self(this);
    const quint64 generation = m_generation;
    emit loadFailed();
    if (!self || generation != m_generation || m_state != ImageLoadState::Failed)
        return;
    if (m_errorBuilder) {
        if (m_builtError)
            m_builtError->deleteLater();
        // Each failure builds a new error widget. If the builder returns null, updateViews falls
        // back to m_errorWidget.
        m_builtError = m_errorBuilder();
        if (m_builtError)
            m_builtError->setParent(this);
    }
    updateViews();
}

void OrvatNetworkImage::setState(ImageLoadState state)
{
    m_state = state;
    // Missing does not pass through fail, so its error widget is built here, once, and reused
    // while it exists.
    if (state == ImageLoadState::Missing && m_errorBuilder && !m_builtError) {
        m_builtError = m_errorBuilder();
        if (m_builtError)
            m_builtError->setParent(this);
    }
    if (state != ImageLoadState::Failed && state != ImageLoadState::Missing && m_builtError)
        m_builtError->hide();
    updateViews();
    update();
}

void OrvatNetworkImage::setPlaceholderOpacity(qreal opacity)
{
    m_placeholderOpacity = opacity;
    if (!m_placeholder)
        return;
    // Removing the effect lets an opaque placeholder paint directly; Qt deletes the removed
    // effect.
    if (opacity >= 1.0) {
        m_placeholder->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_placeholder->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_placeholder);
        m_placeholder->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void OrvatNetworkImage::updateViews()
{
    const bool failed = m_state == ImageLoadState::Failed || m_state == ImageLoadState::Missing;
    // A built error widget takes precedence over the one set directly. With neither, the
    // placeholder also stands in for a failure.
    QWidget *error = m_builtError ? m_builtError.data() : m_errorWidget.data();
    const bool fadingOut = m_state == ImageLoadState::Loaded && m_placeholderOpacity > 0.0;
    const bool placeholderShown =
        m_state == ImageLoadState::Loading || fadingOut || (failed && !error);

    if (m_errorWidget && m_errorWidget != error)
        m_errorWidget->hide();
    if (error) {
        // No layout manages these children, so their geometry follows the widget here on every
        // update.
        error->setGeometry(rect());
        error->setVisible(failed);
        if (failed)
            error->raise();
    }
    if (m_placeholder) {
        m_placeholder->setGeometry(rect());
        m_placeholder->setVisible(placeholderShown);
    }
}

bool OrvatNetworkImage::showsFallbackBox() const
{
    if (m_placeholder)
        return false;
    switch (m_state) {
    case ImageLoadState::Loading:
        return true;
    case ImageLoadState::Loaded:
        // Without a placeholder widget, the painted box fades out with the same opacity value.
        return m_placeholderOpacity > 0.0;
    case ImageLoadState::Missing:
    case ImageLoadState::Failed:
        return !m_builtError && !m_errorWidget;
    }
    return false;
}

QRectF OrvatNetworkImage::imageRect() const
{
    if (m_image.isNull())
        return {};
    // Converts image pixels to logical ones: 400 pixels at a ratio of 2 are 200 wide.
    return fittedImageRect(QSizeF(m_image.size()) / devicePixelRatioF(), rect(), m_fit,
                           m_alignment);
}

void OrvatNetworkImage::refreshGlyph()
{
    const FallbackGlyph glyph = fallbackGlyphFor(m_watcher);
    if (glyph != m_glyph) {
        m_glyph = glyph;
        update();
    }
}

void OrvatNetworkImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_watcher.hasUpdated())
        m_watcher.updateNow();
    updateViews();
    startLoad(Start::IfNeeded);
}

void OrvatNetworkImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateViews();
    // A hidden widget waits for showEvent, which uses the size it has by then.
    if (isVisible())
        startLoad(Start::IfNeeded);
}

bool OrvatNetworkImage::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A window moved to a screen of a higher pixel ratio needs a sharper image.
    if (event->type() == QEvent::ScreenChangeInternal && isVisible())
        startLoad(Start::IfNeeded);
    return handled;
}

void OrvatNetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted first, so that the image fades in on top of it.
    if (showsFallbackBox()) {
        paintImageFallbackBox(painter, rect(), m_glyph,
                              m_state == ImageLoadState::Loaded ? m_placeholderOpacity : 1.0);
    }
    if (m_state != ImageLoadState::Loaded || m_image.isNull() || m_imageOpacity <= 0.0)
        return;

    // Fits such as Cover and None can reach beyond the widget.
    painter.setClipRect(rect());
    painter.setOpacity(m_imageOpacity);
    const QRectF target = imageRect();
    const qreal dpr = paintPixelRatio(painter);
    const QSize deviceSize(int(std::lround(target.width() * dpr)),
                           int(std::lround(target.height() * dpr)));
    if (deviceSize.isEmpty())
        return;
    // The sizes match in device pixels, so no scaling is needed.
    if (deviceSize == m_image.size()) {
        painter.drawImage(target, m_image);
    } else if (deviceSize.width() <= m_image.width() && deviceSize.height() <= m_image.height()) {
        // Scaling down smoothly once beats a bilinear pass on every paint.
        if (m_scaledFor != deviceSize || m_scaled.isNull()) {
            // Kept for later paints until the device size, the fit or the image changes.
            m_scaled = m_image.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_scaledFor = deviceSize;
        }
        painter.drawImage(target, m_scaled);
    } else {
        // Taken as soon as one side has to grow; the picture is then scaled on each paint and no
        // enlarged copy is stored.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }
}

} // namespace orvat
