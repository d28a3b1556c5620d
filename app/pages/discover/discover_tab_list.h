#pragma once

#include "discover_row_widget.h"
#include "discover_rows.h"

#include <QHash>
#include <QWidget>
#include <memory>

namespace orvat {

template <typename Item> class OrvatPagedList;
class DiscoverListFooter;
class DiscoverListHeader;
template <typename Row> class RowListSource;
struct DiscoverTabState;

// One sub-tab of the discover page: a single virtualised list whose header
// holds the notice (and, on the following tab, the authors' strip), whose
// rows are the tab's cards and status blocks, and whose footer pages on. The
// list pages only through the footer and the community section's button; a
// pull at the top or F5 runs `onRefresh`.
class DiscoverTabList : public QWidget
{
    Q_OBJECT
public:
    DiscoverTabList(int tab, std::shared_ptr<const DiscoverRowActions> actions,
                    QWidget *parent = nullptr);
    ~DiscoverTabList() override;

    std::function<void()> onRefresh;
    std::function<void()> onMoreCreators;

    void showState(const DiscoverTabState &state);

    int tab() const { return m_tab; }
    OrvatPagedList<DiscoverRow> *list() const { return m_list; }
    DiscoverListHeader *header() const { return m_header; }
    DiscoverListFooter *footer() const { return m_footer; }
    // The pooled rows in view, top to bottom.
    QList<DiscoverRowWidget *> rowWidgets() const;
    const std::vector<DiscoverRow> &rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void publish();
    void headerChanged(QWidget *part);

    int m_tab;
    std::shared_ptr<const DiscoverRowActions> m_actions;
    RowListSource<DiscoverRow> *m_source;
    OrvatPagedList<DiscoverRow> *m_list;
    DiscoverListHeader *m_header;
    DiscoverListFooter *m_footer;
    std::unique_ptr<DiscoverTabState> m_state;
    std::vector<DiscoverRow> m_rows;
    // Heights rows in view asked for, by row key: (width, height).
    QHash<QString, std::pair<int, int>> m_measured;
    int m_fillHeight = 0;
    bool m_published = false;
};

} // namespace orvat
