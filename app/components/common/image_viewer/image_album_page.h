#pragma once

#include <QWidget>

namespace orvat {

class OrvatNetworkImage;
class OrvatZoomableView;

// One page of OrvatImageAlbum: the image, whole and zoomable, on black. A
// page that fails to load says "图片暂时无法查看" with a "重试" button that
// loads it again. Its spoken label is "第" n "张图片，长按" and the hint.
class ImageAlbumPage : public QWidget
{
    Q_OBJECT
public:
    ImageAlbumPage(const QString &address, int number, const QString &longPressHint,
                   QWidget *parent = nullptr);

    OrvatZoomableView *viewer() const { return m_viewer; }
    OrvatNetworkImage *image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildErrorView();

    OrvatZoomableView *m_viewer;
    OrvatNetworkImage *m_image;
};

} // namespace orvat
