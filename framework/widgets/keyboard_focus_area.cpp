/*
 * Marks areas with a dynamic property on the widget itself and finds the mark by walking up the
 * parents, so no separate registry is kept.
 */
#include "keyboard_focus_area.h"

#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

namespace orvat {

namespace {
constexpr char kKeepsFocus[] = "orvatKeepsFocusOnClick";
} // namespace

void setKeepsFocusOnClick(QWidget *area, bool keeps)
{
    // An invalid QVariant removes the property; a marked ancestor still counts.
    if (area)
        area->setProperty(kKeepsFocus, keeps ? QVariant(true) : QVariant());
}

bool keepsFocusOnClick(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kKeepsFocus).toBool())
            return true;
    }
    return false;
}

bool keepsFocusOnPress(const QWidget *receiver, const QMouseEvent *press)
{
    if (!receiver || !press)
        return false;
    // Null when no child lies there.
    const QWidget *under = receiver->childAt(press->position().toPoint());
    return keepsFocusOnClick(under ? under : receiver);
}

} // namespace orvat
