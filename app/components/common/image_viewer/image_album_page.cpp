/*
 * Builds one album page: a zoomable viewer filling the page, with a full-screen image inside it.
 * Loading is left to the image, which calls back into buildErrorView() when a load fails; the
 * retry button there reloads the same image widget, so the viewer and its content stay in place.
 */
#include "image_album_page.h"

#include "app/components/common/image/image_glyphs.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"
#include "full_screen_image.h"
#include "image_viewer_buttons.h"
#include "orvat_zoomable_view.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvat {

namespace {

// A faint cracked picture above the message.
class BrokenImageMark : public QWidget
{
public:
    BrokenImageMark() { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintImageGlyph(painter, ImageGlyph::BrokenImage, rect(), QColor(255, 255, 255, 140), 1.4);
    }
};

} // namespace

// `parent` also tells makeFullScreenImage() which screen to decode for; with a null parent the
// primary screen is used.
ImageAlbumPage::ImageAlbumPage(const QString &address, int number, const QString &longPressHint,
                               QWidget *parent)
    : QWidget(parent)
    , m_viewer(new OrvatZoomableView(this))
    , m_image(makeFullScreenImage(address, parent))
{
    m_viewer->setAccessibleName(
        QStringLiteral("第%1张图片，长按%2").arg(number).arg(longPressHint));
    // Runs anew on each failure, so a view is not reused after a retry.
    m_image->setErrorBuilder([this] { return buildErrorView(); });
    showInViewer(m_viewer, m_image);
}

QWidget *ImageAlbumPage::buildErrorView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setSpacing(12);
    // This stretch and the one at the end centre the column vertically.
    layout->addStretch();
    layout->addWidget(new BrokenImageMark, 0, Qt::AlignHCenter);
    auto *message = new OrvatLabel(QStringLiteral("图片暂时无法查看"));
    message->setFont(OrvatTextStyles::bodyMedium.font());
    message->setStyleSheet(QStringLiteral("color: white;"));
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);
    auto *retry =
        new ImageViewerTextButton(QStringLiteral("重试"), ImageViewerTextButton::Frame::Outline);
    // The button holds the image only weakly, so a click after the image is gone does nothing.
    const QPointer<OrvatNetworkImage> image(m_image);
    connect(retry, &QAbstractButton::clicked, view, [image] {
        if (image)
            image->reload();
    });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

void ImageAlbumPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_viewer->setGeometry(rect());
}

} // namespace orvat
