#pragma once

#include "orvat_page_view.h"
#include "orvat_secondary_tab_bar.h"

#include <QPointer>
#include <optional>

namespace orvat {

// A secondary tab bar above a page view of its pages. Choosing a tab (click or
// arrow keys on the bar, Ctrl+Page Up/Down anywhere in the view) moves the
// pages there in 220 ms on the ease-out cubic curve; dragging or swiping the
// pages moves the selection along. Pages are built on first view and stay alive.
//
// Without a given controller the view makes and owns one starting at
// `initialIndex`; a given controller stays the caller's.
class OrvatSecondaryTabView : public QWidget
{
    Q_OBJECT
public:
    OrvatSecondaryTabView(const QStringList &labels, OrvatPageView::PageBuilder pageBuilder,
                          int initialIndex = 0, OrvatPageController *controller = nullptr,
                          QWidget *parent = nullptr);
    ~OrvatSecondaryTabView() override;

    int currentIndex() const { return m_current; }
    // Moves to `index` as a click on its tab does.
    void setCurrentIndex(int index);

    OrvatSecondaryTabBar *tabBar() const { return m_tabBar; }
    OrvatPageView *pageView() const { return m_pageView; }
    OrvatPageController *pageController() const { return m_controller; }
    bool ownsPageController() const { return m_ownsController; }

    // The clock of the strip and of an owned controller's animations.
    void setClock(Clock *clock);

signals:
    void currentChanged(int index);

private:
    void onPageChanged(int index);

    QPointer<OrvatPageController> m_controller;
    bool m_ownsController;
    OrvatSecondaryTabBar *m_tabBar;
    OrvatPageView *m_pageView;
    int m_current;
    std::optional<int> m_target;
};

} // namespace orvat
