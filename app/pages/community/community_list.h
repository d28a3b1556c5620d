#pragma once

#include "community_header.h"
#include "community_row_widget.h"
#include "community_rows.h"

#include <QHash>
#include <QWidget>
#include <memory>
#include <vector>

class QPushButton;

namespace orvat {

template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// The footer under the posts: an outlined "加载更多", "加载中…" while the
// next page loads, or nothing.
class CommunityListFooter : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityListFooter(QWidget *parent = nullptr);

    void set(CommunityFooter footer);
    QPushButton *button() const { return m_button; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void loadMore();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_button;
};

// The community page's one virtualised list: the header (cover, name,
// counts, description, sorts, the report tasks' entry), the post rows,
// pooled and rebound as it scrolls, and the footer. The state pages it; a
// pull at the top or F5 runs `onRefresh`.
class CommunityList : public QWidget
{
    Q_OBJECT
public:
    CommunityList(std::shared_ptr<const CommunityRowActions> actions, QWidget *parent = nullptr);
    ~CommunityList() override;

    std::function<void()> onRefresh;

    void setRows(std::vector<CommunityRow> rows);
    const std::vector<CommunityRow> &rows() const { return m_rows; }
    void setFooter(CommunityFooter footer);

    CommunityHeader *header() const { return m_header; }
    CommunityListFooter *footer() const { return m_footer; }
    OrvatPagedList<CommunityRow> *list() const { return m_list; }
    // The pooled rows in view, top to bottom.
    QList<CommunityRowWidget *> rowWidgets() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void publish();
    int fillHeight() const;

    std::shared_ptr<const CommunityRowActions> m_actions;
    RowListSource<CommunityRow> *m_source;
    OrvatPagedList<CommunityRow> *m_list;
    CommunityHeader *m_header;
    CommunityListFooter *m_footer;
    std::vector<CommunityRow> m_rows;
    QHash<QString, std::pair<int, int>> m_measured;
    int m_fillHeight = 0;
};

} // namespace orvat
