#pragma once

#include "app/components/common/overlay/orvat_overlay_surface.h"

#include <QPointer>

class QAbstractButton;

namespace orvat {

class ImageViewerTextButton;
class OrvatImagePreview;
class OrvatNetworkImage;
class OrvatZoomableView;

// The full-screen side of OrvatImagePreview: black, the image (or the
// full-size widget) in a zoomable viewer, and a top bar with "关闭" and,
// when the preview can save, its save label ("保存中…" while saving). A click
// beside the image closes it.
class ImagePreviewOverlay : public OrvatOverlaySurface
{
    Q_OBJECT
public:
    // `content` is the full-size widget, or null to load `address`.
    ImagePreviewOverlay(OrvatImagePreview *preview, const QString &address, QWidget *content);

    QRect placeIn(const QRect &area) const override { return area; }

    OrvatZoomableView *viewer() const { return m_viewer; }
    // The image loaded from the address; null when a full-size widget is shown.
    OrvatNetworkImage *image() const { return m_image; }
    QAbstractButton *closeButton() const;
    ImageViewerTextButton *saveButton() const { return m_saveButton; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void presented() override;

private:
    void tapped(QPointF contentPoint);
    void updateSaveButton(bool saving);

    QPointer<OrvatImagePreview> m_preview;
    OrvatZoomableView *m_viewer;
    OrvatNetworkImage *m_image = nullptr;
    QWidget *m_topBar;
    QAbstractButton *m_closeButton;
    ImageViewerTextButton *m_saveButton = nullptr;
};

} // namespace orvat
