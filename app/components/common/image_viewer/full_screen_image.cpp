/*
 * Builds images for full-screen viewing and hands them to a zoomable viewer. The decode bound is
 * taken from the screen once, when the image is made, while the display limit follows later, when
 * the decoded size is known.
 */
#include "full_screen_image.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "orvat_zoomable_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace orvat {

namespace {
using namespace std::chrono_literals;
constexpr qreal kZoomHeadroom = 2.0;
} // namespace

OrvatNetworkImage *makeFullScreenImage(const QString &address, const QWidget *screenOf)
{
    auto *image = new OrvatNetworkImage(address);
    image->setFit(ImageFit::Contain);
    image->setAlignment(Qt::AlignCenter);
    image->setFade(ImageFade{180ms, 1000ms});
    image->setPlaceholder(new OrvatImageSpinner(Qt::white, 20));

    const QScreen *screen =
        screenOf && screenOf->screen() ? screenOf->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Physical pixels with room to zoom: 1920 by 1080 at ratio 2 gives 7680 by 4320.
        const QSizeF pixels = QSizeF(screen->size()) * screen->devicePixelRatio() * kZoomHeadroom;
        image->setDecodeSize(pixels.toSize());
    }
    return image;
}

void showInViewer(OrvatZoomableView *viewer, OrvatNetworkImage *image)
{
    viewer->setContent(image);
    // The viewer as context ends the connection if it is destroyed first.
    QObject::connect(image, &OrvatNetworkImage::imageSizeAvailable, viewer,
                     [viewer](QSize pixels) { viewer->setContentLimit(QSizeF(pixels)); });
}

} // namespace orvat
