#pragma once

#include "app/viewmodels/post_composer/composer_image_queue.h"

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>

class QPushButton;

namespace orvat {

class OrvatNetworkImage;
class ThumbnailRemoveButton;

// One image of the composer grid: the picture (decoded at most 480 px), its
// upload state over it ("等待上传", a progress ring, "点击重试") and a round
// "删除图片" button in the corner. Assistive technology reads "图片 n" with
// the state as its description.
class PostImageTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr int decodeLimit = 480;

    explicit PostImageTile(QWidget *parent = nullptr);

    // A new image (the picture is decoded again only when the bytes differ).
    void setImage(const ComposerImage &image, int position);
    void setProgress(double progress);
    // The prepared preview's URL; empty shows the local picture.
    void setPreviewUrl(const QString &url);
    void setSide(int side);
    void setActionsEnabled(bool enabled);

    int imageId() const { return m_id; }
    ComposerImageState state() const { return m_state; }
    double progress() const { return m_progress; }
    // What the overlay says: "等待上传", "图片正在上传", "图片上传失败" or "".
    QString stateText() const;
    const QImage &picture() const { return m_picture; }
    ThumbnailRemoveButton *removeButton() const { return m_remove; }
    QPushButton *retryButton() const { return m_retry; }
    OrvatNetworkImage *previewImage() const { return m_preview; }
    int paintCount() const { return m_paints; }

    QSize sizeHint() const override;

    // `bytes` decoded to fit `limit` × `limit`, never scaled up.
    static QImage decodeThumbnail(const QByteArray &bytes, int limit);

signals:
    void removeRequested(int id);
    void retryRequested(int id);
    void previewTapped(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateAccessibleText();
    void placeChildren();

    int m_id = 0;
    int m_position = 0;
    int m_side = 104;
    QByteArray m_bytes;
    QImage m_picture;
    ComposerImageState m_state = ComposerImageState::queued;
    double m_progress = 0.0;
    QString m_error;
    QString m_previewUrl;
    OrvatNetworkImage *m_preview = nullptr;
    ThumbnailRemoveButton *m_remove;
    QPushButton *m_retry;
    bool m_actionsEnabled = true;
    int m_paints = 0;
};

// The last tile, a button: an add icon over "添加图片"; a click starts picking.
class PostImageAddTile : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PostImageAddTile(QWidget *parent = nullptr);
    void setSide(int side);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_side = 104;
};

} // namespace orvat
