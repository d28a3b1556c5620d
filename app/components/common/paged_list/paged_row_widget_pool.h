#pragma once

#include "paged_list_page.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace orvat {

// The widgets of a list's widget rows: only as many as there are rows in
// view. A row scrolled out gives its widget to a row scrolled in, which binds
// its item to it. Each widget sits in a PagedRowHolder placed over its row.
// Heights come from one more widget that is never shown.
class PagedRowWidgetPool
{
public:
    using Create = std::function<QWidget *(QWidget *parent)>;
    using Bind = std::function<void(QWidget *, const void *item)>;

    struct Placement
    {
        QString key;
        const void *item;
        QRect rect;
    };

    PagedRowWidgetPool(Create create, Bind bind, QWidget *viewport);
    ~PagedRowWidgetPool();
    PagedRowWidgetPool(const PagedRowWidgetPool &) = delete;
    PagedRowWidgetPool &operator=(const PagedRowWidgetPool &) = delete;

    // Shows a widget over each placement (keeping the one a key already has)
    // and hides the others. Focus inside a widget that goes returns to `focusHome`.
    // Returns the holders that now show another row than before.
    QList<QWidget *> place(const std::vector<Placement> &placements, QWidget *focusHome);
    // The height of the row of `item` at `width`, measured once per item and
    // width while the item is retained.
    int height(const void *item, int width);
    // Forgets the measures of items no longer shown; `items` are all shown.
    // Items that share their storage with the last ones are not looked at.
    void retain(const PagedListEntries &items);

    // The screen's widgets shown, and the one showing `key` (or null).
    QList<QWidget *> inUse() const;
    QWidget *widgetFor(const QString &key) const;
    // The holder of the widget showing `key`, or null.
    QWidget *holderFor(const QString &key) const;
    int size() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        QWidget *holder;
        QWidget *widget;
        QString key;
        const void *item = nullptr;
        bool used = false;
    };
    // The entry showing `key`, or null.
    const Entry *shown(const QString &key) const;

    Create m_create;
    Bind m_bind;
    QWidget *m_viewport;
    QWidget *m_measure = nullptr;
    const void *m_measured = nullptr;
    std::vector<Entry> m_entries;
    QHash<const void *, std::pair<int, int>> m_heights; // item -> (width, height)
    PagedListEntries m_retained;                        // the items of the last retain()
    QSet<const void *> m_retainedSet;                   // the same, to look up
};

} // namespace orvat
