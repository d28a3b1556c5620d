/*
 * Turns each new set of row sections into the smallest run of removals and insertions it can find
 * by matching rows from both ends. setRows() works out which leading rows can stay unread, and
 * replaceRowsFrom() compares the rest, signals the views and refreshes the rows that stayed. The
 * text, flag and lookup methods read the resulting rows on demand.
 */
#include "orvat_paged_list_model.h"

namespace orvat {

OrvatPagedListModel::OrvatPagedListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

OrvatPagedListModel::~OrvatPagedListModel() = default;

void OrvatPagedListModel::setItemText(std::function<QString(const void *)> text)
{
    m_itemText = std::move(text);
}

void OrvatPagedListModel::setEmptyText(const QString &text)
{
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    if (const int row = rowOf(PagedRowKind::Empty); row >= 0)
        emit dataChanged(index(row), index(row));
}

void OrvatPagedListModel::setRows(PagedRowSections next,
                                  std::vector<std::shared_ptr<const void>> keepAlive)
{
    // The old pages stay alive until the views have let go of their rows.
    const auto previousPages = std::exchange(m_keepAlive, std::move(keepAlive));

    // Item rows can be kept unread only if the status rows above them are unchanged; otherwise the
    // items would shift, so everything is compared from row 0.
    const bool aboveStands =
        next.above.size() == m_above &&
        std::equal(next.above.begin(), next.above.end(), m_rows.begin(),
                   [](const PagedRow &a, const PagedRow &b) { return a.sameRowAs(b); });
    const std::size_t keptItems = aboveStands ? next.items.sharedPrefix(m_items) : 0;
    // With 1 row above, 20 items and 1 row below, a list grown to 40 items on the same storage
    // gives from = 21: only the 20 new items and the row below are built and compared.
    const std::size_t from = aboveStands ? m_above + keptItems : 0;

    std::vector<PagedRow> rows;
    rows.reserve((aboveStands ? 0 : next.above.size()) + next.items.size() - keptItems +
                 next.below.size());
    if (!aboveStands)
        rows.insert(rows.end(), next.above.begin(), next.above.end());
    for (std::size_t i = keptItems; i < next.items.size(); ++i)
        rows.push_back({PagedRowKind::Item, next.items[i]});
    rows.insert(rows.end(), next.below.begin(), next.below.end());

    // Kept in step with m_rows, as rowOf() finds the items by m_above and the size of m_items.
    m_above = next.above.size();
    m_items = std::move(next.items);
    replaceRowsFrom(from, std::move(rows));
}

void OrvatPagedListModel::replaceRowsFrom(std::size_t from, std::vector<PagedRow> next)
{
    const auto at = [from](std::size_t i) { return qsizetype(from + i); };
    const std::size_t oldSize = m_rows.size() - from;
    const std::size_t newSize = next.size();
    std::size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && m_rows[from + prefix].sameRowAs(next[prefix]))
        ++prefix;
    // The suffix stops where the prefix ended, so no row is matched twice, even with equal
    // neighbours. Old A B C D against new A X D gives prefix 1 and suffix 1: rows 1 to 2 are
    // removed, then X is inserted at row 1.
    std::size_t suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           m_rows[from + oldSize - 1 - suffix].sameRowAs(next[newSize - 1 - suffix]))
        ++suffix;

    // Removal comes first, so the insertion below starts at the same index, prefix, in the
    // shortened list. Each change of m_rows must stay between its begin and end calls for views to
    // follow it.
    if (oldSize - suffix > prefix) {
        beginRemoveRows({}, int(at(prefix)), int(at(oldSize - suffix - 1)));
        m_rows.erase(m_rows.begin() + at(prefix), m_rows.end() - qsizetype(suffix));
        endRemoveRows();
    }
    if (newSize - suffix > prefix) {
        beginInsertRows({}, int(at(prefix)), int(at(newSize - suffix - 1)));
        m_rows.insert(m_rows.begin() + at(prefix), next.begin() + qsizetype(prefix),
                      next.end() - qsizetype(suffix));
        endInsertRows();
    }

    int firstChanged = -1;
    int lastChanged = -1;
    for (std::size_t i = 0; i < newSize; ++i) {
        // Jumps from the end of the prefix to the start of the suffix. If nothing was inserted the
        // two coincide and i stays put.
        if (i == prefix)
            i = std::max(i, newSize - suffix); // just inserted
        if (i >= newSize)
            break;
        PagedRow &row = m_rows[from + i];
        // The same row may now have its item at another address. The new pointer must be taken
        // even if the value looks the same, because the page behind the old one may be released
        // when setRows() returns.
        if (row.entry.item == next[i].entry.item)
            continue;
        row = next[i];
        if (firstChanged < 0)
            firstChanged = int(at(i));
        lastChanged = int(at(i));
    }
    // One range covers the first to the last changed row, so unchanged rows between them are
    // reported too.
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged), index(lastChanged));
}

int OrvatPagedListModel::rowOf(PagedRowKind kind) const
{
    if (kind == PagedRowKind::Item)
        return m_items.empty() ? -1 : int(m_above);
    // Status rows sit only above and below the items.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Steps over the items in one go, hence the bounds test after it: with 1 row above and 500
        // items, only row 0 and the rows from 501 on are looked at.
        if (i == m_above)
            i += m_items.size();
        if (i < m_rows.size() && m_rows[i].kind == kind)
            return int(i);
    }
    return -1;
}

int OrvatPagedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OrvatPagedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const PagedRow &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return textOf(row);
    case RowKindRole:
        return int(row.kind);
    default:
        return {};
    }
}

Qt::ItemFlags OrvatPagedListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return Qt::NoItemFlags;
    // Rows that take no action get no flags, so a view treats them as disabled and cannot select
    // them.
    return isPagedRowActionable(m_rows[std::size_t(index.row())].kind)
               ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
               : Qt::NoItemFlags;
}

QString OrvatPagedListModel::textOf(const PagedRow &row) const
{
    switch (row.kind) {
    case PagedRowKind::Item:
        return m_itemText ? m_itemText(row.entry.item) : QString();
    case PagedRowKind::Empty:
        return m_emptyText;
    case PagedRowKind::FirstLoading:
    case PagedRowKind::LoadingMore:
        return QStringLiteral("正在加载");
    default:
        return pagedRowText(row.kind);
    }
}

} // namespace orvat
