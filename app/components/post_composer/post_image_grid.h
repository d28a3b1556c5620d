#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class ComposerImageQueue;
class PostImageTile;
class PostImageAddTile;
class WrapLayout;

// The composer's image grid over a ComposerImageQueue: the header
// "已选择 n 张图片，最多 9 张" with "排序", one tile per image (the local
// bytes, or the prepared preview when one is set) and, below nine, the
// "添加图片" tile. At most ten tile widgets exist at any time.
class PostImageGrid : public QWidget
{
    Q_OBJECT
public:
    explicit PostImageGrid(ComposerImageQueue *queue, QWidget *parent = nullptr);
    ~PostImageGrid() override;

    // The server's prepared images, in image order; empty for none. A tile
    // whose position has a URL shows it instead of its local bytes.
    void setPreviewUrls(QStringList urls);
    // Disables every action (the page's editing lock beyond the queue's own).
    void setActionsEnabled(bool enabled);

    QPushButton *sortButton() const { return m_sort; }
    QLabel *header() const { return m_header; }
    QList<PostImageTile *> tiles() const;
    PostImageAddTile *addTile() const { return m_add; }
    int tileSide() const;

signals:
    // "排序": the page opens the sort sheet (showPostImageSortSheet) and
    // applies its result with ComposerImageQueue::sortImages.
    void sortRequested();
    // A prepared preview was tapped: its position and the URLs.
    void previewOpened(int index, const QStringList &urls);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void refreshState();
    void showProgress(int id, double progress);

    QPointer<ComposerImageQueue> m_queue;
    QLabel *m_header;
    QPushButton *m_sort;
    QWidget *m_tilesArea;
    WrapLayout *m_layout;
    QList<PostImageTile *> m_tiles;
    PostImageAddTile *m_add;
    QStringList m_previewUrls;
    bool m_actionsEnabled = true;
};

} // namespace orvat
