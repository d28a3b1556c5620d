#pragma once

#include "paged_list_rows.h"

#include <QAbstractListModel>
#include <functional>

namespace orvat {

// The rows of a paged list as an item model, one row per item plus the
// status rows around them. New rows arrive as removals and insertions of the
// rows that differ, so a view keeps its position and current row; an item
// whose value changed is reported as changed data.
//
// Items that share their storage with the ones shown (a page appended to
// them) are taken as they are, unread: an appended page costs its own rows and
// arrives as one insertion after the items.
class OrvatPagedListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        RowKindRole = Qt::UserRole + 1, // PagedRowKind as int
    };

    explicit OrvatPagedListModel(QObject *parent = nullptr);
    ~OrvatPagedListModel() override;

    // What screen readers hear for an item.
    void setItemText(std::function<QString(const void *item)> text);
    void setEmptyText(const QString &text);
    const QString &emptyText() const { return m_emptyText; }

    // Shows `rows`, whose items live in the pages `keepAlive` holds.
    void setRows(PagedRowSections rows, std::vector<std::shared_ptr<const void>> keepAlive);

    const std::vector<PagedRow> &rows() const { return m_rows; }
    const PagedRow &row(int index) const { return m_rows.at(std::size_t(index)); }
    // The first row of `kind`, or -1.
    int rowOf(PagedRowKind kind) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QString textOf(const PagedRow &row) const;
    // Replaces the rows from `from` on with `next`.
    void replaceRowsFrom(std::size_t from, std::vector<PagedRow> next);

    std::vector<PagedRow> m_rows;
    std::size_t m_above = 0;  // status rows before the items
    PagedListEntries m_items; // the entries of the item rows
    std::vector<std::shared_ptr<const void>> m_keepAlive;
    std::function<QString(const void *)> m_itemText;
    QString m_emptyText;
};

} // namespace orvat
