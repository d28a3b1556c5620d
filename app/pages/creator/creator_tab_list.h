#pragma once

#include "app/components/common/paged_list/orvat_paged_list.h"
#include "creator_tab_row_widget.h"
#include "creator_tab_rows.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace orvat {

template <typename Row> class RowListSource;

// The "动态" or "社区" page of a homepage: one virtualised list of pooled
// rows that the page fills from the view model. A pull at the top or F5
// runs `onRefresh`; `onNearEnd` runs whenever the list scrolls or grows to
// within its load-more distance of the end.
class CreatorTabList : public OrvatPagedList<CreatorTabRow>
{
public:
    static constexpr int endSpace = 32;

    CreatorTabList(std::shared_ptr<const CreatorTabRowActions> actions,
                   QWidget *parent = nullptr);
    ~CreatorTabList() override;

    std::function<void()> onRefresh;
    std::function<void()> onNearEnd;

    void setRows(std::vector<CreatorTabRow> rows);
    const std::vector<CreatorTabRow> &rows() const { return m_rows; }
    // The pooled rows in view, top to bottom.
    QList<CreatorTabRowWidget *> shownRows() const;
    // Pixels left below what the list shows.
    int distanceToEnd() const;

private:
    struct Made
    {
        std::shared_ptr<OrvatPagedListState> state;
        RowListSource<CreatorTabRow> *source = nullptr;
    };
    static Made makeState();
    CreatorTabList(Made made, std::shared_ptr<const CreatorTabRowActions> actions,
                   QWidget *parent);

    void publish();
    void checkNearEnd();

    RowListSource<CreatorTabRow> *m_source;
    std::vector<CreatorTabRow> m_rows;
    QHash<QString, std::pair<int, int>> m_measured;
};

} // namespace orvat
