#include "primary_swipe_consumer.h"

#include "primary_tab_swipe_scope.h"

#include <QApplication>
#include <QLineEdit>

namespace orvat {

PrimarySwipeConsumer::PrimarySwipeConsumer(QWidget *page, int tab,
                                           PrimaryTabSwipeController::Consumer consumes)
    : m_page(page)
    , m_tab(tab)
    , m_consumes(std::move(consumes))
{}

PrimarySwipeConsumer::~PrimarySwipeConsumer()
{
    if (!m_registered)
        return;
    if (PrimaryTabSwipeController *controller = PrimaryTabSwipeScope::maybeOf(m_page))
        controller->unregisterConsumer(m_tab, m_handle);
}

void PrimarySwipeConsumer::attach()
{
    if (m_registered)
        return;
    PrimaryTabSwipeController *controller = PrimaryTabSwipeScope::maybeOf(m_page);
    if (!controller)
        return;
    QPointer<QWidget> page(m_page);
    m_handle = controller->registerConsumer(
        m_tab, [page, consumes = m_consumes](PrimaryTabSwipeDirection direction) {
            return page && consumes(direction);
        });
    m_registered = true;
}

void PrimarySwipeConsumer::handOver(PrimaryTabSwipeDirection direction) const
{
    if (PrimaryTabSwipeController *controller = PrimaryTabSwipeScope::maybeOf(m_page))
        controller->requestPrimaryTabSwipe(m_tab, direction);
}

bool lineEditFocusedWithin(const QWidget *page)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && qobject_cast<const QLineEdit *>(focus) && page->isAncestorOf(focus);
}

} // namespace orvat
