#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QAbstractButton;

namespace orvat {

class OrvatAppBarTextAction;

// What the crop page answers: the PNG and the ratio it was cut at.
struct CroppedCover
{
    QByteArray png;
    QString ratio;
};

// The picture under a frame of a fixed ratio: it pans by dragging or the
// arrow keys and zooms by the wheel or +/-, never leaving the frame uncovered.
class CoverCropEditor : public QWidget
{
    Q_OBJECT
public:
    // `image` is what is drawn: the picture, maybe scaled down from
    // `sourceSize`, in which cropRect() answers.
    CoverCropEditor(QImage image, QSize sourceSize, qreal aspect, QWidget *parent = nullptr);

    void setAspect(qreal aspect);
    qreal aspect() const { return m_aspect; }
    // The part of the picture under the frame, in the picture's pixels.
    QRectF cropRect() const;
    // Zoom, 1 = the picture just covers the frame.
    void setZoom(qreal zoom);
    qreal zoom() const { return m_zoom; }
    void panBy(QPointF delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF frameRect() const;
    qreal scale() const; // widget pixels per picture pixel
    void clampCentre();

    QImage m_image;
    qreal m_sourceScale = 1; // source pixels per drawn-image pixel
    qreal m_aspect;
    qreal m_zoom = 1;
    QPointF m_centre; // the picture point under the frame's centre
    QPointF m_dragFrom;
};

// "裁剪封面": the editor, the seven ratio chips and "完成", which cuts the
// cover off the UI thread and closes the page with a CroppedCover.
class CoverCropPage : public QWidget
{
    Q_OBJECT
public:
    // `preview` is the picture scaled down for drawing; `sourceSize` its full size.
    CoverCropPage(QByteArray source, QImage preview, QSize sourceSize, QString ratio,
                  QWidget *parent = nullptr);

    QString ratio() const { return m_ratio; }
    CoverCropEditor *editor() const { return m_editor; }
    QList<QAbstractButton *> ratioChips() const { return m_chips; }
    QAbstractButton *doneButton() const;
    void chooseRatio(const QString &ratio);
    void finish();

private:
    static QCoro::Task<> finishing(QPointer<CoverCropPage> self, QByteArray source, QRectF crop,
                                   QString ratio);

    QByteArray m_source;
    QString m_ratio;
    bool m_finishing = false;
    CoverCropEditor *m_editor;
    OrvatAppBarTextAction *m_done;
    QList<QAbstractButton *> m_chips;
};

} // namespace orvat
