#pragma once

#include "app/components/common/paged_list/orvat_paged_list.h"
#include "public_profile_row_widget.h"
#include "public_profile_rows.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace orvat {

template <typename Row> class RowListSource;
class PublicProfileTop;

// A profile's one virtualised list: the top (header, facts, the posts'
// heading) scrolls with the pooled post rows and the load-more row. A pull
// at the top or F5 runs `onRefresh`.
class PublicProfileList : public OrvatPagedList<PublicProfileRow>
{
public:
    PublicProfileList(PublicProfileTop *top, std::shared_ptr<const PublicProfileRowActions> actions,
                      QWidget *parent = nullptr);
    ~PublicProfileList() override;

    std::function<void()> onRefresh;

    void setRows(std::vector<PublicProfileRow> rows);
    const std::vector<PublicProfileRow> &rows() const { return m_rows; }
    PublicProfileTop *top() const { return m_top; }
    // The pooled rows in view, top to bottom.
    QList<PublicProfileRowWidget *> shownRows() const;

private:
    struct Made
    {
        std::shared_ptr<OrvatPagedListState> state;
        RowListSource<PublicProfileRow> *source = nullptr;
    };
    static Made makeState();
    PublicProfileList(Made made, PublicProfileTop *top,
                      std::shared_ptr<const PublicProfileRowActions> actions, QWidget *parent);

    void publish();

    RowListSource<PublicProfileRow> *m_source;
    PublicProfileTop *m_top;
    std::vector<PublicProfileRow> m_rows;
    QHash<QString, std::pair<int, int>> m_measured;
};

} // namespace orvat
