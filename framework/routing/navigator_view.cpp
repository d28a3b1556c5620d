/*
 * Mirrors a navigator's page list into a stacked layout, once at construction and again on each
 * changed signal.
 */
#include "navigator_view.h"

#include "navigator_stack.h"

#include <QStackedLayout>

namespace orvat {

NavigatorView::NavigatorView(NavigatorStack *navigator, QWidget *parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(navigator, &NavigatorStack::changed, this, &NavigatorView::sync);
    sync();
}

NavigatorStack *NavigatorView::navigator() const
{
    return m_navigator;
}

void NavigatorView::sync()
{
    if (!m_navigator)
        return;
    const QList<QWidget *> pages = m_navigator->pages();
    // Runs backwards because removal shifts the later indexes. Leaving the layout neither hides
    // nor deletes a page, and it stays a child of this view, hence the explicit hide().
    for (int i = m_layout->count() - 1; i >= 0; --i) {
        QWidget *widget = m_layout->widget(i);
        if (widget && !pages.contains(widget)) {
            m_layout->removeWidget(widget);
            widget->hide();
        }
    }
    for (QWidget *page : pages) {
        if (m_layout->indexOf(page) < 0)
            m_layout->addWidget(page);
    }
    if (QWidget *top = m_navigator->topPage())
        m_layout->setCurrentWidget(top);
}

} // namespace orvat
