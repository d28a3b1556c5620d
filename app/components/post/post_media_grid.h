#pragma once

#include "framework/widgets/consumer_widget.h"
#include "post_media_grid_input.h"

#include <QRect>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The images of one post under its text, as every post list shows them. One
// widget paints all its cells (no widget per cell) and hit-tests them; each
// cell is a child of its accessible interface, named "查看第N张图片，共M张".
//
// The grid asks the account's PostMediaLoader for the post's media while it is
// in view: binding a post in view acquires it, rebinding to another post or
// leaving the view releases it (a request not sent yet is then cancelled). A
// pooled list says when its card is placed in the viewport
// (setPlacedInView); otherwise the grid checks its overlap with the nearest
// scroll area itself after each bind and, 50 ms after scrolling stops, on
// the app clock.
//
// While the media is on its way the grid draws placeholder cells; then up to
// nine images (1 column for one, 2 for two or four, else 3; 4 px apart, 8 px
// below the text above, corners of 12 on #EBEAE6), one image alone at its own
// ratio held between 0.75 and 16/9. Under the cells a status line says when
// the media is incomplete or could not be read ("…，点击重试" retries); a
// post the viewer may not see shows only "图片暂不可用，点击重试". A cell whose
// image fails shows "重试". Tapping an image of an interactive grid opens the
// post's album at it.
class PostMediaGrid : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit PostMediaGrid(QWidget *parent = nullptr);
    ~PostMediaGrid() override;

    // Shows another post, or the same post with other fields.
    void bind(const PostMediaGridInput &input);
    const PostMediaGridInput &input() const;

    // A pooled list tells whether the card is placed in its viewport. From the
    // first call on the grid stops checking its overlap itself.
    void setPlacedInView(bool placed);
    // Whether the grid counts as in view, and so holds its post.
    bool isInView() const;
    bool holdsPost() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What is on screen. Cells count placeholders too.
    int cellCount() const;
    int placeholderCount() const;
    // The addresses the filled cells show, in order.
    QStringList cellUrls() const;
    QRect cellRect(int index) const;
    bool cellLoaded(int index) const;
    bool cellFailed(int index) const;
    QString cellAccessibleName(int index) const;
    // Empty when there is no status line.
    QString statusText() const;
    bool statusTappable() const;
    QRect statusRect() const;
    bool showsUnavailableButton() const;
    QRect unavailableButtonRect() const;
    bool isOpeningAlbum() const;

    // What a click on that part does: an image of an interactive grid opens
    // the album, a failed one loads again; a tappable status line and the
    // unavailable button retry.
    void activateCell(int index);
    void activateStatus();
    void activateUnavailableButton();
    // Asks for the post afresh: invalidate, release, acquire.
    void retry();

signals:
    // The height for a given width may have changed.
    void contentHeightChanged();

protected:
    void rebuild() override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Private;
    struct Part;

    static QCoro::Task<> openAlbum(QPointer<PostMediaGrid> self, int cell);
    QList<Part> parts() const;
    int partAt(QPoint point) const;
    void activatePart(int index);
    void syncHold();
    void acquire();
    void releaseHeld();
    void forgetBinding();
    void resultArrived(quint64 generation);
    void refreshDisplay();
    void loadImages();
    void loadCell(int index);
    void cellImageLoaded(int index, quint64 ticket, const QImage &image, const QString &error);
    void watchScrollArea();
    void scheduleOverlapCheck();
    void checkOverlapSoon();
    void checkOverlap();
    void markUnavailable();

    std::unique_ptr<Private> d;
};

} // namespace orvat
