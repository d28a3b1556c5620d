#include "outside_text_guard.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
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
    , m_previousProvider(QTextDocument::defaultResourceProvider())
{
    QTextDocument::setDefaultResourceProvider(&OutsideTextGuard::refusedResource);
    QCoreApplication::instance()->installEventFilter(this);
}

OutsideTextGuard::~OutsideTextGuard()
{
    QCoreApplication::instance()->removeEventFilter(this);
    QTextDocument::setDefaultResourceProvider(m_previousProvider);
}

QVariant OutsideTextGuard::refusedResource(const QUrl &url)
{
    // A data: URL carries its own bytes and reads nothing; the document decodes it.
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return {};
    // Given nothing, a document reads a local file by itself, and for a
    // picture so does the image handler: a blank pixel stops both.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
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
