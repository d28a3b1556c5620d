/*
 * Lays items out in a row of equal shares, or one below the other at full width when one of them
 * needs more than its share. stacks() makes that choice from the width alone, and both
 * heightForWidth() and setGeometry() ask it, so the height promised matches the arrangement made.
 * Empty items are left out of every measurement. Changes to the items or to the width function
 * invalidate the layout.
 */
#include "overflow_row_layout.h"

#include <QWidget>
#include <algorithm>

namespace orvat {

OverflowRowLayout::OverflowRowLayout(QWidget *parent, int rowGap, int stackGap)
    : QLayout(parent)
    , m_rowGap(rowGap)
    , m_stackGap(stackGap)
{
    setContentsMargins(0, 0, 0, 0);
}

OverflowRowLayout::~OverflowRowLayout()
{
    // The layout owns its items; one handed out by takeAt() has left the list and belongs to the
    // caller.
    qDeleteAll(m_items);
}

void OverflowRowLayout::setNaturalWidth(std::function<int(const QWidget *)> naturalWidth)
{
    m_naturalWidth = std::move(naturalWidth);
    invalidate();
}

void OverflowRowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *OverflowRowLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which is how callers that walk a QLayout find
    // its end.
    return m_items.value(index);
}

QLayoutItem *OverflowRowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int OverflowRowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QList<QLayoutItem *> OverflowRowLayout::shown() const
{
    QList<QLayoutItem *> items;
    for (QLayoutItem *item : m_items) {
        // A hidden widget's item normally counts as empty, so it takes neither a share nor a gap.
        if (!item->isEmpty())
            items.append(item);
    }
    return items;
}

int OverflowRowLayout::naturalWidth(QLayoutItem *item) const
{
    QWidget *widget = item->widget();
    // The function given applies to widgets only; spacers and nested layouts fall back to their
    // size hint.
    if (widget && m_naturalWidth)
        return m_naturalWidth(widget);
    return item->sizeHint().width();
}

int OverflowRowLayout::heightOf(QLayoutItem *item, int width) const
{
    const int height =
        item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    // An item's height at a width may come out below its minimum, so the minimum wins.
    return std::max(height, item->minimumSize().height());
}

bool OverflowRowLayout::stacks(int width) const
{
    const QList<QLayoutItem *> items = shown();
    // A single item has the full width either way; this also keeps the division below from a count
    // of zero.
    if (items.size() < 2)
        return false;
    // Three items in 300 with a gap of 10 get (300 - 20) / 3 = 93 each, so one with a natural
    // width of 94 stacks them all.
    const int share =
        (width - m_rowGap * (static_cast<int>(items.size()) - 1)) / static_cast<int>(items.size());
    return std::any_of(items.begin(), items.end(),
                       [&](QLayoutItem *item) { return naturalWidth(item) > share; });
}

QSize OverflowRowLayout::sizeHint() const
{
    const QList<QLayoutItem *> items = shown();
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : items) {
        width += naturalWidth(item);
        height = std::max(height, item->sizeHint().height());
    }
    width += m_rowGap * std::max(0, static_cast<int>(items.size()) - 1);
    return {width, height};
}

QSize OverflowRowLayout::minimumSize() const
{
    // Only the widest and the tallest item: the height at a given width is
    // heightForWidth's, which a stacked arrangement makes taller.
    QSize size;
    for (QLayoutItem *item : shown())
        size = size.expandedTo(item->minimumSize());
    return size;
}

Qt::Orientations OverflowRowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool OverflowRowLayout::hasHeightForWidth() const
{
    return true;
}

int OverflowRowLayout::heightForWidth(int width) const
{
    const QList<QLayoutItem *> items = shown();
    if (items.isEmpty())
        return 0;
    if (stacks(width)) {
        int height = m_stackGap * (static_cast<int>(items.size()) - 1);
        for (QLayoutItem *item : items)
            height += heightOf(item, width);
        return height;
    }
    const int n = static_cast<int>(items.size());
    // Rounded down, so the height is measured at the narrowest width an item will get.
    const int share = (width - m_rowGap * (n - 1)) / n;
    int height = 0;
    for (QLayoutItem *item : items)
        height = std::max(height, heightOf(item, share));
    return height;
}

void OverflowRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QLayoutItem *> items = shown();
    if (items.isEmpty())
        return;
    const int n = static_cast<int>(items.size());
    if (stacks(rect.width())) {
        int y = rect.top();
        for (QLayoutItem *item : items) {
            // Heights follow from the width and not from the rect's height, so a taller rect
            // leaves its spare room at the bottom.
            const int height = heightOf(item, rect.width());
            item->setGeometry(QRect(rect.left(), y, rect.width(), height));
            y += height + m_stackGap;
        }
        return;
    }
    // Equal shares; the pixels left over by the division go to the first ones.
    const int room = rect.width() - m_rowGap * (n - 1);
    const int share = room / n;
    // With 300 wide, a gap of 10 and three items, room is 280, share 93 and extra 1: the widths
    // are 94, 93 and 93, which with the gaps fill 300 exactly.
    int extra = room - share * n;
    const int height = heightForWidth(rect.width());
    int x = rect.left();
    for (QLayoutItem *item : items) {
        const int width = share + (extra > 0 ? 1 : 0);
        extra = std::max(0, extra - 1);
        item->setGeometry(QRect(x, rect.top(), width, height));
        x += width + m_rowGap;
    }
}

} // namespace orvat
