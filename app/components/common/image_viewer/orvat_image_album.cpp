/*
 * Shows a list of images one page at a time, with a counter, arrows and a close button over them.
 * moveTo() changes the position, and showCurrent() then brings the pages, counter and arrows into
 * line with it. m_pages has one slot per image, but a slot is filled only once its image becomes
 * current and is emptied again when the album moves further away. present() puts an album on a
 * full-screen surface and wraps its close callback so that closing ends the surface too. Saving
 * runs as a coroutine that may outlive the album.
 */
#include "orvat_image_album.h"

#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/spawn.h"
#include "image_album_page.h"
#include "image_swipe.h"
#include "image_viewer_buttons.h"
#include "orvat_zoomable_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <cstdlib>

namespace orvat {

namespace {

constexpr int kTopBarHeight = 56;
constexpr int kSideMargin = 12;

// The album's full-screen stand.
class AlbumSurface : public OrvatOverlaySurface
{
public:
    // Takes the album as its child, so the album is destroyed with the surface.
    explicit AlbumSurface(OrvatImageAlbum *album)
        : m_album(album)
    {
        album->setParent(this);
    }

    QRect placeIn(const QRect &area) const override { return area; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        OrvatOverlaySurface::resizeEvent(event);
        m_album->setGeometry(rect());
    }
    void presented() override { m_album->setFocus(Qt::OtherFocusReason); }

private:
    OrvatImageAlbum *m_album;
};

// Waits for the overlay to finish and drops its result. The task is taken by value so that it
// lives in this coroutine's frame for as long as the wait lasts.
QCoro::Task<> untilClosed(QCoro::Task<std::any> shown)
{
    co_await std::move(shown);
}

} // namespace

OrvatImageAlbum::OrvatImageAlbum(QList<OrvatAlbumImage> images, const QString &initialIdentity,
                                 QWidget *parent)
    : QWidget(parent)
    , m_images(std::move(images))
    , m_pages(m_images.size())
    , m_topBar(new QWidget(this))
    , m_counter(new OrvatLabel)
    , m_previousButton(
          new ImageViewerIconButton(OrvatStatusGlyph::ChevronLeft, QStringLiteral("上一张"), this))
    , m_nextButton(
          new ImageViewerIconButton(OrvatStatusGlyph::ChevronRight, QStringLiteral("下一张"), this))
{
    setObjectName(QStringLiteral("orvat-image-album"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // With duplicate addresses the first match wins; with no match m_current keeps its initial
    // value.
    for (int i = 0; i < m_images.size(); ++i) {
        if (m_images.at(i).url == initialIdentity) {
            m_current = i;
            break;
        }
    }

    m_topBar->setAttribute(Qt::WA_StyledBackground);
    m_topBar->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,0,0,110), "
        "stop:1 rgba(0,0,0,0));"));
    m_closeButton = new ImageViewerIconButton(OrvatStatusGlyph::Cross, QStringLiteral("关闭"));
    connect(m_closeButton, &QAbstractButton::clicked, this, &OrvatImageAlbum::close);
    m_counter->setFont(OrvatTextStyles::bodyLarge.font());
    m_counter->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_counter->setAlignment(Qt::AlignCenter);
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->addWidget(m_closeButton);
    bar->addStretch();
    bar->addWidget(m_counter);
    bar->addStretch();
    // Balances the close button so the counter sits in the middle.
    bar->addSpacing(m_closeButton->sizeHint().width());

    connect(m_previousButton, &QAbstractButton::clicked, this, &OrvatImageAlbum::previous);
    connect(m_nextButton, &QAbstractButton::clicked, this, &OrvatImageAlbum::next);

    const auto shortcut = [this](const QKeySequence &keys, void (OrvatImageAlbum::*slot)()) {
        auto *s = new QShortcut(keys, this);
        // The shortcuts work only while the album or a widget inside it has the focus, so the
        // album has to take the focus when it is shown.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Left), &OrvatImageAlbum::previous);
    shortcut(QKeySequence(Qt::Key_Right), &OrvatImageAlbum::next);
    shortcut(QKeySequence(Qt::Key_Escape), &OrvatImageAlbum::close);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &OrvatImageAlbum::save);
    shortcut(QKeySequence(Qt::META | Qt::Key_S), &OrvatImageAlbum::save);

    showCurrent();
}

OrvatImageAlbum::~OrvatImageAlbum() = default;

void OrvatImageAlbum::setLongPressHint(const QString &hint)
{
    m_longPressHint = hint;
    // The constructor already builds the first page, so a hint set later must be passed on to
    // existing pages; pages built after this read m_longPressHint.
    for (int i = 0; i < int(m_pages.size()); ++i) {
        if (m_pages[i])
            m_pages[i]->viewer()->setAccessibleName(
                QStringLiteral("第%1张图片，长按%2").arg(i + 1).arg(hint));
    }
}

QString OrvatImageAlbum::currentIdentity() const
{
    return m_images.isEmpty() ? QString() : m_images.at(m_current).url;
}

QAbstractButton *OrvatImageAlbum::closeButton() const
{
    return m_closeButton;
}

ImageAlbumPage *OrvatImageAlbum::page(int index) const
{
    if (index < 0 || index >= int(m_pages.size()))
        return nullptr;
    // Null also stands for a page not built yet or already dropped.
    return m_pages[index];
}

void OrvatImageAlbum::moveTo(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    showCurrent();
    // Sent last, so a handler finds the new page and counter in place; an ignored move sends
    // nothing.
    emit currentIndexChanged(index);
}

// Builds the page for a valid index on first use and connects its gestures: a tap closes the
// album, a long press saves and a drag may turn the page. Showing it is left to showCurrent().
ImageAlbumPage *OrvatImageAlbum::ensurePage(int index)
{
    if (m_pages[index])
        return m_pages[index];
    auto *page = new ImageAlbumPage(m_images.at(index).url, index + 1, m_longPressHint, this);
    page->setGeometry(rect());
    OrvatZoomableView *viewer = page->viewer();
    connect(viewer, &OrvatZoomableView::tapped, this, &OrvatImageAlbum::close);
    connect(viewer, &OrvatZoomableView::longPressed, this, &OrvatImageAlbum::save);
    connect(viewer, &OrvatZoomableView::dragEnded, this, [this](const ImageDragGesture &gesture) {
        switch (albumSwipeMove(gesture)) {
        case SwipeMove::Next:
            next();
            break;
        case SwipeMove::Previous:
            previous();
            break;
        case SwipeMove::None:
            break;
        }
    });
    m_pages[index] = page;
    return page;
}

void OrvatImageAlbum::showCurrent()
{
    if (m_images.isEmpty()) {
        m_counter->clear();
        m_previousButton->hide();
        m_nextButton->hide();
        return;
    }
    ImageAlbumPage *current = ensurePage(m_current);
    // Only the pages next to the current one keep their images; the others
    // are built again (from the caches) when they come back.
    for (int i = 0; i < int(m_pages.size()); ++i) {
        QPointer<ImageAlbumPage> &page = m_pages[i];
        if (!page || page == current)
            continue;
        // At index 3, built pages 2 and 4 are hidden and kept, while 1 and 5 go. Clearing the slot
        // at once lets ensurePage() build a new page even before deleteLater() takes effect.
        if (std::abs(i - m_current) > 1) {
            page->deleteLater();
            page = nullptr;
        } else {
            page->hide();
        }
    }
    current->show();
    // A new page starts on top of its siblings and would cover the bar and the arrows.
    current->lower();

    const int n = m_current + 1;
    const int m = count();
    m_counter->setText(QStringLiteral("%1/%2").arg(n).arg(m));
    m_counter->setAccessibleName(QStringLiteral("第%1张，共%2张").arg(n).arg(m));
    // A hidden button that had the focus hands it back to the album.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(m_previousButton),
                                    static_cast<QAbstractButton *>(m_nextButton)}) {
        const bool shown = button == m_previousButton ? m_current > 0 : m_current < m - 1;
        // Must come before the hiding, as Qt moves the focus on by itself when a focused widget is
        // hidden.
        if (!shown && button->hasFocus())
            setFocus(Qt::OtherFocusReason);
        button->setVisible(shown);
    }
    layoutChrome();
}

void OrvatImageAlbum::save()
{
    if (m_saving || m_images.isEmpty())
        return;
    const QString identity = currentIdentity();
    // m_canSave decides when it is set; otherwise having a save callback is enough.
    const bool allowed = m_canSave ? m_canSave(identity) : static_cast<bool>(m_save);
    if (!allowed) {
        OrvatToast::show(this, QStringLiteral("此图片地址暂不支持保存"));
        return;
    }
    if (!m_save)
        return;
    // Set before the coroutine starts: one that finished at once would otherwise clear the flag
    // first and leave it stuck on.
    m_saving = true;
    spawn(runSave(QPointer<OrvatImageAlbum>(this), m_save, identity),
          QStringLiteral("image_album.save"));
}

// Takes everything by value, since the album can be destroyed while the save is pending; `self` is
// then null. The exception is held back until m_saving is cleared, so a failed save does not block
// later ones, and is then rethrown to whoever runs the task.
QCoro::Task<> OrvatImageAlbum::runSave(QPointer<OrvatImageAlbum> self, SaveCallback save,
                                       QString identity)
{
    std::exception_ptr error;
    try {
        co_await save(identity);
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        self->m_saving = false;
    if (error)
        std::rethrow_exception(error);
}

void OrvatImageAlbum::close()
{
    if (m_close)
        m_close();
}

QCoro::Task<> OrvatImageAlbum::present(const QWidget *context, OrvatImageAlbum *album)
{
    auto *surface = new AlbumSurface(album);
    const QPointer<AlbumSurface> stand(surface);
    // The callback already in m_close is moved in here and runs first, then the surface closes.
    // Replacing m_close after present() would lose the step that closes the surface.
    auto closeAlbum = [stand, userClose = std::move(album->m_close)] {
        if (userClose)
            userClose();
        if (stand)
            stand->close();
    };
    album->m_close = std::move(closeAlbum);
    OverlayOptions options;
    options.barrier = OverlayBarrier::Modal;
    options.dismissOn = DismissTrigger::BackAction;
    // A picture takes the whole window, not only the pages' column.
    options.area = OverlayArea::WholeHost;
    return untilClosed(OrvatOverlaySurface::present(context, surface, options));
}

void OrvatImageAlbum::layoutChrome()
{
    m_topBar->setGeometry(0, 0, width(), kTopBarHeight);
    m_topBar->raise();
    const QSize button = m_previousButton->sizeHint();
    const int y = (height() - button.height()) / 2;
    m_previousButton->setGeometry(QRect(QPoint(kSideMargin, y), button));
    // In a width of 1000, a button 44 wide starts at 1000 - 12 - 44 = 944.
    m_nextButton->setGeometry(QRect(QPoint(width() - kSideMargin - button.width(), y), button));
    m_previousButton->raise();
    m_nextButton->raise();
}

void OrvatImageAlbum::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const QPointer<ImageAlbumPage> &page : m_pages) {
        if (page)
            page->setGeometry(rect());
    }
    layoutChrome();
}

void OrvatImageAlbum::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void OrvatImageAlbum::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With WA_OpaquePaintEvent Qt does not clear the background, so the whole area has to be
    // filled here.
    painter.fillRect(rect(), Qt::black);
}

} // namespace orvat
