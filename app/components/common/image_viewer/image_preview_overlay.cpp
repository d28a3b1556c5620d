/*
 * Fills the overlay with black, a zoomable viewer and a shaded bar above it. The viewer holds
 * either the widget it was given or an image loaded from the address, and m_image stays null in
 * the first case, which tapped() relies on. Saving is passed on to the preview, whose
 * savingChanged signal comes back to relabel the button.
 */
#include "image_preview_overlay.h"

#include "app/components/common/image/orvat_network_image.h"
#include "full_screen_image.h"
#include "image_viewer_buttons.h"
#include "orvat_image_preview.h"
#include "orvat_zoomable_view.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvat {

namespace {
constexpr int kTopBarHeight = 56;
} // namespace

ImagePreviewOverlay::ImagePreviewOverlay(OrvatImagePreview *preview, const QString &address,
                                         QWidget *content)
    : m_preview(preview)
    , m_viewer(new OrvatZoomableView(this))
    , m_topBar(new QWidget(this))
{
    setObjectName(QStringLiteral("orvat-image-preview"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (content) {
        m_viewer->setContent(content);
    } else {
        m_image = makeFullScreenImage(address, preview);
        showInViewer(m_viewer, m_image);
    }
    connect(m_viewer, &OrvatZoomableView::tapped, this, &ImagePreviewOverlay::tapped);

    // A soft shade keeps the white controls readable over light images.
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    m_topBar->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,0,0,110), "
        "stop:1 rgba(0,0,0,0));"));
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(8, 6, 8, 6);
    m_closeButton = new ImageViewerIconButton(OrvatStatusGlyph::Cross, QStringLiteral("关闭"));
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { close(); });
    bar->addWidget(m_closeButton);
    bar->addStretch();
    // Asked once, here: without saving, no button is made and nothing is connected, so
    // updateSaveButton() can use m_saveButton unchecked.
    if (preview && preview->canSave()) {
        m_saveButton = new ImageViewerTextButton(QString());
        connect(m_saveButton, &QAbstractButton::clicked, this, [this] {
            if (m_preview)
                m_preview->save();
        });
        connect(preview, &OrvatImagePreview::savingChanged, this,
                &ImagePreviewOverlay::updateSaveButton);
        // The button was made without text, and a save may already be running when the overlay
        // opens.
        updateSaveButton(preview->isSaving());
        bar->addWidget(m_saveButton);
    }
}

QAbstractButton *ImagePreviewOverlay::closeButton() const
{
    return m_closeButton;
}

void ImagePreviewOverlay::updateSaveButton(bool saving)
{
    // m_preview becomes null if the preview is destroyed while the overlay is open; the plain
    // label then stands in.
    m_saveButton->setText(saving ? QStringLiteral("保存中…")
                                 : (m_preview ? m_preview->saveLabel() : QStringLiteral("保存")));
}

// imageRect() is where the picture is painted, so a tap in the bands left around it closes the
// overlay.
void ImagePreviewOverlay::tapped(QPointF contentPoint)
{
    // A full-size widget counts as image all over.
    if (m_image && !m_image->imageRect().contains(contentPoint))
        close();
}

void ImagePreviewOverlay::presented()
{
    m_closeButton->setFocus(Qt::OtherFocusReason);
}

void ImagePreviewOverlay::resizeEvent(QResizeEvent *event)
{
    OrvatOverlaySurface::resizeEvent(event);
    m_viewer->setGeometry(rect());
    m_topBar->setGeometry(0, 0, width(), kTopBarHeight);
    // Keeps the bar above the viewer, which covers the same area.
    m_topBar->raise();
}

void ImagePreviewOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

} // namespace orvat
