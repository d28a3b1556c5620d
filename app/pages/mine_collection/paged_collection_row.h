#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"

#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace orvat {

class MineCollectionFooter;

// One row of a collection's pooled list: an item's tile or the row at the end.
struct PagedCollectionRowData
{
    enum class Kind {
        item,
        end,            // "没有更多了"
        loadMoreFailed, // "加载更多失败，点击重试"
        footer,         // "加载更多", or a spinner while the page loads
    };

    Kind kind = Kind::item;
    QString key;
    std::shared_ptr<const void> item; // the state's copy; the same object while unchanged
    bool loadingMore = false;
    bool first = false; // flat lists draw no divider above the first row
    int measuredWidth = 0;
    int measuredHeight = 0;

    friend bool operator==(const PagedCollectionRowData &,
                           const PagedCollectionRowData &) = default;
};

// How a collection makes and fills its tiles, whatever the item type. A tile
// answers heightForWidth; `bind` gives a pooled tile another (or a newer) item.
struct PagedCollectionTiles
{
    std::function<QWidget *(QWidget *parent)> create;
    std::function<void(QWidget *tile, const void *item)> bind;
    std::function<QString(const void *item)> text; // what screen readers hear
};

struct PagedCollectionRowLook
{
    bool flat = false; // edge to edge with dividers; else inset cards with spacing
};

// A pooled row: the tile of an item, or the end of the list.
class PagedCollectionRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    static constexpr int sideInset = 16;
    static constexpr int cardGap = 12;

    PagedCollectionRowWidget(std::shared_ptr<const PagedCollectionTiles> tiles,
                             PagedCollectionRowLook look, QWidget *parent = nullptr);
    ~PagedCollectionRowWidget() override;

    void bind(const PagedCollectionRowData &row);
    const PagedCollectionRowData &row() const { return m_row; }
    // The tile of an item row; null for the other rows.
    QWidget *tile() const;
    // Content whose height changed on its own (pictures arriving).
    void remeasure() { scheduleHeightCheck(); }

signals:
    void loadMoreRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *content() const;
    void showOnly(QWidget *content);
    int contentHeight(int width) const override;
    Measure measure() const override;
    QRect contentRect(int width, int height) const;

    std::shared_ptr<const PagedCollectionTiles> m_tiles;
    PagedCollectionRowLook m_look;
    PagedCollectionRowData m_row;
    QWidget *m_tile = nullptr;
    QLabel *m_end = nullptr;
    QPushButton *m_retry = nullptr;
    MineCollectionFooter *m_footer = nullptr;
};

} // namespace orvat
