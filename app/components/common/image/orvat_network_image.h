#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "app/services/media/network_image_loader.h"
#include "framework/widgets/provider_watcher.h"
#include "image_fit.h"
#include "orvat_image_fallback_box.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

namespace orvat {

enum class ImageLoadState {
    Missing, // blank, or neither a packaged asset nor an http(s) URL
    Loading,
    Loaded,
    Failed,
};

// Cross-fade from the placeholder to the image when it arrives from the
// network or the disk: the image fades in over `in` while the placeholder
// fades out over `out`. Images already in memory show at once.
struct ImageFade
{
    std::chrono::milliseconds in;
    std::chrono::milliseconds out;
};

// An image from a packaged asset ("assets/...", optimized variant preferred)
// or an http(s) URL, through the app's one loader (networkImageLoaderProvider
// of the nearest ProviderScope), decoded off the UI thread. Loading starts
// when the widget is first shown. While loading it shows the placeholder, on
// failure or a missing address the error widget, else the placeholder, else
// the fallback box (which is also the default placeholder). Load failures
// never raise.
class OrvatNetworkImage : public QWidget
{
    Q_OBJECT
public:
    explicit OrvatNetworkImage(const QString &address = {}, QWidget *parent = nullptr);
    ~OrvatNetworkImage() override;

    QString address() const { return m_address; }
    // A different address starts a new load.
    void setAddress(const QString &address);
    // Loads the current address again as a new image.
    void reload();

    void setFit(ImageFit fit);
    ImageFit fit() const { return m_fit; }
    void setAlignment(Qt::Alignment alignment);
    // The most pixels to decode, also kept when the image comes from the disk
    // cache; a side of 0 is not bounded. Without either, the image is decoded
    // for the size the widget is shown at (and again when it grows).
    void setDecodeSize(QSize pixels);
    void setDiskCacheMaxSize(QSize pixels);
    // No fade (the default) or a cross-fade on the image clock.
    void setFade(std::optional<ImageFade> fade);
    // Fixes the widget's width and/or height (a side of 0 stays free).
    void setDisplaySize(QSize size);

    // The widgets shown instead of the image (the image widget takes them);
    // null restores the default. An error builder makes a fresh error widget
    // on each failure.
    void setPlaceholder(QWidget *placeholder);
    void setErrorWidget(QWidget *errorWidget);
    void setErrorBuilder(std::function<QWidget *()> builder);
    QWidget *placeholder() const { return m_placeholder; }
    QWidget *errorWidget() const { return m_errorWidget; }

    ImageLoadState state() const { return m_state; }
    // The decoded image (null while there is none) and where it is painted.
    QImage image() const { return m_image; }
    QRectF imageRect() const;
    // Whether the fallback box is painted now, and with or without its glyph.
    bool showsFallbackBox() const;
    FallbackGlyph fallbackGlyph() const { return m_glyph; }
    // The image's share of opacity, below 1 while it fades in.
    qreal imageOpacity() const { return m_imageOpacity; }

    // The request the widget would make now (for tests and diagnostics).
    std::optional<ImageRequest> currentRequest() const;

signals:
    // After the frame that first shows a decoded image: its size in pixels.
    void imageSizeAvailable(QSize pixelSize);
    // A load ended in failure (not emitted for a missing address). The error
    // view is put up after the signal, so a handler may still change course.
    void loadFailed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    enum class Start { IfNeeded, Fresh };
    void startLoad(Start start);
    std::optional<ImageRequest> requestFor(QSize area, qreal dpr) const;
    void loaded(quint64 generation, const ImageLoadResult &result);
    void showImage(const QImage &image, const ImageRequest &request, bool fade);
    void fail();
    void setState(ImageLoadState state);
    void updateViews();
    void setPlaceholderOpacity(qreal opacity);
    void refreshGlyph();
    void announceSize(quint64 generation);

    QString m_address;
    ImageFit m_fit = ImageFit::Cover;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    QSize m_decodeSize;
    QSize m_diskCacheMaxSize;
    std::optional<ImageFade> m_fade;

    ImageLoadState m_state = ImageLoadState::Missing;
    QImage m_image;
    std::optional<ImageRequest> m_shownRequest;
    std::optional<ImageRequest> m_loadingRequest;
    mutable QImage m_scaled;
    mutable QSize m_scaledFor;
    quint64 m_generation = 0;

    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_errorWidget;
    std::function<QWidget *()> m_errorBuilder;
    QPointer<QWidget> m_builtError;

    qreal m_imageOpacity = 1.0;
    qreal m_placeholderOpacity = 1.0;
    std::shared_ptr<Clock> m_clock;
    ClockAnimation m_fadeIn;
    ClockAnimation m_fadeOut;

    ProviderWatcher m_watcher;
    FallbackGlyph m_glyph = FallbackGlyph::Shown;
    ImageLoadHandle m_handle; // last: released before anything it calls back into goes
};

} // namespace orvat
