#include "outside_text_guard.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace orvat {

namespace {

// The tooltip of what is under the help event: a list row's own, or the widget's.
QString toolTipAt(QWidget *widget, const QHelpEvent &help, QRect *area)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
        view && view->viewport() == widget) {
        const QModelIndex index = view->indexAt(help.pos());
        *area = view->visualRect(index);
        return index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    }
    return widget->toolTip();
}

} // namespace

OutsideTextGuard::OutsideTextGuard(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

OutsideTextGuard::~OutsideTextGuard()
{
    // Gone already when the guard goes with the application it is a child of.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool OutsideTextGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const auto &help = static_cast<const QHelpEvent &>(*event);
    QRect area;
    const QString text = toolTipAt(widget, help, &area);
    if (text.isEmpty())
        return false; // Qt hides a tooltip there is none of
    QToolTip::showText(help.globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal),
                       widget, area, widget->toolTipDuration());
    return true;
}

} // namespace orvat
