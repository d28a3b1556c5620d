#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QListView>

namespace orvat {

// The last row of a painted list while more pages exist: "加载更多", or a
// loading row while they load.
enum class PaintedListFooter { none, loadMore, loading };

// The rows of a painted list and its footer row. Subclasses say what a row
// reads (DisplayRole and Qt::AccessibleTextRole alike).
class PaintedRowModelBase : public QAbstractListModel
{
public:
    using Footer = PaintedListFooter;
    using QAbstractListModel::QAbstractListModel;

    Footer footer() const { return m_footer; }
    bool isFooter(int row) const { return m_footer != Footer::none && row == rowsSize(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

protected:
    virtual int rowsSize() const = 0;
    virtual QString rowText(int row) const = 0;
    virtual QString footerText(Footer footer) const = 0;
    void setFooter(Footer footer) { m_footer = footer; }

private:
    Footer m_footer = Footer::none;
};

template <typename Row> class PaintedRowModel : public PaintedRowModelBase
{
public:
    using PaintedRowModelBase::PaintedRowModelBase;

    void setRows(QList<Row> rows, Footer footer)
    {
        beginResetModel();
        m_rows = std::move(rows);
        setFooter(footer);
        endResetModel();
    }
    const QList<Row> &rows() const { return m_rows; }
    // The row at `row`, or null for the footer and outside the list.
    const Row *rowAt(int row) const
    {
        return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
    }

protected:
    int rowsSize() const override { return int(m_rows.size()); }

private:
    QList<Row> m_rows;
};

// A flat list of painted rows over a PaintedRowModelBase. A click on a row,
// or Enter or Space on it, activates it (the footer loads more); the wheel
// turned up past the top, or F5, asks for a refresh.
class PaintedRowListView : public QListView
{
    Q_OBJECT
public:
    static constexpr int pullDistance = 80;

    // `accessibleName` names the list to assistive technology.
    PaintedRowListView(const QString &accessibleName, QWidget *parent);

    // Acts on `row` as a click there does.
    void activateRow(int row);

signals:
    void loadMoreRequested();
    void refreshRequested();

protected:
    // The model the view shows; the subclass sets it once, in its constructor.
    void setRowModel(PaintedRowModelBase *model);
    // A row that is not the footer was activated.
    virtual void activateItem(int row) = 0;
    // A left click released on `row` at `position`; activates it by default.
    virtual void clickRow(int row, const QPointF &position);
    // A key pressed on the current `row`; true when it was handled.
    virtual bool keyOnRow(int row, QKeyEvent *event);
    // Whether a sideways turn of the wheel is left to the page (to turn its tabs).
    void passSidewaysWheel(bool pass) { m_passSideways = pass; }

    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    PaintedRowModelBase *m_rowModel = nullptr;
    qreal m_pulled = 0;
    bool m_passSideways = false;
};

} // namespace orvat
