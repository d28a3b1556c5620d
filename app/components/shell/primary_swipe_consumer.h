#pragma once

#include "app/stores/shell/primary_tab_swipe_controller.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

// A primary page's say in the shell's swipes: once the page is shown inside
// the shell, `consumes` answers whether its inner tabs take a swipe; the
// registration ends with this object. The page keeps it as a member.
class PrimarySwipeConsumer
{
public:
    PrimarySwipeConsumer(QWidget *page, int tab, PrimaryTabSwipeController::Consumer consumes);
    ~PrimarySwipeConsumer();
    PrimarySwipeConsumer(const PrimarySwipeConsumer &) = delete;
    PrimarySwipeConsumer &operator=(const PrimarySwipeConsumer &) = delete;

    // Registers once, when the shell around the page is found (call from showEvent).
    void attach();
    // Asks the shell to switch primary tabs from this page's tab.
    void handOver(PrimaryTabSwipeDirection direction) const;

private:
    QWidget *m_page;
    int m_tab;
    PrimaryTabSwipeController::Consumer m_consumes;
    PrimaryTabSwipeController::Handle m_handle = 0;
    bool m_registered = false;
};

// Whether a line edit inside `page` has the keyboard focus: sideways input
// then belongs to the text.
bool lineEditFocusedWithin(const QWidget *page);

} // namespace orvat
