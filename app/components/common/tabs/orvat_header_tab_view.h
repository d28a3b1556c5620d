#pragma once

#include "orvat_page_view.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace orvat {

class Clock;
class OrvatPageController;
class OrvatSlidingTabStrip;

// How a tab became the current one.
enum class OrvatTabChange {
    // A click on its tab, or Left/Right/Home/End on the focused strip: the
    // pages animate there and the pages passed on the way are not reported.
    Tap,
    // The pages were dragged or swiped there: no animation of ours.
    Swipe,
    // A press on the pages stopped a tab animation: the page shown stays.
    Press,
    // setCurrentIndex(…, Jump) or new tabs.
    Jump,
};

// Tabs under a header that scrolls away.
//
//   ┌──────────────────────────┐
//   │ header (any widget)      │  scrolls away with the current tab's list
//   ├──────────────────────────┤
//   │ tab strip                │  pinned: stops at the top, never scrolls away
//   ├──────────────────────────┤
//   │ pages, one per tab       │  each a vertically scrolling widget
//   └──────────────────────────┘
//
// Scrolling the current page down first folds the header away, then scrolls
// the page; scrolling up first brings the page to its top, then unfolds the
// header; a further turn up at the top goes to the page (a paged list's pull
// to refresh). The fold is shared by all tabs, while each page keeps its own
// scroll position. Focus moving into the header (Tab, Shift+Tab) unfolds it,
// so a keyboard user always sees where the focus is.
//
// A page is made by the builder when it first comes into view and then kept
// (see OrvatPageView). The page's scroll area is the page itself when it is a
// QAbstractScrollArea (OrvatPagedListView, QScrollArea); otherwise give it
// with setPageScrollArea(). Pages without one simply do not fold the header.
//
// Choosing tabs: a click on a tab or Left/Right on the focused strip animates
// the pages there (220 ms, ease-out cubic) and reports currentChanged(…, Tap)
// at once; the pages passed are not reported. Dragging the pages sideways
// (also over their rows: one drag turns one page) or a sideways wheel or
// touchpad swipe reports Swipe as each page is reached. A press on the pages while a tab
// animation runs stops it on the page shown and reports Press. The strip
// follows the pages.
//
//   auto *view = new OrvatHeaderTabView(header, {"动态", "社区", "关于"},
//                                       [this](int i) { return makePage(i); });
//   connect(view, &OrvatHeaderTabView::currentChanged, this, &Page::tabChanged);
class OrvatHeaderTabView : public QWidget
{
    Q_OBJECT
public:
    using PageBuilder = OrvatPageView::PageBuilder;

    // The view takes `header` (it may be null: only the strip and the pages).
    OrvatHeaderTabView(QWidget *header, const QStringList &labels, PageBuilder builder,
                       int initialIndex = 0, QWidget *parent = nullptr);
    ~OrvatHeaderTabView() override;

    // Replaces every tab and page: the old pages go (after this event loop
    // pass), the new ones start at `index` without animation. The fold stays.
    void setTabs(const QStringList &labels, PageBuilder builder, int index);
    QStringList labels() const;
    int count() const;

    // The tab shown or being moved to.
    int currentIndex() const;
    // Shows `index`: Tap animates as a click does, Jump moves at once. Out of
    // range does nothing; neither reports currentChanged.
    void setCurrentIndex(int index, OrvatTabChange change = OrvatTabChange::Jump);
    // Whether a tab animation runs (a Tap not yet arrived).
    bool isAnimating() const;

    // Whether dragging and swiping move between pages (they do unless told).
    void setSwipeEnabled(bool enabled);
    bool swipeEnabled() const { return m_swipeEnabled; }
    // Whether clicks and keys on the strip choose tabs (they do unless told).
    void setTabSelectionEnabled(bool enabled);

    // Pixels of the header folded away: 0 (all shown) to the header's height.
    int headerOffset() const { return m_offset; }
    void setHeaderOffset(int offset);
    int headerHeight() const;
    // Unfolds the header and scrolls every built page to its top.
    void scrollAllToTop();

    // The strip sits on a white surface with a hairline below it.
    // The strip's height; the strip's own hint unless set (0 goes back to it).
    void setStripHeight(int height);

    // Shown in place of the pages (the header and strip stay) until cleared
    // with null. The view takes it; a previous one is deleted.
    void setPlaceholder(QWidget *placeholder);
    QWidget *placeholder() const { return m_placeholder; }

    void setPageScrollArea(int index, QAbstractScrollArea *area);
    // The page's scroll area, or null while it is not built or has none.
    QAbstractScrollArea *pageScrollArea(int index) const;
    QAbstractScrollArea *currentScrollArea() const;
    QWidget *pageWidget(int index) const;

    QWidget *header() const { return m_header; }
    OrvatSlidingTabStrip *tabStrip() const { return m_strip; }
    OrvatPageView *pageView() const { return m_pageView; }
    OrvatPageController *pageController() const { return m_controller; }

    // The clock of the strip and the page animations.
    void setClock(Clock *clock);

signals:
    void currentChanged(int index, orvat::OrvatTabChange change);
    // The header folded or unfolded: what is on screen of the pages moved.
    void headerOffsetChanged(int offset);
    // A page was built (its scroll area may be set from here).
    void pageBuilt(int index, QWidget *page);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class PointerWatcher;

    void buildPages(const QStringList &labels, PageBuilder builder, int index);
    void relayout();
    void onTabSelected(int index);
    void onPageChanged(int index);
    void pressedDuringAnimation();
    void animationFinished();
    // A swipe's move of one page (no tab animation of ours).
    void turnPage(int step);
    void watchScrollArea(QAbstractScrollArea *area);
    // Folds by `delta` pixels (positive folds); answers what was not used.
    int fold(int delta);
    bool wheelOnPage(QAbstractScrollArea *area, QWheelEvent *event);
    void focusChanged(QWidget *now);

    QPointer<QWidget> m_header;
    OrvatSlidingTabStrip *m_strip;
    OrvatPageController *m_controller = nullptr;
    OrvatPageView *m_pageView = nullptr;
    QPointer<QWidget> m_placeholder;
    std::vector<QPointer<QAbstractScrollArea>> m_areas;
    PageBuilder m_builder;
    Clock *m_clock = nullptr;
    int m_current = 0;
    std::optional<int> m_target;
    int m_offset = 0;
    int m_stripHeight = 0;
    bool m_swipeEnabled = true;
    bool m_selectionEnabled = true;
    std::unique_ptr<PointerWatcher> m_pointerWatcher;
    QMetaObject::Connection m_focusWatch;
};

} // namespace orvat
