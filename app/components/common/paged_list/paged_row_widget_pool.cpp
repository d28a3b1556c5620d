/*
 * Recycles widgets over the rows in view and measures row heights with one extra hidden widget.
 * place() matches entries to keys and binds an entry only when its item differs; height() caches
 * measures for retained items, and retain() drops those that left. Items are told apart by address
 * alone, so retain() has to follow a change of items before an address can come back as another
 * item.
 */
#include "paged_row_widget_pool.h"

#include "list_accessibility.h"

#include <QApplication>
#include <QLayout>
#include <QSet>
#include <QWidget>

namespace orvat {

PagedRowWidgetPool::PagedRowWidgetPool(Create create, Bind bind, QWidget *viewport)
    : m_create(std::move(create))
    , m_bind(std::move(bind))
    , m_viewport(viewport)
{}

PagedRowWidgetPool::~PagedRowWidgetPool() = default; // the widgets are the viewport's children

QList<QWidget *> PagedRowWidgetPool::place(const std::vector<Placement> &placements,
                                           QWidget *focusHome)
{
    QList<QWidget *> moved;
    QSet<QString> wanted;
    for (const Placement &p : placements)
        wanted.insert(p.key);
    // Entries whose key is still wanted are claimed before new keys are served. With A, B, C shown
    // and B, C, D wanted, D can only take A's widget.
    for (Entry &entry : m_entries)
        entry.used = entry.widget && wanted.contains(entry.key);

    for (const Placement &p : placements) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry &e) { return e.used && e.key == p.key; });
        if (it == m_entries.end()) {
            it = std::find_if(m_entries.begin(), m_entries.end(),
                              [](const Entry &e) { return !e.used; });
            // A widget is created only when no entry is free, so the pool grows to the largest
            // number of rows placed at once.
            if (it == m_entries.end()) {
                auto *holder = new PagedRowHolder(m_viewport);
                QWidget *widget = m_create(holder);
                holder->setContent(widget);
                m_entries.push_back({holder, widget, {}, nullptr, false});
                // push_back may have moved the entries, so the iterator is taken anew.
                it = m_entries.end() - 1;
            } else if (!it->holder->isHidden()) {
                // Only a holder that was visible counts as moved; a hidden or new one showed no
                // row until now.
                moved.append(it->holder);
            }
            it->used = true;
            it->key = p.key;
            // Null differs from the placement's item, so the binding below runs for the new key.
            it->item = nullptr;
        }
        if (it->item != p.item) {
            m_bind(it->widget, p.item);
            it->item = p.item;
        }
        // Bound and positioned before it is shown, so the old row's content never appears in the
        // new place.
        it->holder->setGeometry(p.rect);
        it->holder->show();
    }

    for (Entry &entry : m_entries) {
        if (entry.used || entry.holder->isHidden())
            continue;
        // Focus moves before the hide, because Qt would otherwise pass it to another widget of its
        // own choice.
        if (focusHome && entry.holder->isAncestorOf(QApplication::focusWidget()))
            focusHome->setFocus(Qt::OtherFocusReason);
        entry.holder->hide();
    }
    return moved;
}

int PagedRowWidgetPool::height(const void *item, int width)
{
    // One width is kept per item, so a measure at a new width replaces the old one.
    if (const auto it = m_heights.constFind(item); it != m_heights.constEnd() && it->first == width)
        return it->second;
    if (!m_measure) {
        m_measure = m_create(m_viewport);
        m_measure->hide();
    }
    // The same item at another width needs no new binding, only a new measure.
    if (m_measured != item) {
        m_bind(m_measure, item);
        m_measured = item;
        // In a hidden widget a child's new size reaches only the layout just
        // above it: the outer layouts would keep the previous item's measures.
        for (QWidget *child : m_measure->findChildren<QWidget *>())
            child->updateGeometry();
    }
    if (QLayout *layout = m_measure->layout())
        layout->activate();
    // Layouts without height for width, or a negative answer from them, fall back to the size
    // hint.
    int h = m_measure->hasHeightForWidth() ? m_measure->heightForWidth(width) : -1;
    if (h < 0)
        h = m_measure->sizeHint().height();
    h = std::max(h, m_measure->minimumHeight());
    // An item not retained may go without a retain() that forgets it.
    if (m_retainedSet.contains(item))
        m_heights.insert(item, {width, h});
    return h;
}

void PagedRowWidgetPool::retain(const PagedListEntries &items)
{
    // Items that kept their place keep their measures as they are; only the
    // ones past the first change are compared, so a page appended to a long
    // list costs its own items.
    const std::size_t same = items.sharedPrefix(m_retained);
    // Going from a, b, c, d to a, b, d, e with two shared, `arrived` is d and e: c loses its
    // measure while d keeps its own.
    QSet<const void *> arrived;
    arrived.reserve(qsizetype(items.size() - same));
    for (std::size_t i = same; i < items.size(); ++i)
        arrived.insert(items[i].item);
    for (std::size_t i = same; i < m_retained.size(); ++i) {
        const void *item = m_retained[i].item;
        if (!arrived.contains(item)) {
            m_retainedSet.remove(item);
            m_heights.remove(item);
        }
    }
    m_retainedSet.unite(arrived);
    m_retained = items;
    // A later item may get the same address, and height() would then skip binding it.
    if (!m_retainedSet.contains(m_measured))
        m_measured = nullptr;
    for (Entry &entry : m_entries)
        if (!m_retainedSet.contains(entry.item))
            entry.item = nullptr; // rebind on next placement
}

QList<QWidget *> PagedRowWidgetPool::inUse() const
{
    QList<QWidget *> out;
    for (const Entry &entry : m_entries)
        if (entry.used && !entry.holder->isHidden())
            out.append(entry.widget);
    return out;
}

const PagedRowWidgetPool::Entry *PagedRowWidgetPool::shown(const QString &key) const
{
    // A released entry keeps its old key, so `used` has to be checked as well.
    for (const Entry &entry : m_entries)
        if (entry.used && entry.key == key && !entry.holder->isHidden())
            return &entry;
    return nullptr;
}

QWidget *PagedRowWidgetPool::widgetFor(const QString &key) const
{
    const Entry *entry = shown(key);
    return entry ? entry->widget : nullptr;
}

QWidget *PagedRowWidgetPool::holderFor(const QString &key) const
{
    const Entry *entry = shown(key);
    return entry ? entry->holder : nullptr;
}

} // namespace orvat
