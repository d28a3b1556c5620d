#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "framework/async/shared_task.h"
#include "paged_list_rows.h"
#include "paged_row_look.h"

#include <QListView>
#include <QPointer>
#include <memory>
#include <optional>

class QAbstractScrollArea;

namespace orvat {

class OrvatPagedListModel;
class OrvatPagedListState;
class OrvatRefreshIndicator;
class PagedRowHolder;
class PagedRowWidgetPool;
class PullGesture;

// Whether a paged list scrolls by itself or sits, at its full height, inside
// a scroll area of the page (found among its ancestors, or given).
enum class PagedListPlacement { Scrolling, Embedded };

// The view of a paged list (see OrvatPagedList for the typed one screens
// use): a virtualised list of the state's rows, painted, with the status rows
// (spinners, retry buttons, the empty text, the end of the list) in the kit's
// look. Only rows in view are painted; widget rows use a few reused widgets.
//
// Paging: scrolling to within the load-more distance (280 pixels unless set) of the end (or turning
// the wheel down there) loads the next page; embedded, the page's scroll area nearing the list's
// bottom edge does. Refreshing: the wheel turned up past the top (pull to refresh), F5, or
// refresh(); the refresh indicator shows while a refresh runs. Keyboard: arrows, Page Up/Down, Home
// and End move between the rows that act and scroll; Enter or Space acts on the current row.
// Assistive technology sees the rows in view and what their widgets hold (list_accessibility.h).
class OrvatPagedListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int defaultLoadMoreDistance = 280;

    OrvatPagedListView(std::shared_ptr<OrvatPagedListState> state, PagedRowLook look,
                       QWidget *parent = nullptr);
    ~OrvatPagedListView() override;

    OrvatPagedListState &state() const { return *m_state; }
    const std::shared_ptr<OrvatPagedListState> &sharedState() const { return m_state; }
    // The state's refresh: reloads from the first page.
    SharedTask<> refresh();

    void setEmptyText(const QString &text);
    QString emptyText() const;
    void setFailures(PagedListFailures failures);
    // Whether the end of the list says "没有更多了" (it does unless told).
    void setEndOfListShown(bool shown);
    void setPlacement(PagedListPlacement placement);
    PagedListPlacement placement() const { return m_placement; }
    // Embedded: the scroll area to follow when it is not the nearest one above.
    void setOuterScrollArea(QAbstractScrollArea *area);
    // Space around the rows (scrolled with them).
    void setInsets(const QMargins &insets);
    // A widget before the rows and one after the end row; the view takes them.
    void setHeaderWidget(QWidget *header);
    void setFooterWidget(QWidget *footer);
    QWidget *headerWidget() const { return m_header; }
    QWidget *footerWidget() const { return m_footer; }
    void setClock(Clock *clock);
    // How near the end (in pixels) the next page starts loading.
    void setLoadMoreDistance(int distance);
    int loadMoreDistance() const { return m_loadMoreDistance; }

    OrvatPagedListModel *pagedModel() const { return m_model; }
    // The first row of `kind`, or -1.
    int rowOf(PagedRowKind kind) const;
    // The widgets showing item rows now (widget rows only).
    QList<QWidget *> rowWidgets() const;
    // The widget showing `row`, or null.
    QWidget *rowWidget(int row) const;
    OrvatRefreshIndicator *refreshIndicator() const { return m_indicator; }

    // Acts on `row` as a click does.
    void activateRow(int row);
    // Whether acting on an item row does anything (a screen listens).
    bool itemsActivate() const;
    // Scrolls by whole pages (down when positive), as the scroll bar's page
    // steps do; embedded, the page's scroll area moves.
    void scrollPages(int pages);

    // The rows in view, top to bottom, as assistive technology reads them:
    // no insets, and an item row of widgets only while its widget is placed.
    std::vector<int> rowsInView() const;
    // The holder of the widget over `row` (the header, the footer, a placed
    // item widget), or null: painted and status rows have none.
    QWidget *rowHolder(int row) const;
    // `row` across the viewport's width, in its coordinates.
    QRect rowRectInViewport(int row) const;

    QSize sizeHint() const override;

signals:
    // An item row was clicked, or Enter pressed on it.
    void itemActivated(int row);
    // The items shown changed (not only their rows' status around them).
    void itemsChanged();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    class Delegate;
    friend class Delegate;

    void stateChanged();
    void updateRows();
    void updateIndicator();
    void updateSpinnerFrames();
    void placeRowWidgets();
    void fitEmbeddedHeight();
    void adoptRowWidget(QPointer<QWidget> &slot, PagedRowHolder *&holder, QWidget *widget);
    int rowWidgetHeight(const QWidget *widget, int width) const;
    bool rowWidgetHeightsChanged() const;
    int itemRowHeight(const PagedRow &row, int width) const;
    int statusRowHeight(PagedRowKind kind, int width) const;
    QRect visibleContentRect() const;
    // The rows that meet `area` (viewport coordinates), top to bottom.
    std::vector<int> rowsMeeting(const QRect &area) const;

    void maybeLoadMore();
    void findOuterScrollArea();
    void followOuterScrollArea(QAbstractScrollArea *area);
    // The outer scroll area, or null when there is none or it is being destroyed.
    QAbstractScrollArea *outerArea() const;
    void outerScrolled(int value);
    void checkOuterPosition();
    void ensureCurrentVisibleInOuter();

    int actionableRow(int from, int step) const;
    void moveToRow(int row);
    void setHoveredRow(int row);

    std::shared_ptr<OrvatPagedListState> m_state;
    PagedRowLook m_look;
    AnimationClock m_clock;
    OrvatPagedListModel *m_model;
    Delegate *m_delegate;
    std::unique_ptr<PagedRowWidgetPool> m_pool;
    OrvatRefreshIndicator *m_indicator;
    std::unique_ptr<PullGesture> m_pull;
    QWidget *m_focusFrame;
    TimerHandle m_spinnerFrames;
    std::chrono::nanoseconds m_spinStart{0};

    PagedRowOptions m_options;
    PagedListPlacement m_placement = PagedListPlacement::Scrolling;
    QMargins m_insets;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    PagedRowHolder *m_headerHolder = nullptr; // the viewport's children
    PagedRowHolder *m_footerHolder = nullptr;
    PagedListEntries m_shownItems;

    QPointer<QWidget> m_outer; // the outer scroll area: reach it through outerArea()
    bool m_outerGiven = false;
    int m_outerValue = 0;
    bool m_outerCheckScheduled = false;
    QMetaObject::Connection m_outerConnection;

    int m_loadMoreDistance = defaultLoadMoreDistance;
    int m_hoveredRow = -1;
    int m_pressedRow = -1;
    bool m_keyboardFocus = false;
    bool m_placing = false;
    // Set while a resize lays the rows out again (see resizeEvent).
    bool m_relayingOut = false;
    // The list's size when its scroll bar was kept shown; none while it
    // comes and goes as needed.
    std::optional<QSize> m_scrollBarKeptAt;
};

} // namespace orvat
