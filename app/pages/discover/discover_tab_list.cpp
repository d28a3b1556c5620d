/*
 * Keeps the paged list of one sub-tab in step with its state. showState stores a copy of the state
 * and calls publish, which updates header and footer, works out the free height, builds the rows
 * and hands them to the source. Row widgets feed back into this: a height they ask for is stored
 * under the row's key and publish runs again, so the next rows carry it. A resize publishes too,
 * but just when the free height changes.
 */
#include "discover_tab_list.h"

#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/viewmodels/discover/discover_tab_state.h"
#include "discover_list_header.h"
#include "app/components/common/paged_list/row_list_source.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

DiscoverTabList::DiscoverTabList(int tab, std::shared_ptr<const DiscoverRowActions> actions,
                                 QWidget *parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_actions(std::move(actions))
    , m_source(nullptr)
    , m_list(nullptr)
    , m_header(new DiscoverListHeader(tab == int(DiscoverSubTab::following)))
    , m_footer(new DiscoverListFooter)
    , m_state(std::make_unique<DiscoverTabState>())
{
    setObjectName(QStringLiteral("discover-scroll-%1").arg(tab));
    auto source = std::make_unique<RowListSource<DiscoverRow>>();
    // The pointer is taken before ownership moves into the list state below; publish later pushes
    // rows through it without owning the source.
    m_source = source.get();
    // onRefresh is looked up when the reload happens, so it can be assigned after construction or
    // left empty.
    m_source->setOnReload([this] {
        if (onRefresh)
            onRefresh();
    });
    auto state = std::make_shared<OrvatPagedListState>(std::move(source));
    std::shared_ptr<const DiscoverRowActions> handlers = m_actions;
    OrvatWidgetRows<DiscoverRow, DiscoverRowWidget> rows{
        .create =
            [this, handlers](QWidget *parent) {
                auto *row = new DiscoverRowWidget(handlers, parent);
                // Widgets are pooled and rebound, so the height is filed under the row's key and
                // not the widget. Publishing at once puts it into the row data.
                connect(row, &DiscoverRowWidget::heightWanted, this,
                        [this](const QString &key, int width, int height) {
                            m_measured.insert(key, {width, height});
                            publish();
                        });
                return row;
            },
        .bind = [](DiscoverRowWidget &widget, const DiscoverRow &row) { widget.bind(row); },
        .text = [](const DiscoverRow &row) {
            // Among the other kinds a title is set just for section titles, so skeleton, status
            // and community rows yield an empty text.
            return row.kind == DiscoverRow::Kind::post ? row.post.title : row.title;
        },
    };
    m_list = new OrvatPagedList<DiscoverRow>(std::move(state), std::move(rows), this);
    m_list->setObjectName(QStringLiteral("discover-list-%1").arg(tab));
    m_list->setEndOfListShown(false);
    m_list->setHeaderWidget(m_header);
    m_list->setFooterWidget(m_footer);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    connect(m_header->notice(), &DiscoverNotice::retry, this, [this] {
        if (onRefresh)
            onRefresh();
    });
    if (DiscoverFollowingHeader *following = m_header->following())
        connect(following, &DiscoverFollowingHeader::moreCreators, this, [this] {
            if (onMoreCreators)
                onMoreCreators();
        });
    connect(m_footer, &DiscoverListFooter::loadMore, this, [this] {
        if (m_actions->loadMore)
            m_actions->loadMore();
    });
    // Comes last because publish uses the list's viewport, the header, the footer and the source,
    // which must all exist by now.
    publish();
}

DiscoverTabList::~DiscoverTabList() = default;

QList<DiscoverRowWidget *> DiscoverTabList::rowWidgets() const
{
    QList<DiscoverRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<DiscoverRowWidget *>(widget))
            out.append(row);
    }
    // The list's widget order need not match the screen, so the rows are sorted by their y
    // position.
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

void DiscoverTabList::showState(const DiscoverTabState &state)
{
    // An equal state is dropped here, which spares rebuilding the rows.
    if (m_published && *m_state == state)
        return;
    *m_state = state;
    publish();
}

void DiscoverTabList::publish()
{
    const DiscoverTabState &state = *m_state;
    // Until the first load a message is shown as the failed row; passing it on here as well would
    // show it twice.
    m_header->setMessage(state.hasLoaded ? state.message : std::nullopt);
    if (DiscoverFollowingHeader *following = m_header->following())
        following->setAuthors(followingHeaderAuthors(state.posts));
    headerChanged(m_header);

    const bool feed = m_tab != int(DiscoverSubTab::communities);
    // The communities tab never gets the footer, as its section title offers the next page.
    m_footer->set(feed && state.hasLoaded && state.hasMore, state.isLoadingMore);
    headerChanged(m_footer);

    const int width = m_list->viewport()->width();
    // Header and footer must have their new content before this, since their heights are
    // subtracted. A viewport of 700 with a header of 60 and a footer of 40 leaves 600; when they
    // need more than the viewport, the result is 0.
    m_fillHeight = std::max(0, m_list->viewport()->height() - m_header->heightForWidth(width) -
                                   m_footer->heightForWidth(width));
    m_rows = discoverRows(m_tab, state);
    // Gathers the measurements whose key is still among the new rows; it replaces m_measured after
    // the loop, so the map cannot outgrow the list.
    QHash<QString, std::pair<int, int>> measured;
    for (DiscoverRow &row : m_rows) {
        if (row.kind == DiscoverRow::Kind::failed || row.kind == DiscoverRow::Kind::emptyPosts ||
            row.kind == DiscoverRow::Kind::emptyCommunities)
            row.fillHeight = m_fillHeight;
        if (const auto it = m_measured.constFind(row.key); it != m_measured.constEnd()) {
            row.measuredWidth = it->first;
            row.measuredHeight = it->second;
            measured.insert(row.key, *it);
        }
    }
    // Rows that left the list forget what they asked for.
    m_measured = std::move(measured);
    m_published = true;
    m_source->setRows(m_rows);
}

// The list measures its header and footer again when they ask for it.
void DiscoverTabList::headerChanged(QWidget *part)
{
    // Posted and not sent, so the request is handled once control is back in the event loop. Qt
    // takes ownership of the event.
    QCoreApplication::postEvent(part, new QEvent(QEvent::LayoutRequest));
}

void DiscoverTabList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = m_list->viewport()->width();
    // Same sum as in publish. A new width can change it as well, through heightForWidth, so both
    // dimensions matter. If the result is still m_fillHeight, the published rows stay valid and
    // are kept.
    const int fill = std::max(0, m_list->viewport()->height() - m_header->heightForWidth(width) -
                                     m_footer->heightForWidth(width));
    if (fill != m_fillHeight)
        publish();
}

} // namespace orvat
