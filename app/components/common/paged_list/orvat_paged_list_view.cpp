/*
 * Shows a cursor-paged list as a flat column of rows: items, header, footer, insets and status
 * rows such as spinners and retry buttons. Each change of the shared state rebuilds the model's
 * rows, after which the base view lays them out with heights from the delegate. Item rows are
 * painted by the screen or covered by pooled widgets, which are placed again after layouts and
 * scrolls. The list either scrolls itself or sits at full height in an outer scroll area, and
 * nearing the end in either mode asks the state for the next page. Keys, clicks and retries meet
 * in activateRow().
 */
#include "orvat_paged_list_view.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/live_scroll_area.h"
#include "list_accessibility.h"
#include "orvat_paged_list_model.h"
#include "orvat_paged_list_state.h"
#include "orvat_progress_spinner.h"
#include "orvat_refresh_indicator.h"
#include "paged_row_widget_pool.h"
#include "pull_gesture.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

namespace orvat {

namespace {

constexpr int spinnerSide = 28;
constexpr qreal spinnerStroke = 3;
constexpr int spinnerSpace = 16;
constexpr int buttonHeight = 40;
constexpr int buttonPadding = 16;
// Leaves (52 - 40) / 2 = 6 pixels above and below the button; the banner row, at 48, leaves 4.
constexpr int buttonRowHeight = 52;
constexpr int bannerRowHeight = 48;
constexpr int firstFailedSpace = 32;
constexpr int emptySpace = 48;
constexpr int endSpace = 16;
constexpr int textSideMargin = 16;
constexpr auto spinnerFrame = std::chrono::milliseconds(16);

QFont buttonFont()
{
    return orvatFont(14, 500);
}
QFont emptyFont()
{
    return OrvatTextStyles::bodyMedium.font();
}
QFont endFont()
{
    return OrvatTextStyles::bodySmall.font();
}

// Items are actionable too, but over their whole row, so they are left out here: a button row
// reacts to the pointer inside its button rectangle alone.
bool isButtonRow(PagedRowKind kind)
{
    return kind != PagedRowKind::Item && isPagedRowActionable(kind);
}

int wrappedTextHeight(const QFont &font, const QString &text, int width)
{
    const QFontMetrics metrics(font);
    // The height of 10000 is just ample room for wrapping. Callers subtract the side margins
    // first, so a view 20 wide passes 20 - 32 = -12, which is raised to 1.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width), 10000),
                                              Qt::AlignHCenter | Qt::TextWordWrap, text);
    // An empty text still takes one line, so its row does not collapse onto its padding.
    return std::max(bounds.height(), metrics.height());
}

// The text button of a status row, centred in the row.
QRect buttonRectIn(const QRect &row, const QString &text)
{
    // A text 80 wide gives a button of 80 + 2 * 16 = 112, cut to the row's width in a narrower
    // row. Painting and hit testing both go through this function, so the clickable area matches
    // what is drawn.
    const int width = QFontMetrics(buttonFont()).horizontalAdvance(text) + 2 * buttonPadding;
    QRect button(0, 0, std::min(width, row.width()), buttonHeight);
    button.moveCenter(row.center());
    return button;
}

} // namespace

// Paints every row: the status rows in the kit's look, the item rows through
// the screen's painter (widget rows are covered by their widgets).
class OrvatPagedListView::Delegate : public QAbstractItemDelegate
{
public:
    explicit Delegate(OrvatPagedListView *view)
        : QAbstractItemDelegate(view)
        , m_view(view)
    {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Heights follow the viewport's current width, so a layout made for another width is out
        // of date; resizeEvent() forces a new one for that reason.
        const int width = m_view->viewport()->width();
        const PagedRow &row = m_view->m_model->row(index.row());
        int height = 0;
        switch (row.kind) {
        case PagedRowKind::Item:
            height = m_view->itemRowHeight(row, width);
            break;
        case PagedRowKind::Header:
            height = m_view->rowWidgetHeight(m_view->m_header, width);
            break;
        case PagedRowKind::Footer:
            height = m_view->rowWidgetHeight(m_view->m_footer, width);
            break;
        default:
            height = m_view->statusRowHeight(row.kind, width);
        }
        // The width of 1 keeps rows from asking for horizontal room. Painting, placing and hit
        // testing take the viewport's width themselves.
        return QSize(1, std::max(0, height));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const PagedRow &row = m_view->m_model->row(index.row());
        // Takes just the vertical extent from the option and spans the full viewport, as
        // rowRectInViewport() does, so painted rows and row widgets line up.
        const QRect rect(0, option.rect.top(), m_view->viewport()->width(), option.rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (row.kind) {
        case PagedRowKind::Item:
            paintItem(*painter, rect, row, index.row());
            break;
        case PagedRowKind::FirstLoading:
        case PagedRowKind::LoadingMore:
            paintSpinner(*painter, rect);
            break;
        case PagedRowKind::Empty:
            painter->setFont(emptyFont());
            painter->setPen(OrvatColors::secondaryText);
            painter->drawText(
                rect.adjusted(textSideMargin, emptySpace, -textSideMargin, -emptySpace),
                Qt::AlignCenter | Qt::TextWordWrap, m_view->m_model->emptyText());
            break;
        case PagedRowKind::EndOfList:
            painter->setFont(endFont());
            painter->setPen(OrvatColors::secondaryText);
            painter->drawText(rect.adjusted(textSideMargin, 0, -textSideMargin, 0),
                              Qt::AlignCenter | Qt::TextWordWrap, pagedRowText(row.kind));
            break;
        default:
            if (isButtonRow(row.kind))
                paintButton(*painter, rect, row.kind, index.row());
        }
        painter->restore();
    }

private:
    void paintItem(QPainter &painter, const QRect &rect, const PagedRow &row, int modelRow) const
    {
        const PagedRowLook &look = m_view->m_look;
        // Row widgets cover these rows, so anything painted here would be hidden work.
        if (look.usesWidgets() || !look.paint)
            return;
        const int firstItem = m_view->rowOf(PagedRowKind::Item);
        const int itemCount = int(m_view->m_state->snapshot().items.size());
        PagedRowState state;
        // The screen's painter counts items, not model rows: with an inset and a header in rows 0
        // and 1 the first item is row 2, so model row 5 becomes index 3, and it is the last one
        // when there are 4 items.
        state.index = modelRow - firstItem;
        state.last = state.index == itemCount - 1;
        state.hovered = m_view->m_hoveredRow == modelRow;
        state.pressed = m_view->m_pressedRow == modelRow;
        painter.save();
        // Keeps the screen's painter inside its row. Neighbouring rows may not be repainted in the
        // same pass, so a stray stroke would stay on them.
        painter.setClipRect(rect);
        look.paint(painter, rect, row.entry.item, state);
        painter.restore();
    }

    void paintSpinner(QPainter &painter, const QRect &rect) const
    {
        QRectF box(0, 0, spinnerSide, spinnerSide);
        box.moveCenter(QRectF(rect).center());
        // The phase comes from elapsed time and not from counted frames, so a late frame moves the
        // spinner on instead of slowing it.
        const auto elapsed = m_view->m_clock.get().monotonic() - m_view->m_spinStart;
        paintOrvatSpinner(painter, box, elapsed, OrvatColors::brand, spinnerStroke);
    }

    void paintButton(QPainter &painter, const QRect &rect, PagedRowKind kind, int modelRow) const
    {
        const QString text = pagedRowText(kind);
        const QRect button = buttonRectIn(rect, text);
        const qreal radius = button.height() / 2.0;
        const bool pressed = m_view->m_pressedRow == modelRow;
        const bool hovered = m_view->m_hoveredRow == modelRow;
        if (pressed || hovered) {
            painter.setPen(Qt::NoPen);
            // A pressed row is usually hovered as well; the pressed tint wins.
            painter.setBrush(OrvatColors::withOpacity(OrvatColors::brand, pressed ? 0.14 : 0.08));
            painter.drawRoundedRect(button, radius, radius);
        }
        // Button rows draw their own focus ring around the button, while item rows get theirs from
        // the focus frame in placeRowWidgets(). The ring needs keyboard use, so a click on the
        // button does not bring it up.
        const bool focused = m_view->m_keyboardFocus && m_view->hasFocus() &&
                             m_view->currentIndex().row() == modelRow;
        if (focused) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            // Pulled in by 1, half the pen's width, so the 2 pixel stroke stays within the button;
            // the radius shrinks by the same amount to keep the corners parallel.
            painter.drawRoundedRect(QRectF(button).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        }
        painter.setFont(buttonFont());
        painter.setPen(OrvatColors::brand);
        painter.drawText(button, Qt::AlignCenter, text);
    }

    // Not owned: the view is this delegate's parent and deletes it.
    OrvatPagedListView *m_view;
};

namespace {

// The keyboard focus ring of the current item row, drawn above row widgets.
class FocusFrame : public QWidget
{
public:
    explicit FocusFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("orvat-paged-list-focus"));
        // The frame lies over the row, so without this it would take the clicks and hovers meant
        // for the row below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // Stays hidden until placeRowWidgets() finds a current item row that should carry the
        // ring.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
};

} // namespace

OrvatPagedListView::OrvatPagedListView(std::shared_ptr<OrvatPagedListState> state,
                                       PagedRowLook look, QWidget *parent)
    : QListView(parent)
    , m_state(std::move(state))
    , m_look(std::move(look))
    , m_model(new OrvatPagedListModel(this))
    , m_delegate(new Delegate(this))
    , m_indicator(new OrvatRefreshIndicator(m_clock, this))
    , m_pull(std::make_unique<PullGesture>(m_clock, m_indicator,
                                           [this] {
                                               // Runs when a pull asks for a refresh. The indicator
                                               // is brought in line with the state straight
                                               // afterwards, which also covers a call that joins a
                                               // refresh already running.
                                               refresh();
                                               updateIndicator();
                                           }))
    , m_focusFrame(new FocusFrame(viewport()))
{
    installPagedListAccessible();
    setObjectName(QStringLiteral("orvat-paged-list"));
    setFrameShape(QFrame::NoFrame);
    // The scroll bar must count pixels: maybeLoadMore() compares its remaining range with a
    // distance that checkOuterPosition() adds to a height in pixels.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setResizeMode(Adjust);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    // Tab moves the focus out of the list instead of stepping through its rows.
    setTabKeyNavigation(false);
    setDragEnabled(false);
    // With auto scroll on, the base view would bring a clicked row into view and move it under the
    // pointer. keyPressEvent() does the scrolling for keys instead.
    setAutoScroll(false);
    // Hovering needs move events while no button is held.
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(48);

    if (m_look.text)
        m_model->setItemText(m_look.text);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The pool exists just for looks made of widgets. Elsewhere a null m_pool means that items are
    // painted and measured through m_look.
    if (m_look.usesWidgets())
        m_pool = std::make_unique<PagedRowWidgetPool>(m_look.createWidget, m_look.bindWidget,
                                                      viewport());

    connect(m_state.get(), &OrvatPagedListState::changed, this, &OrvatPagedListView::stateChanged);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &OrvatPagedListView::maybeLoadMore);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 also works while the focus is inside the header, the footer or a row widget.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });

    // The state may have loaded pages before this view was made, and changed() is not repeated for
    // a late listener, so the present rows are taken over here.
    stateChanged();
}

OrvatPagedListView::~OrvatPagedListView()
{
    // The repeating callback captures this view, so it must not fire once destruction has begun.
    m_spinnerFrames.cancel();
}

SharedTask<> OrvatPagedListView::refresh()
{
    return m_state->refresh();
}

void OrvatPagedListView::setEmptyText(const QString &text)
{
    m_model->setEmptyText(text);
    // The height of the empty row depends on how this text wraps, so the rows are laid out again.
    scheduleDelayedItemsLayout();
}

QString OrvatPagedListView::emptyText() const
{
    return m_model->emptyText();
}

void OrvatPagedListView::setFailures(PagedListFailures failures)
{
    m_options.failures = failures;
    updateRows();
}

void OrvatPagedListView::setEndOfListShown(bool shown)
{
    m_options.endOfList = shown;
    updateRows();
}

// Switches between a list that scrolls itself and one that is as tall as its rows inside another
// scroll area. The new placement is stored first, because findOuterScrollArea() and
// updateIndicator() read it.
void OrvatPagedListView::setPlacement(PagedListPlacement placement)
{
    if (placement == m_placement)
        return;
    m_placement = placement;
    if (placement == PagedListPlacement::Embedded) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // An embedded list shows no refresh indicator, so a pull or refresh display left from the
        // scrolling placement is cleared.
        m_indicator->setRefreshing(false);
        m_indicator->setPull(0);
        findOuterScrollArea();
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Undoes the fixed height that fitEmbeddedHeight() set; otherwise the list would stay as
        // tall as all its rows and have nothing to scroll.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        followOuterScrollArea(nullptr);
    }
    updateIndicator();
    scheduleDelayedItemsLayout();
}

// A given area switches off the search through the parents until null is passed, which drops the
// area and searches again. The area's viewport must be an ancestor of this list, since positions
// are mapped between the two through the parent chain.
void OrvatPagedListView::setOuterScrollArea(QAbstractScrollArea *area)
{
    m_outerGiven = area != nullptr;
    followOuterScrollArea(area);
    if (!area)
        findOuterScrollArea();
}

// The sides become viewport margins, while top and bottom become rows of their own, so that space
// scrolls away with the content. Insets of left 12, top 8, right 12, bottom 0 give margins of 12
// on both sides, one top row 8 high and no bottom row.
void OrvatPagedListView::setInsets(const QMargins &insets)
{
    m_insets = insets;
    setViewportMargins(insets.left(), 0, insets.right(), 0);
    m_options.topInset = insets.top() > 0;
    m_options.bottomInset = insets.bottom() > 0;
    updateRows();
    scheduleDelayedItemsLayout();
}

// Shared by header and footer. The list owns the widget it is given and deletes it on replacement;
// the holder is made on first use and then kept, merely hidden while there is no widget. Passing
// the current widget again changes nothing, which also keeps it from being deleted.
void OrvatPagedListView::adoptRowWidget(QPointer<QWidget> &slot, PagedRowHolder *&holder,
                                        QWidget *widget)
{
    if (slot == widget)
        return;
    if (slot) {
        slot->removeEventFilter(this);
        slot->hide();
        // Deleted later and not at once, so a header or footer can be replaced from within one of
        // its own signal handlers.
        slot->deleteLater();
    }
    slot = widget;
    if (!widget) {
        if (holder)
            holder->hide();
        return;
    }
    if (!holder) {
        holder = new PagedRowHolder(viewport());
        holder->installEventFilter(this);
    }
    holder->setContent(widget);
    widget->installEventFilter(this);
    holder->show();
}

void OrvatPagedListView::setHeaderWidget(QWidget *header)
{
    // The widget is taken over before the rows are rebuilt, because measuring the new header row
    // reads m_header.
    adoptRowWidget(m_header, m_headerHolder, header);
    m_options.header = header != nullptr;
    updateRows();
}

void OrvatPagedListView::setFooterWidget(QWidget *footer)
{
    adoptRowWidget(m_footer, m_footerHolder, footer);
    m_options.footer = footer != nullptr;
    updateRows();
}

void OrvatPagedListView::setClock(Clock *clock)
{
    m_clock.set(clock);
    // The running frames were scheduled on the previous clock and m_spinStart is a time of that
    // clock, so both are dropped and started again on the new one.
    m_spinnerFrames.cancel();
    m_spinnerFrames = {};
    updateSpinnerFrames();
}

int OrvatPagedListView::rowOf(PagedRowKind kind) const
{
    return m_model->rowOf(kind);
}

QList<QWidget *> OrvatPagedListView::rowWidgets() const
{
    return m_pool ? m_pool->inUse() : QList<QWidget *>();
}

// Null for rows that are not items, for painted lists and for a row index out of range.
QWidget *OrvatPagedListView::rowWidget(int row) const
{
    if (!m_pool || row < 0 || row >= m_model->rowCount())
        return nullptr;
    const PagedRow &r = m_model->row(row);
    return r.kind == PagedRowKind::Item ? m_pool->widgetFor(r.entry.key) : nullptr;
}

// The one place that turns a row into an action, for keys and mouse alike. Both failures of the
// first page go through refresh(), a failed later page loads just that page again, and rows
// without an action are ignored.
void OrvatPagedListView::activateRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    switch (m_model->row(row).kind) {
    case PagedRowKind::Item:
        emit itemActivated(row);
        break;
    case PagedRowKind::RefreshFailed:
    case PagedRowKind::FirstLoadFailed:
        refresh();
        break;
    case PagedRowKind::LoadMoreFailed:
        m_state->retryLastPage();
        break;
    case PagedRowKind::LoadMore:
        m_state->loadMore();
        break;
    default:
        break;
    }
}

// Tells whether something is connected to itemActivated(), that is, whether activating an item has
// a listener at all.
bool OrvatPagedListView::itemsActivate() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&OrvatPagedListView::itemActivated));
}

void OrvatPagedListView::scrollPages(int pages)
{
    QAbstractScrollArea *outer = outerArea();
    // An embedded list is as tall as its rows, so its own bar has no range to move; the outer
    // area's bar is paged instead.
    QScrollBar *bar = m_placement == PagedListPlacement::Embedded && outer
                          ? outer->verticalScrollBar()
                          : verticalScrollBar();
    // The sign gives the direction and the size the number of steps: -2 pages up twice, 0 does
    // nothing.
    for (int i = 0; i < std::abs(pages); ++i)
        bar->triggerAction(pages > 0 ? QAbstractSlider::SliderPageStepAdd
                                     : QAbstractSlider::SliderPageStepSub);
}

QRect OrvatPagedListView::rowRectInViewport(int row) const
{
    const QRect r = visualRect(m_model->index(row));
    return QRect(0, r.top(), viewport()->width(), r.height());
}

// Returns the model rows that overlap the area, in order, in viewport coordinates. With rows 60
// high from y = 0 and an area from 100 to 299, indexAt() finds row 1, rows 1 to 4 overlap, and row
// 5, starting at 300, ends the walk.
std::vector<int> OrvatPagedListView::rowsMeeting(const QRect &area) const
{
    std::vector<int> rows;
    if (area.isEmpty())
        return rows;
    const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, area.top()));
    // When no row lies at the area's top edge the walk starts at row 0, which still finds rows
    // that begin further down.
    for (int row = top.isValid() ? top.row() : 0; row < m_model->rowCount(); ++row) {
        const QRect r = rowRectInViewport(row);
        if (r.top() > area.bottom())
            break;
        // Rows of height 0 have an empty rectangle, intersect nothing and are left out.
        if (r.intersects(area))
            rows.push_back(row);
    }
    return rows;
}

std::vector<int> OrvatPagedListView::rowsInView() const
{
    std::vector<int> rows;
    if (!isVisible())
        return rows;
    // Insets are mere space and are skipped, as are widget items for which the pool has no holder
    // yet, so an item row listed for a widget list has a holder behind it.
    for (const int row : rowsMeeting(visibleContentRect())) {
        const PagedRow &pagedRow = m_model->row(row);
        if (pagedRow.kind == PagedRowKind::TopInset || pagedRow.kind == PagedRowKind::BottomInset)
            continue;
        if (pagedRow.kind == PagedRowKind::Item && m_pool && !m_pool->holderFor(pagedRow.entry.key))
            continue;
        rows.push_back(row);
    }
    return rows;
}

QWidget *OrvatPagedListView::rowHolder(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    const PagedRow &r = m_model->row(row);
    switch (r.kind) {
    case PagedRowKind::Header:
        return m_header ? m_headerHolder : nullptr;
    case PagedRowKind::Footer:
        return m_footer ? m_footerHolder : nullptr;
    case PagedRowKind::Item:
        return m_pool ? m_pool->holderFor(r.entry.key) : nullptr;
    default:
        return nullptr;
    }
}

QSize OrvatPagedListView::sizeHint() const
{
    QSize hint = QListView::sizeHint();
    // The full height of the rows, so that the outer layout gives an embedded list room without
    // inner scrolling.
    if (m_placement == PagedListPlacement::Embedded)
        hint.setHeight(contentsSize().height());
    return hint;
}

// ---- rows ----

void OrvatPagedListView::stateChanged()
{
    // The rows come first, because updateIndicator() asks the model whether the first-page spinner
    // is among them.
    updateRows();
    updateIndicator();
    const auto &items = m_state->snapshot().items;
    // Refreshing and failures change the state too; listeners hear of it here just when the items
    // differ. The new list is stored before the signal, so a listener that triggers another change
    // does not get the same items announced twice.
    if (items != m_shownItems) {
        m_shownItems = items;
        emit itemsChanged();
    }
}

void OrvatPagedListView::updateRows()
{
    const PagedListSnapshot &snapshot = m_state->snapshot();
    m_model->setRows(pagedRowSections(snapshot, m_options), snapshot.keepAlive);
    if (m_pool)
        m_pool->retain(snapshot.items);
    // The list may have become shorter during a press; an index past the end would make the
    // release address a row that is gone.
    if (m_pressedRow >= m_model->rowCount())
        m_pressedRow = -1;
    // Rows may have moved under a pointer that stayed still, so the old hover index means nothing
    // now. The next mouse move sets it again.
    setHoveredRow(-1);
    updateSpinnerFrames();
}

void OrvatPagedListView::updateIndicator()
{
    const bool scrolling = m_placement == PagedListPlacement::Scrolling;
    // While nothing is shown the first-page spinner already says it all.
    const bool show = scrolling && m_state->isRefreshing() && rowOf(PagedRowKind::FirstLoading) < 0;
    // The pull gesture drives the same indicator, so it is ended before the refreshing display
    // takes over.
    if (show)
        m_pull->end();
    m_indicator->setRefreshing(show);
    m_indicator->placeOver(viewport()->geometry());
}

// Keeps the frame timer running exactly while a spinner row exists, so an idle list causes no
// repaints.
void OrvatPagedListView::updateSpinnerFrames()
{
    const bool spinning =
        rowOf(PagedRowKind::FirstLoading) >= 0 || rowOf(PagedRowKind::LoadingMore) >= 0;
    if (!spinning) {
        m_spinnerFrames.cancel();
        return;
    }
    // Rows are rebuilt often during loading; keeping the running timer and its start time saves
    // the spinner from jumping back to its first phase.
    if (m_spinnerFrames.isActive())
        return;
    Clock &clock = m_clock.get();
    m_spinStart = clock.monotonic();
    m_spinnerFrames = clock.repeating(spinnerFrame, [this] {
        // The rows are looked up on each frame, as they shift when items are added, and just the
        // spinner rows are repainted.
        for (const PagedRowKind kind : {PagedRowKind::FirstLoading, PagedRowKind::LoadingMore})
            if (const int row = rowOf(kind); row >= 0)
                viewport()->update(visualRect(m_model->index(row)));
    });
}

int OrvatPagedListView::rowWidgetHeight(const QWidget *widget, int width) const
{
    if (!widget)
        return 0;
    // A widget without a height for this width falls back to its size hint. Its own limits then
    // apply: a hint of 30 with a minimum height of 44 gives 44.
    int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (h < 0)
        h = widget->sizeHint().height();
    return std::clamp(h, widget->minimumHeight(), widget->maximumHeight());
}

int OrvatPagedListView::itemRowHeight(const PagedRow &row, int width) const
{
    if (m_pool)
        return m_pool->height(row.entry.item, width);
    // A painted look without a height function gives rows of height 0.
    return m_look.height ? m_look.height(row.entry.item, width) : 0;
}

// Heights of the rows the kit draws itself, with 0 for a kind not listed. A spinner row is 16 + 28
// + 16 = 60 and a failed first load 32 + 40 + 32 = 104. Text rows wrap at the width less 32, the
// same width the delegate paints them in.
int OrvatPagedListView::statusRowHeight(PagedRowKind kind, int width) const
{
    switch (kind) {
    case PagedRowKind::TopInset:
        return m_insets.top();
    case PagedRowKind::BottomInset:
        return m_insets.bottom();
    case PagedRowKind::RefreshFailed:
        return bannerRowHeight;
    case PagedRowKind::FirstLoading:
    case PagedRowKind::LoadingMore:
        return spinnerSpace + spinnerSide + spinnerSpace;
    case PagedRowKind::FirstLoadFailed:
        return firstFailedSpace + buttonHeight + firstFailedSpace;
    case PagedRowKind::LoadMoreFailed:
    case PagedRowKind::LoadMore:
        return buttonRowHeight;
    case PagedRowKind::Empty:
        return emptySpace +
               wrappedTextHeight(emptyFont(), m_model->emptyText(), width - 2 * textSideMargin) +
               emptySpace;
    case PagedRowKind::EndOfList:
        return endSpace +
               wrappedTextHeight(endFont(), pagedRowText(kind), width - 2 * textSideMargin) +
               endSpace;
    default:
        return 0;
    }
}

// ---- placing widgets ----

QRect OrvatPagedListView::visibleContentRect() const
{
    // The part of the list that can be seen. An embedded viewport is as tall as all rows, so it is
    // cut to the outer viewport: with 5000 pixels of rows scrolled 1200 past the top of an outer
    // viewport 800 high, y from 1200 to 1999 remains. Without this cut every item would get a
    // widget.
    QRect visible = viewport()->rect();
    if (QAbstractScrollArea *outer = outerArea();
        m_placement == PagedListPlacement::Embedded && outer) {
        QWidget *outerViewport = outer->viewport();
        visible &= QRect(viewport()->mapFrom(outerViewport, QPoint(0, 0)), outerViewport->size());
    }
    return visible;
}

void OrvatPagedListView::placeRowWidgets()
{
    // Placing or binding widgets can set off a layout that calls back into this method through
    // updateGeometries(); the inner call is dropped and the running pass finishes.
    if (m_placing)
        return;
    m_placing = true;
    for (const auto &[kind, holder] : {std::pair{PagedRowKind::Header, m_headerHolder},
                                       std::pair{PagedRowKind::Footer, m_footerHolder}}) {
        const int row = rowOf(kind);
        if (!holder || row < 0)
            continue;
        holder->setGeometry(rowRectInViewport(row));
    }

    // The pool gets just the items that overlap the visible part, which keeps the number of live
    // widgets near a screenful however long the list is.
    QList<QWidget *> rebound;
    if (m_pool) {
        std::vector<PagedRowWidgetPool::Placement> placements;
        for (const int row : rowsMeeting(visibleContentRect())) {
            const PagedRow &pagedRow = m_model->row(row);
            if (pagedRow.kind == PagedRowKind::Item)
                placements.push_back(
                    {pagedRow.entry.key, pagedRow.entry.item, rowRectInViewport(row)});
        }
        rebound = m_pool->place(placements, this);
    }

    const QModelIndex current = currentIndex();
    // Button rows are excluded because the delegate draws their ring around the button.
    const bool ring = m_keyboardFocus && hasFocus() && current.isValid() &&
                      m_model->row(current.row()).kind == PagedRowKind::Item;
    if (ring) {
        m_focusFrame->setGeometry(rowRectInViewport(current.row()));
        m_focusFrame->show();
        // Raised on each pass, since row widgets placed above may be newer siblings that would
        // otherwise cover the ring.
        m_focusFrame->raise();
    } else {
        m_focusFrame->hide();
    }
    // Cleared before the notice goes out, so that a scroll or layout it leads to can place the
    // widgets again.
    m_placing = false;
    notifyPagedListRowsMoved(this, rebound);
}

void OrvatPagedListView::fitEmbeddedHeight()
{
    const int h = contentsSize().height();
    // Setting the height causes another resize and layout, which leads back here; doing it just on
    // a difference lets that cycle come to rest.
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
}

void OrvatPagedListView::scrollContentsBy(int dx, int dy)
{
    // The base view moves the content first, because the rectangles used for placing depend on the
    // new scroll offset.
    QListView::scrollContentsBy(dx, dy);
    placeRowWidgets();
}

void OrvatPagedListView::updateGeometries()
{
    QListView::updateGeometries();
    m_indicator->placeOver(viewport()->geometry());
    // The height is fitted before widgets are placed, so they are placed against the size the list
    // ends up with.
    if (m_placement == PagedListPlacement::Embedded)
        fitEmbeddedHeight();
    placeRowWidgets();
}

// Lays the rows out for the new width at once. That layout can show or hide the scroll bar, which
// resizes the viewport and enters this method again; m_relayingOut marks the inner call.
void OrvatPagedListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The list itself has a new size, so the decision to keep the bar no longer holds and the bar
    // goes back to appearing as needed. A bar coming or going changes the viewport but not size().
    if (m_scrollBarKeptAt && *m_scrollBarKeptAt != size()) {
        m_scrollBarKeptAt.reset();
        if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    if (m_relayingOut) {
        // The scroll bar came or went while the rows were laid out for the
        // last width. Rows that grow with the width (pictures) can need it
        // at one width and not at the other, without end: keep it shown
        // until the list itself changes size.
        if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
            // For example, a picture 600 high at width 400 needs the bar in a view 590 high; with
            // the bar the width falls to 385, the picture to about 578, and the bar would go
            // again.
            m_scrollBarKeptAt = size();
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        scheduleDelayedItemsLayout();
        return;
    }
    // Row heights follow the width; the base view only relayouts later.
    m_relayingOut = true;
    scheduleDelayedItemsLayout();
    executeDelayedItemsLayout();
    m_relayingOut = false;
    m_indicator->placeOver(viewport()->geometry());
}

bool OrvatPagedListView::eventFilter(QObject *watched, QEvent *event)
{
    const bool rowWidget = watched == m_header || watched == m_footer ||
                           (watched && (watched == m_headerHolder || watched == m_footerHolder));
    // Layout requests also arrive when nothing has changed in height; a new layout for each of
    // them would resize the holders and could bring on further requests.
    if (rowWidget && event->type() == QEvent::LayoutRequest && rowWidgetHeightsChanged())
        scheduleDelayedItemsLayout();
    return QListView::eventFilter(watched, event);
}

// ---- paging ----

void OrvatPagedListView::setLoadMoreDistance(int distance)
{
    m_loadMoreDistance = std::max(0, distance);
}

void OrvatPagedListView::maybeLoadMore()
{
    if (m_placement != PagedListPlacement::Scrolling)
        return;
    const QScrollBar *bar = verticalScrollBar();
    // With a maximum of 3000, a value of 2600 and a distance of 500, 400 pixels remain and the
    // next page is asked for. Calling this at every scroll step is fine, as the state ignores
    // requests it cannot serve yet.
    if (std::max(0, bar->maximum() - bar->value()) < m_loadMoreDistance)
        m_state->loadMore();
}

void OrvatPagedListView::findOuterScrollArea()
{
    if (m_placement != PagedListPlacement::Embedded || m_outerGiven)
        return;
    // The nearest enclosing area wins, provided the list lies inside its viewport; an area that
    // holds it elsewhere, say as a corner widget, does not scroll it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        if (area && area->viewport()->isAncestorOf(this)) {
            followOuterScrollArea(area);
            return;
        }
    }
    followOuterScrollArea(nullptr);
}

QAbstractScrollArea *OrvatPagedListView::outerArea() const
{
    return liveScrollArea(m_outer);
}

void OrvatPagedListView::followOuterScrollArea(QAbstractScrollArea *area)
{
    // Following the same area again would only renew the connection, so it is skipped while that
    // connection lives.
    if (area == m_outer.data() && (area == nullptr || m_outerConnection))
        return;
    disconnect(m_outerConnection);
    m_outerConnection = {};
    m_outer = area;
    if (!area)
        return;
    // The starting position lets outerScrolled() tell the direction of the very first move.
    m_outerValue = area->verticalScrollBar()->value();
    m_outerConnection = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                &OrvatPagedListView::outerScrolled);
}

// Newly exposed rows get their widgets at every step, but paging is considered just when the page
// moves towards its end: 100 to 140 may load, 140 to 100 does not.
void OrvatPagedListView::outerScrolled(int value)
{
    const bool towardsEnd = value > m_outerValue;
    m_outerValue = value;
    placeRowWidgets();
    if (!towardsEnd || m_outerCheckScheduled || m_placement != PagedListPlacement::Embedded)
        return;
    m_outerCheckScheduled = true;
    // Put off to the next event-loop turn, so a burst of scroll steps leads to one check, made
    // after pending geometry changes of the step itself.
    QTimer::singleShot(0, this, &OrvatPagedListView::checkOuterPosition);
}

void OrvatPagedListView::checkOuterPosition()
{
    m_outerCheckScheduled = false;
    QAbstractScrollArea *outer = outerArea();
    if (!outer || !isVisible() || m_placement != PagedListPlacement::Embedded)
        return;
    QWidget *outerViewport = outer->viewport();
    const int bottom = mapTo(outerViewport, QPoint(0, height())).y();
    // The list's bottom edge must lie between the top of the outer viewport and the load distance
    // below it. For a viewport 800 high and a distance of 600 that is 0 to 1400; a negative value
    // means the list has been scrolled past entirely.
    if (bottom >= 0 && bottom <= outerViewport->height() + m_loadMoreDistance)
        m_state->loadMore();
}

void OrvatPagedListView::ensureCurrentVisibleInOuter()
{
    // Needs a QScrollArea, since ensureVisible() works on the widget such an area scrolls; with
    // other kinds of area nothing happens.
    auto *area = qobject_cast<QScrollArea *>(outerArea());
    const QModelIndex current = currentIndex();
    if (m_placement != PagedListPlacement::Embedded || !area || !area->widget() ||
        !current.isValid())
        return;
    const QRect r = visualRect(current);
    const QPoint centre = viewport()->mapTo(area->widget(), r.center());
    // The margin is measured from the row's centre: for a row 60 high it is 30 + 8, so the whole
    // row shows with 8 pixels to spare.
    area->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + 8);
}

void OrvatPagedListView::wheelEvent(QWheelEvent *event)
{
    if (m_placement == PagedListPlacement::Embedded) {
        // The page's scroll area scrolls, wherever the pointer is.
        QAbstractScrollArea *outer = outerArea();
        if (!outer) {
            // Left unaccepted, so the event travels on to the parent widgets.
            event->ignore();
            return;
        }
        QWidget *outerViewport = outer->viewport();
        // Copies the event with its position mapped into the outer viewport, as the original
        // position is relative to this list's viewport.
        const QPointF pos = viewport()->mapTo(outerViewport, event->position().toPoint());
        QWheelEvent forwarded(pos, event->globalPosition(), event->pixelDelta(),
                              event->angleDelta(), event->buttons(), event->modifiers(),
                              event->phase(), event->inverted(), event->source());
        QCoreApplication::sendEvent(outerViewport, &forwarded);
        // Passes the outer area's answer on, so a wheel turn it had no use for can still reach the
        // widgets further up.
        event->setAccepted(forwarded.isAccepted());
        return;
    }
    // The pull gesture sees the wheel first, and scrolling goes on just when it declines. The last
    // argument keeps a pull from starting a second refresh during a running one.
    if (m_pull->wheel(event, verticalScrollBar(), !m_state->isRefreshing()))
        return;
    QListView::wheelEvent(event);
    if (PullGesture::wheelPixels(event) < 0)
        maybeLoadMore(); // a list too short to scroll still pages on
}

// ---- keyboard and mouse ----

int OrvatPagedListView::actionableRow(int from, int step) const
{
    // Searches from the given row, that row included, and returns -1 on running off either end. A
    // start outside the list, such as row - 1 at the top, gives -1 as well.
    for (int row = from; row >= 0 && row < m_model->rowCount(); row += step)
        if (isPagedRowActionable(m_model->row(row).kind))
            return row;
    return -1;
}

QModelIndex OrvatPagedListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const QModelIndex current = currentIndex();
    const int count = m_model->rowCount();
    // A search that found nothing keeps the current row instead of clearing it.
    const auto indexOf = [this, &current](int row) {
        return row >= 0 ? m_model->index(row) : current;
    };
    if (!current.isValid()) {
        // With no current row yet, the keyboard enters at the first actionable row from the top of
        // what is shown, not at the start of the list.
        const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
        return indexOf(actionableRow(top.isValid() ? top.row() : 0, 1));
    }
    const int row = current.row();
    // One page is what the user can see, which for an embedded list is the outer viewport and not
    // the list's own full height.
    QAbstractScrollArea *outer = outerArea();
    const int pageHeight = m_placement == PagedListPlacement::Embedded && outer
                               ? outer->viewport()->height()
                               : viewport()->height();
    switch (action) {
    case MoveUp:
    case MovePrevious: {
        const int target = actionableRow(row - 1, -1);
        // No actionable row is left above, so the bar goes to the very top and shows a header or
        // inset that cannot become current; moving down does the same at the end.
        if (target < 0)
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        return indexOf(target);
    }
    case MoveDown:
    case MoveNext: {
        const int target = actionableRow(row + 1, 1);
        if (target < 0)
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        return indexOf(target);
    }
    case MovePageUp:
    case MovePageDown: {
        const int direction = action == MovePageDown ? 1 : -1;
        const int y = visualRect(current).center().y() + direction * pageHeight;
        const QModelIndex at = indexAt(QPoint(viewport()->width() / 2, y));
        // A page step that lands outside the rows counts as landing on the first or last one.
        const int landing = at.isValid() ? at.row() : (direction > 0 ? count - 1 : 0);
        // Looks back towards the current row first, so the jump does not exceed a page: landing on
        // a spinner in row 9 while paging down from row 5 gives row 8. If that makes no headway
        // the search goes on in the direction of travel, and at last from the end of the list.
        int target = actionableRow(landing, -direction);
        if (target < 0 || (direction > 0 ? target <= row : target >= row))
            target = actionableRow(landing, direction);
        if (target < 0)
            target = actionableRow(direction > 0 ? count - 1 : 0, -direction);
        return indexOf(target);
    }
    case MoveHome:
        return indexOf(actionableRow(0, 1));
    case MoveEnd:
        return indexOf(actionableRow(count - 1, -1));
    default:
        return current;
    }
}

void OrvatPagedListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The list view would report the focus by model row, which is not how
    // this list's children count; the row is reported once it is in view.
    QAbstractItemView::currentChanged(current, previous);
    // The focus ring of a button row is painted by the delegate, so the old and the new row both
    // need repainting.
    viewport()->update();
    placeRowWidgets();
    ensureCurrentVisibleInOuter();
    // Queued because keyPressEvent() scrolls to the new row after this method has returned.
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(
            this, [this] { notifyPagedListCurrentRow(this); }, Qt::QueuedConnection);
}

void OrvatPagedListView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
        if (currentIndex().isValid()) {
            // Using the keyboard makes the focus ring appear, even after a click had hidden it.
            m_keyboardFocus = true;
            activateRow(currentIndex().row());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        m_keyboardFocus = true;
        const bool home = event->key() == Qt::Key_Home;
        const int row = home ? actionableRow(0, 1) : actionableRow(m_model->rowCount() - 1, -1);
        if (row >= 0)
            setCurrentIndex(m_model->index(row));
        // Goes to the true ends of the content, so header, footer and insets show too, although
        // the current row is the nearest one that can be activated.
        if (home)
            scrollToTop();
        else
            scrollToBottom();
        placeRowWidgets();
        event->accept();
        return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        m_keyboardFocus = true;
        break;
    default:
        break;
    }
    // Scrolling follows just when the row really changed. When moveCursor() finds no further row
    // it runs the bar to the end and keeps the current one; scrolling back to that row would undo
    // it.
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    // Clicks leave the scroll position alone; keys bring the new row into view.
    if (currentIndex() != before && currentIndex().isValid())
        scrollTo(currentIndex());
    // The ring may have to appear even though the current row stayed the same.
    placeRowWidgets();
}

void OrvatPagedListView::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    const int old = m_hoveredRow;
    m_hoveredRow = row;
    // Repaints the two rows involved; the old index can lie past the end once the list has become
    // shorter.
    for (const int r : {old, row})
        if (r >= 0 && r < m_model->rowCount())
            viewport()->update(visualRect(m_model->index(r)));
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

namespace {
// The row under `pos` that a click acts on: an item row anywhere, a button
// row only on its button.
int actionableRowAt(const OrvatPagedListView &view, const OrvatPagedListModel &model,
                    const QPoint &pos)
{
    const QModelIndex index = view.indexAt(pos);
    if (!index.isValid())
        return -1;
    const PagedRowKind kind = model.row(index.row()).kind;
    if (kind == PagedRowKind::Item)
        return index.row();
    if (!isButtonRow(kind))
        return -1;
    const QRect row = view.visualRect(index);
    // Widened to the viewport as in the delegate's paint(), so the button is tested where it was
    // drawn.
    const QRect button = buttonRectIn(QRect(0, row.top(), view.viewport()->width(), row.height()),
                                      pagedRowText(kind));
    return button.contains(pos) ? index.row() : -1;
}
} // namespace

void OrvatPagedListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared before the focus and the current row change, because both lead to placeRowWidgets(),
    // which reads it to decide on the ring.
    m_keyboardFocus = false;
    setFocus(Qt::MouseFocusReason);
    const int row = actionableRowAt(*this, *m_model, event->position().toPoint());
    m_pressedRow = row;
    // A press beside any actionable row takes the focus but leaves the current row as it was.
    if (row >= 0) {
        setCurrentIndex(m_model->index(row));
        viewport()->update(visualRect(m_model->index(row)));
    }
    placeRowWidgets();
    event->accept();
}

void OrvatPagedListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press is cleared before anything is activated, as activating can change the rows and
    // repaint them.
    const int pressed = std::exchange(m_pressedRow, -1);
    if (pressed < 0)
        return;
    viewport()->update(visualRect(m_model->index(pressed)));
    // Counts as a click just when press and release hit the same row; sliding off before letting
    // go cancels it.
    if (actionableRowAt(*this, *m_model, event->position().toPoint()) == pressed)
        activateRow(pressed);
    event->accept();
}

void OrvatPagedListView::mouseMoveEvent(QMouseEvent *event)
{
    setHoveredRow(actionableRowAt(*this, *m_model, event->position().toPoint()));
    event->accept();
}

void OrvatPagedListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers this in place of the second press, so the release that follows activates the row
    // once more.
    mousePressEvent(event); // a second click is a click, not an edit
}

void OrvatPagedListView::leaveEvent(QEvent *event)
{
    setHoveredRow(-1);
    QListView::leaveEvent(event);
}

bool OrvatPagedListView::viewportEvent(QEvent *event)
{
    // The pointer can leave the viewport while still over the list, for instance onto the scroll
    // bar, and then the viewport alone gets the event.
    if (event->type() == QEvent::Leave)
        setHoveredRow(-1);
    // A child of the viewport changed its size hint: only the header and the
    // footer decide their rows' heights that way.
    if (event->type() == QEvent::LayoutRequest && rowWidgetHeightsChanged())
        scheduleDelayedItemsLayout();
    return QListView::viewportEvent(event);
}

// Compares the height the header and footer want now with the one they were laid out with, so
// callers can ignore requests that change nothing.
bool OrvatPagedListView::rowWidgetHeightsChanged() const
{
    const int width = viewport()->width();
    for (const auto &[kind, widget] : {std::pair{PagedRowKind::Header, m_header.data()},
                                       std::pair{PagedRowKind::Footer, m_footer.data()}}) {
        const int row = rowOf(kind);
        if (!widget || row < 0)
            continue;
        // The laid-out height is the distance to the next row: a row's own
        // visual rectangle already asks for the new height.
        const int top = visualRect(m_model->index(row)).top();
        // The last row has no successor, so the end of the content in viewport coordinates serves
        // instead: contents of 1000 at offset 300 end at 700, which makes a footer starting at 640
        // 60 high. If its widget now wants 80, a new layout is due.
        const int bottom = row + 1 < m_model->rowCount()
                               ? visualRect(m_model->index(row + 1)).top()
                               : contentsSize().height() - verticalOffset();
        if (rowWidgetHeight(widget, width) != bottom - top)
            return true;
    }
    return false;
}

void OrvatPagedListView::focusInEvent(QFocusEvent *event)
{
    // Settled before the widgets are placed, since both the focus frame and the painted button
    // rings depend on it.
    m_keyboardFocus = focusRingAfter(*event, m_keyboardFocus);
    QListView::focusInEvent(event);
    placeRowWidgets();
    viewport()->update();
}

void OrvatPagedListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    // On the next turn: the focus also leaves while the window is being
    // destroyed, when measuring rows must not make row widgets.
    QMetaObject::invokeMethod(this, &OrvatPagedListView::placeRowWidgets, Qt::QueuedConnection);
    viewport()->update();
}

void OrvatPagedListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    // The list is often built before it is put into its page, so the parents are searched again
    // once it is shown.
    findOuterScrollArea();
}

void OrvatPagedListView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    // Sent for a new parent of the list itself; when a widget further up is moved, the search is
    // repeated at the next show.
    if (event->type() == QEvent::ParentChange)
        findOuterScrollArea();
}

} // namespace orvat
