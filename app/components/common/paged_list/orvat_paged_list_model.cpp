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

void OrvatPagedListModel::setRows(std::vector<PagedRow> next,
                                  std::vector<std::shared_ptr<const void>> keepAlive)
{
    // The old pages stay alive until the views have let go of their rows.
    const auto previousPages = std::exchange(m_keepAlive, std::move(keepAlive));

    const std::size_t oldSize = m_rows.size();
    const std::size_t newSize = next.size();
    std::size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && m_rows[prefix].sameRowAs(next[prefix]))
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           m_rows[oldSize - 1 - suffix].sameRowAs(next[newSize - 1 - suffix]))
        ++suffix;

    if (oldSize - suffix > prefix) {
        beginRemoveRows({}, int(prefix), int(oldSize - suffix - 1));
        m_rows.erase(m_rows.begin() + qsizetype(prefix), m_rows.end() - qsizetype(suffix));
        endRemoveRows();
    }
    if (newSize - suffix > prefix) {
        beginInsertRows({}, int(prefix), int(newSize - suffix - 1));
        m_rows.insert(m_rows.begin() + qsizetype(prefix), next.begin() + qsizetype(prefix),
                      next.end() - qsizetype(suffix));
        endInsertRows();
    }

    int firstChanged = -1;
    int lastChanged = -1;
    for (std::size_t i = 0; i < newSize; ++i) {
        if (m_rows[i].entry.item == next[i].entry.item)
            continue;
        m_rows[i] = next[i];
        if (firstChanged < 0)
            firstChanged = int(i);
        lastChanged = int(i);
    }
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged), index(lastChanged));
}

int OrvatPagedListModel::rowOf(PagedRowKind kind) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == kind)
            return int(i);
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
