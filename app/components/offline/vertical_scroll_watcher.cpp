/*
 * Installs itself as event filter on a widget and its descendants, and turns each value change of
 * a scroll area's vertical bar into scrolled(). Children polished later pass through the same
 * adopt() as the root, together with their own descendants.
 */
#include "vertical_scroll_watcher.h"

#include "app/core/widgets/live_scroll_area.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QPointer>
#include <QScrollBar>
#include <limits>

namespace orvat {

VerticalScrollWatcher::VerticalScrollWatcher(QWidget *root, QObject *parent)
    : QObject(parent)
{
    if (root)
        adopt(root);
}

qreal VerticalScrollWatcher::offsetOf(const QAbstractScrollArea *area)
{
    const int value = area->verticalScrollBar()->value() - area->verticalScrollBar()->minimum();
    const auto *view = qobject_cast<const QAbstractItemView *>(area);
    // In this mode the bar counts items, so a value of 1 would look like one pixel and pass for
    // the top; the huge value prevents that.
    if (view && view->verticalScrollMode() == QAbstractItemView::ScrollPerItem && value > 0)
        return std::numeric_limits<qreal>::max();
    return value;
}

bool VerticalScrollWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Children are polished before they are first shown, fully constructed.
    if (event->type() == QEvent::ChildPolished) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            adopt(child);
    }
    return QObject::eventFilter(watched, event);
}

void VerticalScrollWatcher::adopt(QWidget *widget)
{
    QList<QWidget *> widgets{widget};
    widgets += widget->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // A widget can turn up both in its parent's search and in its own polish event; a second
        // connection would report every scroll twice.
        if (m_watched.contains(w))
            continue;
        m_watched.insert(w);
        w->installEventFilter(this);
        // A later widget may get the same address and would be skipped if the old entry stayed.
        connect(w, &QObject::destroyed, this, [this, w] { m_watched.remove(w); });
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            follow(area);
    }
}

void VerticalScrollWatcher::follow(QAbstractScrollArea *area)
{
    QPointer<QWidget> guarded(area);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, guarded] {
        if (QAbstractScrollArea *live = liveScrollArea(guarded))
            emit scrolled(offsetOf(live));
    });
}

} // namespace orvat
