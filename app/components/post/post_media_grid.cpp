/*
 * Draws a post's images as a grid and loads them as it comes into view. Binding, provider and
 * visibility changes go to syncHold, which acquires the media set from the loader while it is
 * wanted and releases it otherwise. The answer passes through resultArrived to refreshDisplay,
 * which works out the cells, lays them out and starts the image loads. Answers can come late, so
 * media sets are checked against a generation and images against a ticket. Taps and keys act on
 * the list made by parts; activating a cell that has not failed rereads the media and opens the
 * album.
 */
#include "post_media_grid.h"

#include "app/api/post/post_media_repository.h"
#include "app/components/common/image/image_address.h"
#include "app/components/common/image/image_glyphs.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/constants/optimized_image_assets.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/session/session_store.h"
#include "app/stores/post/post_media_loader_provider.h"
#include "framework/async/shared_task.h"
#include "framework/async/spawn.h"
#include "post_image_album.h"
#include "post_image_album_media.h"
#include "post_media_grid_accessible.h"
#include "post_media_grid_display.h"
#include "post_media_grid_layout.h"

#include <QAbstractScrollArea>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QWindow>

namespace orvat {

namespace {

using namespace std::chrono_literals;
using namespace PostMediaGridMetrics;

constexpr auto kScrollDebounce = 50ms;
const QColor kPlaceholderGlyph(0xB4, 0xB1, 0xA8);

// The addresses a cell tries in turn: the one it shows, then the other form.
QStringList candidatesOf(const PostMediaGridCell &cell, bool single)
{
    QStringList urls;
    for (const QString &url : single ? QStringList{cell.singleUrl, cell.gridUrl}
                                     : QStringList{cell.gridUrl, cell.originalUrl}) {
        // Two equal forms count once, so a failed address is not tried a second time under its
        // other name.
        if (!url.isEmpty() && !urls.contains(url))
            urls.append(url);
    }
    return urls;
}

// Returns nothing for a missing address, which loadCell takes as a failed attempt and answers by
// trying the next candidate. The bound is in device pixels.
std::optional<ImageRequest> requestFor(const QString &url, QSize bound, DecodeFit fit)
{
    const ImageAddress address = resolveImageAddress(url);
    if (address.kind == ImageAddress::Kind::Missing)
        return std::nullopt;
    ImageRequest request;
    request.source = address.kind == ImageAddress::Kind::Asset
                         ? OptimizedImageAssets::resourcePath(address.path)
                         : address.path;
    request.bound = bound;
    request.fit = fit;
    return request;
}

void paintPictureGlyph(QPainter &painter, const QRectF &cell)
{
    // Two fifths of the shorter side, at most 28: a cell of 50 by 90 gets a glyph 20 wide, and one
    // with a side under 15 gets none because the strokes would run together.
    const qreal side = std::min<qreal>(28, std::min(cell.width(), cell.height()) * 0.4);
    if (side < 6)
        return;
    const QRectF box(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side * 0.8);
    QPen pen(kPlaceholderGlyph, std::max<qreal>(1.2, side / 14));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, side / 8, side / 8);
    const qreal r = side / 10;
    painter.drawEllipse(QPointF(box.left() + box.width() * 0.32, box.top() + box.height() * 0.33),
                        r, r);
    QPolygonF hills;
    hills << QPointF(box.left() + side * 0.1, box.bottom() - side * 0.1)
          << QPointF(box.left() + box.width() * 0.42, box.top() + box.height() * 0.5)
          << QPointF(box.left() + box.width() * 0.62, box.top() + box.height() * 0.7)
          << QPointF(box.left() + box.width() * 0.75, box.top() + box.height() * 0.58)
          << QPointF(box.right() - side * 0.1, box.bottom() - side * 0.1);
    painter.drawPolyline(hills);
}

// The part of `image` that covers `target` at its ratio, centred.
QRectF coverSource(const QImage &image, const QRectF &target)
{
    const QSizeF size = image.deviceIndependentSize();
    if (size.isEmpty() || target.isEmpty())
        return {};
    // The larger ratio fills both directions. A 400 by 200 image in a 100 by 100 cell gives a
    // scale of 0.5, so the 200 by 200 part starting at x = 100 is drawn.
    const qreal scale = std::max(target.width() / size.width(), target.height() / size.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return QRectF(QPointF((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2),
                  shown);
}

// `image` whole within `target`, centred, and never larger than its own
// pixels (each a logical pixel): a small picture is not blown up.
QRectF containTarget(const QImage &image, const QRectF &target)
{
    QSizeF size = image.size();
    if (size.isEmpty())
        return {};
    // Bounding the target by the image stops enlargement: 50 by 40 in a 300 by 200 cell stays 50
    // by 40, while 600 by 200 becomes 300 by 100.
    size.scale(target.size().boundedTo(size), Qt::KeepAspectRatio);
    return QRectF(QPointF(target.center().x() - size.width() / 2,
                          target.center().y() - size.height() / 2),
                  size);
}

} // namespace

// One image of a filled cell: what is asked for, and what came.
struct CellImage
{
    QStringList candidates;
    // Index into candidates of the address being tried; when it reaches the list's size, the cell
    // has failed.
    int attempt = 0;
    // The last request made. loadCell skips an equal one, so repeated layouts do not load the same
    // image again.
    std::optional<ImageRequest> request;
    // Number of the load this cell waits for; an answer carrying another number is dropped.
    quint64 ticket = 0;
    ImageLoadHandle handle;
    QImage image;
    bool failed = false;
};

// Something the user can click or reach with the arrow keys. index is the cell's position for
// Kind::Cell and 0 for the other kinds.
struct PostMediaGrid::Part
{
    enum class Kind { Cell, Status, Unavailable };
    Kind kind;
    int index;
    QRect rect;
};

struct PostMediaGrid::Private
{
    PostMediaGridInput input;
    bool bound = false;

    std::shared_ptr<PostMediaLoader> loader;
    std::shared_ptr<NetworkImageLoader> images;
    std::shared_ptr<Clock> clock;

    // The post acquired from the loader and not yet released. acquire sets it and releaseHeld
    // clears it, which keeps the two calls to the loader paired.
    std::optional<qint64> heldPost;
    SharedTask<PostMediaSet> pending;
    // Raised whenever the awaited answer stops counting; a callback that carries an older number
    // then returns without effect.
    quint64 generation = 0;
    PostMediaGridResult result;

    // Width over height of the single cell's images, by address.
    QHash<QString, qreal> learnedRatios;
    // Set when opening the album showed that the images cannot be seen; cleared by a retry and
    // when the binding is forgotten.
    bool unavailable = false;
    // Number of filled cells at the last settled result. It survives a retry, so the display can
    // be worked out with it while the next answer is pending.
    int lastShownCount = 0;

    // Unset while the grid finds out for itself by checking its overlap with the viewport. Once
    // setPlacedInView gives an answer, that answer replaces the check.
    std::optional<bool> placed;
    bool overlapping = false;
    TimerHandle debounce;
    bool checkPosted = false;
    QPointer<QAbstractScrollArea> scrollArea;
    QList<QMetaObject::Connection> scrollConnections;

    PostMediaGridDisplay display;
    PostMediaGridGeometry geometry;
    // heightForWidth at the last check, to tell the list when it moves.
    int shownHeight = -1;
    // One entry for each filled cell of display, by the same index. The geometry can have more
    // cells than this.
    std::vector<CellImage> cells;
    // Shared by all cells and not reset when they are cleared, so a late answer cannot match a new
    // cell at the same index.
    quint64 nextTicket = 0;

    bool opening = false;
    int pressedPart = -1;
    // Index into the list from parts(), not a cell number; -1 until the grid first gets focus.
    int focusedPart = -1;
};

PostMediaGrid::PostMediaGrid(QWidget *parent)
    : ConsumerWidget(parent)
    , d(std::make_unique<Private>())
{
    installPostMediaGridAccessible();
    setObjectName(QStringLiteral("post-media-grid"));
    setAccessibleName(QStringLiteral("帖子图片"));
    setMouseTracking(true);
    // refreshDisplay turns on tab focus once there is a part to activate.
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PostMediaGrid::~PostMediaGrid()
{
    d->debounce.cancel();
    for (const QMetaObject::Connection &c : std::as_const(d->scrollConnections))
        disconnect(c);
    // Releasing a request not yet sent cancels it at once, which would run
    // resultArrived on this half-destroyed grid and reach its row, already
    // gone: nothing the loader says now is for us.
    ++d->generation;
    d->pending = {};
    releaseHeld();
}

// ---- binding -------------------------------------------------------------------

void PostMediaGrid::bind(const PostMediaGridInput &input)
{
    // A newer input for the same post keeps the hold, the result and the images whose cells still
    // match. Another post drops them all before the new input is stored, so nothing of the old one
    // is shown under it.
    const bool otherPost = !d->bound || input.postId != d->input.postId;
    if (d->bound && input == d->input)
        return;
    if (otherPost) {
        releaseHeld();
        forgetBinding();
        d->lastShownCount = 0;
    }
    d->input = input;
    d->bound = true;
    syncHold();
    refreshDisplay();
    checkOverlapSoon();
}

const PostMediaGridInput &PostMediaGrid::input() const
{
    return d->input;
}

void PostMediaGrid::setPlacedInView(bool placed)
{
    // This is the first answer from outside, so the grid stops watching the scroll bars and drops
    // a check still waiting on the timer.
    if (!d->placed) {
        d->debounce.cancel();
        for (const QMetaObject::Connection &c : std::as_const(d->scrollConnections))
            disconnect(c);
        d->scrollConnections.clear();
    }
    d->placed = placed;
    syncHold();
    refreshDisplay();
}

bool PostMediaGrid::isInView() const
{
    // Being placed in view is not enough: a grid inside a hidden page stays out of view.
    if (d->placed)
        return *d->placed && isVisible();
    return d->overlapping && isVisible();
}

bool PostMediaGrid::holdsPost() const
{
    return d->heldPost.has_value();
}

void PostMediaGrid::rebuild()
{
    d->images = read(networkImageLoaderProvider);
    d->clock = read(clockProvider);
    // Watched, not read, so a change of loader runs rebuild again.
    const std::shared_ptr<PostMediaLoader> loader = watch(postMediaLoaderProvider);
    if (loader != d->loader) {
        // The hold has to go back to the loader that gave it, so this comes before d->loader is
        // replaced.
        releaseHeld();
        forgetBinding();
        d->loader = loader;
    }
    syncHold();
    refreshDisplay();
    checkOverlapSoon();
}

void PostMediaGrid::syncHold()
{
    // The one test that decides whether the post's media is held. Calling this again with nothing
    // changed does nothing, so callers can use it after a change without checking first.
    const bool wanted = d->bound && d->loader && isInView() && hasPostMediaContent(d->input);
    if (wanted && d->heldPost != d->input.postId) {
        releaseHeld();
        acquire();
    } else if (!wanted && d->heldPost) {
        releaseHeld();
        // A cancelled request is not a result to show; one that came stays.
        if (d->result.state == PostMediaGridResult::State::Pending) {
            // Raised so that an answer still on its way for the released request is ignored by
            // resultArrived.
            ++d->generation;
            d->pending = {};
        }
    }
}

void PostMediaGrid::acquire()
{
    const qint64 postId = d->input.postId;
    d->heldPost = postId;
    // The generation and d->pending must both be in place before whenDone, since a cached answer
    // calls resultArrived inside this function and is compared with them.
    const quint64 generation = ++d->generation;
    d->result = {};
    d->pending = d->loader->acquire(postId);
    const QPointer<PostMediaGrid> self(this);
    // Runs at once when the loader answered from its cache.
    d->pending.whenDone([self, generation] {
        if (self)
            self->resultArrived(generation);
    });
}

void PostMediaGrid::releaseHeld()
{
    if (!d->heldPost)
        return;
    const qint64 postId = *d->heldPost;
    // Cleared before the loader is called, so that a callback which leads back here finds nothing
    // held and cannot release twice.
    d->heldPost.reset();
    if (d->loader)
        d->loader->release(postId);
}

void PostMediaGrid::forgetBinding()
{
    ++d->generation;
    d->pending = {};
    d->result = {};
    d->unavailable = false;
    d->learnedRatios.clear();
    d->cells.clear();
}

void PostMediaGrid::resultArrived(quint64 generation)
{
    // Lets through just the answer to the latest acquire. retry, forgetBinding and a release while
    // pending raise the generation, so the callbacks they leave behind end here.
    if (generation != d->generation || !d->pending.isValid() || !d->pending.isDone())
        return;
    PostMediaGridResult result;
    try {
        // get rethrows the loader's failure, which the handler below keeps for the display to
        // judge.
        result.set = d->pending.get();
        result.state = PostMediaGridResult::State::Loaded;
    } catch (...) {
        result.state = PostMediaGridResult::State::Failed;
        result.error = std::current_exception();
    }
    d->result = std::move(result);
    refreshDisplay();
}

void PostMediaGrid::retry()
{
    if (!d->loader || !d->bound)
        return;
    d->unavailable = false;
    // The loader's entry goes first, so that the acquire in syncHold asks again instead of being
    // answered with the set just given up. A grid that is out of view acquires nothing here and
    // waits until it is seen.
    d->loader->invalidate(d->input.postId);
    releaseHeld();
    ++d->generation;
    d->pending = {};
    d->result = {};
    syncHold();
    refreshDisplay();
}

void PostMediaGrid::markUnavailable()
{
    // The hold and the result stay as they are; the flag alone changes the display, through the
    // context given to postMediaGridDisplay.
    d->unavailable = true;
    if (d->loader)
        d->loader->invalidate(d->input.postId);
    refreshDisplay();
}

// ---- what is shown -------------------------------------------------------------

void PostMediaGrid::refreshDisplay()
{
    PostMediaGridContext context;
    context.compatibilityMode = d->loader && d->loader->compatibilityMode();
    context.markedUnavailable = d->unavailable;
    context.lastShownCount = d->lastShownCount;
    PostMediaGridDisplay display = d->bound ? postMediaGridDisplay(d->input, d->result, context)
                                            : PostMediaGridDisplay{};
    // A pending result is left out, as its cell count says nothing about what the post last
    // showed.
    if (d->result.state != PostMediaGridResult::State::Pending)
        d->lastShownCount = int(display.cells.size());

    const bool sameCells = display.cells.size() == d->display.cells.size() &&
                           std::equal(display.cells.cbegin(), display.cells.cend(),
                                      d->display.cells.cbegin(),
                                      [](const PostMediaGridCell &a, const PostMediaGridCell &b) {
                                          return a.gridUrl == b.gridUrl &&
                                                 a.singleUrl == b.singleUrl;
                                      });
    // Loaded images are found by index, so when an address changes or a cell comes or goes, all
    // entries are dropped; kept ones could end up under the wrong picture.
    if (!sameCells)
        d->cells.clear();
    d->display = std::move(display);
    d->cells.resize(d->display.cells.size());

    // Before the first layout there is no width, so the height is probed at 390, the same fallback
    // sizeHint uses.
    const int probe = width() > 0 ? width() : 390;
    const int before = d->geometry.height;
    // Lays the cells out again and starts their loads without a real resize; the null event makes
    // it skip the base class.
    resizeEvent(nullptr);
    // geometry.height speaks for the current width, while shownHeight also catches a change before
    // the grid has one, by way of the probe. Changed cells are announced even when the height
    // stays.
    if (d->geometry.height != before || !sameCells || heightForWidth(probe) != d->shownHeight) {
        d->shownHeight = heightForWidth(probe);
        updateGeometry();
        emit contentHeightChanged();
    }
    // With nothing to activate, the grid is not a tab stop.
    setFocusPolicy(parts().isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    notifyPostMediaGridAccessible(this);
    update();
}

int PostMediaGrid::heightForWidth(int width) const
{
    // Fills in the same shape as resizeEvent. The two have to agree, or the layout around grants a
    // height that the cells do not fit.
    PostMediaGridShape shape;
    shape.cellCount = d->display.cellCount();
    shape.maxWidth = d->input.maxWidth;
    shape.statusLine = !d->display.statusText.isEmpty();
    shape.unavailableButton = d->display.unavailableOnly;
    if (shape.cellCount == 1 && !d->display.cells.isEmpty())
        shape.singleRatio = d->learnedRatios.value(d->display.cells.first().singleUrl, 0);
    // value gives 0 for a ratio not learned yet; the layout is then told there is none, instead of
    // being given a cell with no width.
    if (shape.singleRatio && *shape.singleRatio <= 0)
        shape.singleRatio.reset();
    return layoutPostMediaGrid(width, shape).height;
}

QSize PostMediaGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 390;
    return QSize(w, heightForWidth(w));
}

QSize PostMediaGrid::minimumSizeHint() const
{
    return QSize(0, 0);
}

void PostMediaGrid::resizeEvent(QResizeEvent *event)
{
    if (event)
        ConsumerWidget::resizeEvent(event);
    PostMediaGridShape shape;
    shape.cellCount = d->display.cellCount();
    shape.maxWidth = d->input.maxWidth;
    shape.statusLine = !d->display.statusText.isEmpty();
    shape.unavailableButton = d->display.unavailableOnly;
    if (shape.cellCount == 1 && !d->display.cells.isEmpty()) {
        const qreal ratio = d->learnedRatios.value(d->display.cells.first().singleUrl, 0);
        if (ratio > 0)
            shape.singleRatio = ratio;
    }
    d->geometry = layoutPostMediaGrid(width(), shape);
    // A new layout can change the cell sizes and with them the decode bounds, so the images are
    // asked for again; unchanged requests end early in loadCell.
    loadImages();
    update();
}

// ---- images --------------------------------------------------------------------

void PostMediaGrid::loadImages()
{
    // While out of view nothing is requested here; coming into view passes through refreshDisplay
    // or showEvent, which lead back to this.
    if (!d->images || !isInView())
        return;
    for (int i = 0; i < int(d->cells.size()); ++i)
        loadCell(i);
}

void PostMediaGrid::loadCell(int index)
{
    if (index >= d->geometry.cells.size() || index >= d->display.cells.size())
        return;
    CellImage &cell = d->cells[size_t(index)];
    const bool single = d->display.cells.size() == 1;
    if (cell.candidates.isEmpty())
        cell.candidates = candidatesOf(d->display.cells.at(index), single);
    if (cell.failed)
        return;
    // The list is used up, or was empty from the start. The cell stays failed until activateCell
    // resets it.
    if (cell.attempt >= cell.candidates.size()) {
        cell.failed = true;
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QRect rect = d->geometry.cells.at(index);
    // A single image is decoded within the tallest cell it could get, so its
    // ratio comes out whole.
    const QSize logical =
        single ? QSize(rect.width(), int(std::ceil(rect.width() / minSingleRatio))) : rect.size();
    // Device pixels, rounded up: a side of 101 at a ratio of 1.5 asks for 152, so the image is not
    // decoded a pixel short.
    const QSize bound(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr)));
    const std::optional<ImageRequest> request =
        requestFor(cell.candidates.at(cell.attempt), bound,
                   single ? DecodeFit::Within : DecodeFit::Cover);
    if (!request) {
        // Each round raises attempt, so the recursion ends at the size of the candidate list.
        ++cell.attempt;
        loadCell(index);
        return;
    }
    if (cell.request == request)
        return;
    // Set before an image is delivered. A newly learned ratio lays the grid out again and comes
    // back to this function, where the check above ends the round if the bound is unchanged.
    cell.request = request;
    const QImage cached = d->images->cached(*request);
    if (!cached.isNull()) {
        // A cached image needs no load, so the handle of an earlier one is let go. Passing the
        // cell's own ticket gets the image through the check in cellImageLoaded.
        cell.handle.release();
        cellImageLoaded(index, cell.ticket, cached, {});
        return;
    }
    const quint64 ticket = ++d->nextTicket;
    // Stored before the load begins, so that an answer given during the call would already match.
    cell.ticket = ticket;
    const QPointer<PostMediaGrid> self(this);
    cell.handle = d->images->load(*request, [self, index, ticket](const ImageLoadResult &r) {
        if (self)
            self->cellImageLoaded(index, ticket, r.image, r.error);
    });
}

void PostMediaGrid::cellImageLoaded(int index, quint64 ticket, const QImage &image,
                                    const QString &error)
{
    // The cells may have been cleared or reduced since the load began, so the index is checked
    // before the ticket.
    if (index >= int(d->cells.size()))
        return;
    CellImage &cell = d->cells[size_t(index)];
    if (ticket != cell.ticket)
        return;
    if (image.isNull() || !error.isEmpty()) {
        // With two candidates, the first failure makes attempt 1 and loads the second address; the
        // next makes it 2 and marks the cell failed.
        ++cell.attempt;
        cell.request.reset();
        if (cell.attempt >= cell.candidates.size())
            cell.failed = true;
        else
            loadCell(index);
        notifyPostMediaGridAccessible(this);
        update();
        return;
    }
    cell.image = image;
    if (d->display.cells.size() == 1) {
        const std::optional<qreal> ratio = imageRatio(image.size());
        const QString key = d->display.cells.first().singleUrl;
        // A single image shapes its own cell. The ratio is stored by address, so it outlasts a
        // clearing of the cells, and an unchanged one causes no further layout, which keeps
        // resizeEvent and this function from calling each other endlessly.
        if (ratio && d->learnedRatios.value(key, 0) != *ratio) {
            d->learnedRatios.insert(key, *ratio);
            const int before = d->geometry.height;
            resizeEvent(nullptr);
            if (d->geometry.height != before) {
                updateGeometry();
                emit contentHeightChanged();
            }
        }
    }
    update();
}

// ---- in view -------------------------------------------------------------------

void PostMediaGrid::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    if (!d->placed) {
        // Looked up at each show, because the grid may have been moved under another scroll area
        // while hidden.
        watchScrollArea();
        checkOverlapSoon();
    }
    syncHold();
    loadImages();
}

void PostMediaGrid::hideEvent(QHideEvent *event)
{
    ConsumerWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised; the post
    // stays held through it.
    if (event->spontaneous())
        return;
    // Makes the next show prove the overlap again, since the grid may reappear somewhere else.
    // Being hidden already makes isInView false, so syncHold releases the post.
    d->overlapping = false;
    syncHold();
}

void PostMediaGrid::watchScrollArea()
{
    QAbstractScrollArea *area = nullptr;
    // Stops at the nearest scroll area; one further out is not watched.
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(w);
    if (area == d->scrollArea)
        return;
    for (const QMetaObject::Connection &c : std::as_const(d->scrollConnections))
        disconnect(c);
    d->scrollConnections.clear();
    d->scrollArea = area;
    if (!area)
        return;
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        d->scrollConnections.append(
            connect(bar, &QScrollBar::valueChanged, this, [this] { scheduleOverlapCheck(); }));
    }
}

void PostMediaGrid::scheduleOverlapCheck()
{
    // A running timer is not started again, so a long scroll is still checked about every 50 ms
    // instead of once after it stops.
    if (d->placed || !d->clock || d->debounce.isActive())
        return;
    const QPointer<PostMediaGrid> self(this);
    d->debounce = d->clock->singleShot(kScrollDebounce, [self] {
        if (self)
            self->checkOverlap();
    });
}

void PostMediaGrid::checkOverlapSoon()
{
    // One waiting check serves all callers of this turn. With the grid as its context object, Qt
    // drops the queued call if the grid is destroyed first.
    if (d->placed || d->checkPosted)
        return;
    d->checkPosted = true;
    // After the frame the build belongs to, when the grid has its place.
    QMetaObject::invokeMethod(
        this,
        [this] {
            d->checkPosted = false;
            checkOverlap();
        },
        Qt::QueuedConnection);
}

void PostMediaGrid::checkOverlap()
{
    if (d->placed)
        return;
    bool overlapping = false;
    if (isVisible() && height() > 0 && width() > 0) {
        // Both rectangles are put in global coordinates because the grid and the viewport can be
        // many parents apart. Without a scroll area, the screen stands for the viewport.
        const QRect mine(mapToGlobal(QPoint(0, 0)), size());
        QRect viewport;
        if (d->scrollArea) {
            const QWidget *port = d->scrollArea->viewport();
            viewport = QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
        } else if (const QScreen *screen = this->screen()) {
            viewport = screen->geometry();
        }
        overlapping = mine.intersects(viewport);
    }
    if (overlapping == d->overlapping)
        return;
    // Stored first, since isInView reads it in both calls that follow.
    d->overlapping = overlapping;
    syncHold();
    refreshDisplay();
}

// ---- reading the state ---------------------------------------------------------

int PostMediaGrid::cellCount() const
{
    // Counts the cells of the layout, placeholders included, whereas cellUrls lists the filled
    // ones.
    return int(d->geometry.cells.size());
}

int PostMediaGrid::placeholderCount() const
{
    return d->display.placeholders;
}

QStringList PostMediaGrid::cellUrls() const
{
    QStringList urls;
    const bool single = d->display.cells.size() == 1;
    for (const PostMediaGridCell &cell : d->display.cells)
        urls.append(cell.url(single));
    return urls;
}

QRect PostMediaGrid::cellRect(int index) const
{
    return d->geometry.cells.value(index);
}

bool PostMediaGrid::cellLoaded(int index) const
{
    return index >= 0 && index < int(d->cells.size()) && !d->cells[size_t(index)].image.isNull();
}

bool PostMediaGrid::cellFailed(int index) const
{
    return index >= 0 && index < int(d->cells.size()) && d->cells[size_t(index)].failed;
}

QString PostMediaGrid::cellAccessibleName(int index) const
{
    if (index < 0 || index >= d->geometry.cells.size())
        return {};
    // Failure comes first, so the name says what activating the cell would do.
    if (cellFailed(index))
        return QStringLiteral("重试");
    if (index >= d->display.cells.size())
        return QStringLiteral("图片加载中");
    return postMediaCellAccessibleName(index, d->display.total);
}

QString PostMediaGrid::statusText() const
{
    return d->display.statusText;
}

bool PostMediaGrid::statusTappable() const
{
    return d->display.statusTappable;
}

QRect PostMediaGrid::statusRect() const
{
    return d->geometry.statusLine;
}

bool PostMediaGrid::showsUnavailableButton() const
{
    return d->display.unavailableOnly;
}

QRect PostMediaGrid::unavailableButtonRect() const
{
    const QRect room = d->geometry.unavailableButton;
    if (room.isEmpty())
        return room;
    const QFontMetrics metrics(OrvatTextStyles::bodySmall.font());
    // The text plus 32, which leaves 16 at each end because paintEvent centres it. A narrow room
    // cuts this down, and clicks and painting both use the result.
    const int wanted = metrics.horizontalAdvance(QStringLiteral("图片暂不可用，点击重试")) + 32;
    return QRect(room.topLeft(), QSize(std::min(room.width(), wanted), room.height()));
}

bool PostMediaGrid::isOpeningAlbum() const
{
    return d->opening;
}

// ---- acting --------------------------------------------------------------------

void PostMediaGrid::activateCell(int index)
{
    if (index < 0 || index >= d->display.cells.size())
        return;
    // Comes before the interactive check, so a failed image can be retried even in a grid that
    // opens no album. The cell starts over from its first candidate.
    if (cellFailed(index)) {
        CellImage &cell = d->cells[size_t(index)];
        cell.failed = false;
        cell.attempt = 0;
        cell.request.reset();
        cell.image = {};
        loadCell(index);
        notifyPostMediaGridAccessible(this);
        update();
        return;
    }
    if (!d->input.interactive || d->opening)
        return;
    spawn(openAlbum(QPointer<PostMediaGrid>(this), index), QStringLiteral("post_media_grid.album"));
}

void PostMediaGrid::activateStatus()
{
    if (d->display.statusTappable)
        retry();
}

void PostMediaGrid::activateUnavailableButton()
{
    if (!d->display.unavailableOnly)
        return;
    d->unavailable = false;
    retry();
}

QList<PostMediaGrid::Part> PostMediaGrid::parts() const
{
    QList<Part> parts;
    // The order here is the order of the arrow keys and the meaning of pressedPart and
    // focusedPart. A failed cell is listed even when the grid is not interactive, so an index
    // holds only for the current state.
    const bool canOpen = d->input.interactive;
    for (int i = 0; i < d->display.cells.size() && i < d->geometry.cells.size(); ++i) {
        if (canOpen || cellFailed(i))
            parts.append({Part::Kind::Cell, i, d->geometry.cells.at(i)});
    }
    if (d->display.statusTappable && !d->geometry.statusLine.isEmpty())
        parts.append({Part::Kind::Status, 0, d->geometry.statusLine});
    if (d->display.unavailableOnly)
        parts.append({Part::Kind::Unavailable, 0, unavailableButtonRect()});
    return parts;
}

int PostMediaGrid::partAt(QPoint point) const
{
    const QList<Part> all = parts();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).rect.contains(point))
            return i;
    }
    return -1;
}

void PostMediaGrid::activatePart(int index)
{
    const QList<Part> all = parts();
    if (index < 0 || index >= all.size())
        return;
    const Part &part = all.at(index);
    switch (part.kind) {
    case Part::Kind::Cell:
        activateCell(part.index);
        break;
    case Part::Kind::Status:
        activateStatus();
        break;
    case Part::Kind::Unavailable:
        activateUnavailableButton();
        break;
    }
}

// Works through self because the grid can be destroyed during either await; what is needed
// afterwards is copied beforehand, and self is checked after each. opening is true from the start
// until the album has closed, so a second tap in between starts nothing.
QCoro::Task<> PostMediaGrid::openAlbum(QPointer<PostMediaGrid> self, int cell)
{
    if (!self || self->d->opening || !self->d->loader)
        co_return;
    self->d->opening = true;
    ProviderContainer *container = &self->container();
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const std::shared_ptr<PostMediaLoader> loader = self->d->loader;
    const qint64 postId = self->d->input.postId;
    const bool compatibility = loader->compatibilityMode();
    // The addresses of all cells go along, since postAlbumIndexOf needs their order to tell
    // whether the set still matches what was tapped.
    QStringList shown;
    for (const PostMediaGridCell &c : self->d->display.cells)
        shown.append(c.gridUrl);
    const std::shared_ptr<PostMediaRepository> repository =
        container->read(postMediaRepositoryProvider);

    PostImageAlbumContent content;
    std::exception_ptr error;
    try {
        PostMediaSet set = co_await readPostAlbumMedia(repository, postId, compatibility);
        const int index = postAlbumIndexOf(set, shown, cell);
        if (index < 0)
            throw PostImageAlbumException(PostImageAlbumException::Reason::Changed);
        // Field by field: GCC 12 mishandles a braced temporary here.
        content.postId = postId;
        content.set = set;
        content.startIndex = index;
        content.compatibilityMode = compatibility;
    } catch (...) {
        // Kept for later, so that the checks below can first rule out a card that has moved on,
        // which should get no message.
        error = std::current_exception();
    }
    // Gone, or a pooled card showing another post by now: nothing more to do.
    if (!self || self->d->input.postId != postId || self->d->loader != loader) {
        if (self)
            self->d->opening = false;
        co_return;
    }
    // After an account change, neither the message nor the images belong to whoever is signed in
    // now, so both paths below end quietly.
    const bool sameIdentity = container->read(sessionIdentityProvider) == identity;
    if (error) {
        if (sameIdentity) {
            bool unavailable = false;
            try {
                std::rethrow_exception(error);
            } catch (const PostImageAlbumException &e) {
                unavailable = e.reason() == PostImageAlbumException::Reason::NotPermitted;
            } catch (const ApiException &e) {
                // These two, like NotPermitted, turn the whole grid to its unavailable form. Other
                // failures leave the images standing and show just the message.
                unavailable = e.statusCode() == 403 || e.statusCode() == 404;
            } catch (...) {
                // Not known to be unavailable: only the toast below shows.
            }
            if (unavailable)
                self->markUnavailable();
            OrvatToast::show(self, QStringLiteral("图片暂不可用，请重试"), OrvatToastType::Error);
        }
        self->d->opening = false;
        co_return;
    }
    if (!sameIdentity) {
        self->d->opening = false;
        co_return;
    }
    // Ends when the album closes, which may be long after; the post and the account are therefore
    // compared once more before the grid reads its media again.
    co_await PostImageAlbum::show(self, *container, content);
    if (!self)
        co_return;
    self->d->opening = false;
    if (self->d->input.postId == postId && container->read(sessionIdentityProvider) == identity)
        self->retry();
}

// ---- input ---------------------------------------------------------------------

bool PostMediaGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < d->geometry.cells.size(); ++i) {
            if (cellFailed(i) && d->geometry.cells.at(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("加载失败 · 点击重试"), this);
                return true;
            }
        }
        QToolTip::hideText();
        // Ignored although handled, so that a widget around the grid can answer with a tip of its
        // own.
        event->ignore();
        return true;
    }
    return ConsumerWidget::event(event);
}

void PostMediaGrid::mousePressEvent(QMouseEvent *event)
{
    d->pressedPart = event->button() == Qt::LeftButton ? partAt(event->position().toPoint()) : -1;
    if (d->pressedPart < 0) {
        // Not ours: the card around takes the tap.
        event->ignore();
        return;
    }
    event->accept();
}

void PostMediaGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared at once, so one press leads to at most one activation. Letting go over
    // another part, or over none, does nothing.
    const int pressed = std::exchange(d->pressedPart, -1);
    if (pressed < 0 || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (partAt(event->position().toPoint()) == pressed)
        activatePart(pressed);
}

void PostMediaGrid::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(partAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The cursor is all the grid needs from a move, so the widgets around still get to see it.
    event->ignore();
}

void PostMediaGrid::keyPressEvent(QKeyEvent *event)
{
    const int count = int(parts().size());
    if (count == 0) {
        ConsumerWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Movement stops at either end and does not wrap.
        d->focusedPart = std::max(0, d->focusedPart - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        d->focusedPart = std::min(count - 1, d->focusedPart + 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Clamped because focusedPart is -1 before the first focus and can lie past the end once
        // parts have gone; count is at least 1 here.
        activatePart(std::clamp(d->focusedPart, 0, count - 1));
        break;
    default:
        ConsumerWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    update();
}

void PostMediaGrid::focusInEvent(QFocusEvent *event)
{
    ConsumerWidget::focusInEvent(event);
    // The position is kept while focus is elsewhere, so coming back lands on the same index.
    if (d->focusedPart < 0)
        d->focusedPart = 0;
    update();
}

void PostMediaGrid::focusOutEvent(QFocusEvent *event)
{
    ConsumerWidget::focusOutEvent(event);
    update();
}

// ---- painting ------------------------------------------------------------------

void PostMediaGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool single = d->display.cells.size() == 1;
    for (int i = 0; i < d->geometry.cells.size(); ++i) {
        const QRectF rect = d->geometry.cells.at(i);
        QPainterPath clip;
        clip.addRoundedRect(rect, cellRadius, cellRadius);
        // Saved so that the rounded clip ends with this cell.
        painter.save();
        painter.setClipPath(clip);
        painter.fillRect(rect, OrvatColors::outline);
        // A laid-out cell with no entry is a placeholder and gets the picture glyph, as does one
        // still loading.
        const CellImage *cell = i < int(d->cells.size()) ? &d->cells[size_t(i)] : nullptr;
        if (cell && !cell->image.isNull()) {
            if (single)
                painter.drawImage(containTarget(cell->image, rect), cell->image);
            else
                painter.drawImage(rect, cell->image, coverSource(cell->image, rect));
        } else if (cell && cell->failed) {
            const QRectF glyph(rect.center().x() - 10, rect.center().y() - 20, 20, 20);
            paintImageGlyph(painter, ImageGlyph::Refresh, glyph, OrvatColors::secondaryText);
            painter.setPen(OrvatColors::secondaryText);
            painter.setFont(OrvatTextStyles::bodySmall.font());
            painter.drawText(QRectF(rect.left(), rect.center().y() + 2, rect.width(), 20),
                             Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("重试"));
        } else {
            paintPictureGlyph(painter, rect);
        }
        painter.restore();
    }
    if (!d->geometry.statusLine.isEmpty()) {
        painter.setFont(OrvatTextStyles::bodySmall.font());
        painter.setPen(d->display.statusTappable ? OrvatColors::brand
                                                 : OrvatColors::secondaryText);
        painter.drawText(d->geometry.statusLine, Qt::AlignLeft | Qt::AlignVCenter,
                         d->display.statusText);
    }
    if (d->display.unavailableOnly) {
        // Half a pixel inwards, so the outline of width 1 falls on whole pixels inside the
        // rectangle.
        const QRectF button = QRectF(unavailableButtonRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(OrvatColors::outline, 1));
        painter.setBrush(OrvatColors::pageBackground);
        painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
        painter.setFont(OrvatTextStyles::bodySmall.font());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(button, Qt::AlignCenter, QStringLiteral("图片暂不可用，点击重试"));
    }
    const QList<Part> all = parts();
    // The list can have become shorter since focusedPart was set; the ring is then left out.
    if (hasFocus() && d->focusedPart >= 0 && d->focusedPart < all.size()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        // One pixel inwards keeps the pen of width 2 inside the part, and the radius shrinks by
        // the same pixel to stay parallel to the cell's corner.
        const QRectF ring = QRectF(all.at(d->focusedPart).rect).adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(ring, cellRadius - 1, cellRadius - 1);
    }
}

} // namespace orvat
