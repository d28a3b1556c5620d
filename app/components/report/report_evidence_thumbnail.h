#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

class QAbstractButton;

namespace orvat {

class OrvatImagePreview;

// An image given as bytes, decoded on the thread pool within `decodeSide`
// (0: as large as it is) and painted either covering the widget with rounded
// corners (a thumbnail) or whole and centred (the full-size preview).
class ReportEvidenceImage : public QWidget
{
    Q_OBJECT
public:
    enum class Fit { Cover, Contain };

    ReportEvidenceImage(const QByteArray &bytes, int decodeSide, Fit fit,
                        QWidget *parent = nullptr);

    // Null until decoded.
    const QImage &image() const { return m_image; }

signals:
    void decoded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    Fit m_fit;
};

// One screenshot of a report form: its thumbnail, which opens the kit's full
// screen preview of the whole image, and a small remove button ("移除截图").
class ReportEvidenceThumbnail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 88;
    // Thumbnails are decoded no larger than this, sharp at a pixel ratio of 6.
    static constexpr int decodeSide = 528;

    ReportEvidenceThumbnail(const QByteArray &bytes, int number, QWidget *parent = nullptr);

    const QByteArray &bytes() const { return m_bytes; }
    OrvatImagePreview *preview() const { return m_preview; }
    ReportEvidenceImage *image() const { return m_image; }
    QAbstractButton *removeButton() const { return m_remove; }

signals:
    void removeRequested();

private:
    QByteArray m_bytes;
    ReportEvidenceImage *m_image;
    OrvatImagePreview *m_preview;
    QAbstractButton *m_remove;
};

} // namespace orvat
