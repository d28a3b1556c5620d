#pragma once

#include "app/components/common/text/orvat_label.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

class QAbstractButton;

namespace orvat {

class ImageAlbumPage;
class ImageViewerIconButton;

// One image of an album. Its address is also its identity.
struct OrvatAlbumImage
{
    QString url;

    bool operator==(const OrvatAlbumImage &) const = default;
};

// Images full screen on black, one at a time: a top bar with "关闭" and the
// counter "n/m", round previous and next buttons at the side edges. Pages
// move only on command, without animation: the buttons, Left and Right, or a
// sideways one-finger drag that is not zoomed in. Clicking a page closes the
// album (Escape too); a long press, a right click or Ctrl+S saves the image.
class OrvatImageAlbum : public QWidget
{
    Q_OBJECT
public:
    using SaveCallback = std::function<QCoro::Task<>(QString identity)>;
    using CanSave = std::function<bool(const QString &identity)>;

    // Opens at the first image whose identity is `initialIdentity`, else the first.
    OrvatImageAlbum(QList<OrvatAlbumImage> images, const QString &initialIdentity,
                    QWidget *parent = nullptr);
    ~OrvatImageAlbum() override;

    void setCloseCallback(std::function<void()> close) { m_close = std::move(close); }
    void setSaveCallback(SaveCallback save) { m_save = std::move(save); }
    // Without one, every image can be saved when there is a save callback.
    void setCanSave(CanSave canSave) { m_canSave = std::move(canSave); }
    // Ends the page's spoken label "第n张图片，长按…".
    void setLongPressHint(const QString &hint);

    int count() const { return int(m_images.size()); }
    int currentIndex() const { return m_current; }
    QString currentIdentity() const;
    // Jumps to `index`; an index outside the album is ignored.
    void moveTo(int index);
    void next() { moveTo(m_current + 1); }
    void previous() { moveTo(m_current - 1); }

    // Saves the current image: ignored while a save runs; an image that
    // cannot be saved gets the toast "此图片地址暂不支持保存".
    void save();
    bool isSaving() const { return m_saving; }
    void close();

    // The page of `index` while built: pages are built when shown and kept
    // while next to the current one.
    ImageAlbumPage *page(int index) const;
    OrvatLabel *counter() const { return m_counter; }
    ImageViewerIconButton *previousButton() const { return m_previousButton; }
    ImageViewerIconButton *nextButton() const { return m_nextButton; }
    QAbstractButton *closeButton() const;

    // Shows `album` full screen above the page around `context` (the layer
    // takes it); it closes on its close command, the back action or when its
    // window goes, and the task ends then. The close callback still runs.
    static QCoro::Task<> present(const QWidget *context, OrvatImageAlbum *album);

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> runSave(QPointer<OrvatImageAlbum> self, SaveCallback save,
                                 QString identity);
    ImageAlbumPage *ensurePage(int index);
    void showCurrent();
    void layoutChrome();

    QList<OrvatAlbumImage> m_images;
    int m_current = 0;
    bool m_saving = false;
    QString m_longPressHint;
    std::function<void()> m_close;
    SaveCallback m_save;
    CanSave m_canSave;

    std::vector<QPointer<ImageAlbumPage>> m_pages;
    QWidget *m_topBar;
    QAbstractButton *m_closeButton;
    OrvatLabel *m_counter;
    ImageViewerIconButton *m_previousButton;
    ImageViewerIconButton *m_nextButton;
};

} // namespace orvat
