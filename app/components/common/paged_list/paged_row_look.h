#pragma once

#include <QString>
#include <functional>

class QPainter;
class QRect;
class QWidget;

namespace orvat {

// What a row painter knows about the row it paints.
struct PagedRowState
{
    int index = 0;        // position among the items shown
    bool last = false;    // the last item shown (no divider below it)
    bool hovered = false; // the mouse is over it
    bool pressed = false; // the mouse button went down on it
};

// How the item rows of a paged list look, whatever the item type: either
// painted (height and paint) or real widgets (create and bind), which the
// list keeps only for the rows in view and reuses as the user scrolls.
// OrvatPagedList builds it from typed functions.
struct PagedRowLook
{
    std::function<int(const void *item, int width)> height;
    std::function<void(QPainter &, const QRect &, const void *item, const PagedRowState &)> paint;

    std::function<QWidget *(QWidget *parent)> createWidget;
    std::function<void(QWidget *, const void *item)> bindWidget;

    std::function<QString(const void *item)> text; // what screen readers hear

    bool usesWidgets() const { return static_cast<bool>(createWidget); }
};

} // namespace orvat
