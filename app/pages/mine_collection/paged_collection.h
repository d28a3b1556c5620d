#pragma once

#include "app/viewmodels/mine_collection/paged_collection_state.h"
#include "framework/async/spawn.h"
#include "paged_collection_row.h"

#include <QHash>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QStackedWidget;

namespace orvat {

class MineCollectionEmptyState;
class MineCollectionErrorState;
class OrvatPagedListView;
class ProviderContainer;
template <typename Row> class RowListSource;

struct PagedCollectionOptions
{
    QString objectName;
    QString glyph; // the empty state's icon
    QString emptyTitle;
    QString emptyMessage;
    // Used when a filter hides every loaded item; none: the empty texts.
    std::optional<QString> noMatchTitle;
    std::optional<QString> noMatchMessage;
    bool flat = false;          // edge-to-edge rows with dividers
    bool selfContained = false; // tiles draw their own edges
    bool bouncing = false;
    // The posts tabs: "没有更多了" at the end, the refresh-failure banner, and a
    // failed next page stops paging until the user retries.
    bool tabbed = false;
    bool background = false; // reloads for a new token run quietly
};

// What a collection shows at one moment, worked out from its state.
struct PagedCollectionView
{
    enum class Body { loading, error, empty, list };

    Body body = Body::loading;
    bool noMatch = false;
    bool banner = false;   // "刷新失败，点击重试"
    bool progress = false; // the thin line of a foreground refresh
    std::vector<PagedCollectionRowData> rows;
};

// The parts of PagedCollection that do not depend on the item type: the
// loading blocks, the error and empty states, the pooled list with its
// footer row, the refresh banner and the progress line.
class PagedCollectionFrame : public QWidget
{
    Q_OBJECT
public:
    ~PagedCollectionFrame() override;

    PagedCollectionView::Body shown() const { return m_view.body; }
    const PagedCollectionView &view() const { return m_view; }
    const PagedCollectionOptions &options() const { return m_options; }
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString errorMessage() const;
    QWidget *refreshProgress() const { return m_progress; }
    QPushButton *refreshBanner() const { return m_banner; }
    OrvatPagedListView *listView() const { return m_list; }
    // The pooled rows in view, top to bottom.
    QList<PagedCollectionRowWidget *> rowWidgets() const;

    // Pull to refresh, the retry and the banner: a reload that keeps what is
    // shown, reading fresh from the service.
    void refresh();
    // A token other than the last one reloads (queued behind a running one).
    void setReloadToken(qint64 token);

protected:
    PagedCollectionFrame(ProviderContainer &container, PagedCollectionOptions options,
                         QWidget *parent);

    void setUpList(std::shared_ptr<const PagedCollectionTiles> tiles);
    // Shows `view`; called after every change of the state.
    void present(PagedCollectionView view);
    ProviderContainer &container() const { return m_container; }

    virtual QCoro::Task<> reloadKeepingContent() = 0;
    virtual void newReloadToken() = 0;
    virtual void loadMore() = 0;
    // Paging starts when less than this is left below the view.
    virtual bool shouldLoadMore(int remaining) const = 0;

    void resizeEvent(QResizeEvent *event) override;

private:
    void checkLoadMore();
    void publishRows();

    ProviderContainer &m_container;
    PagedCollectionOptions m_options;
    PagedCollectionView m_view;
    std::optional<qint64> m_reloadToken;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    MineCollectionErrorState *m_error;
    MineCollectionEmptyState *m_empty;
    OrvatPagedListView *m_list = nullptr;
    RowListSource<PagedCollectionRowData> *m_source = nullptr;
    QHash<QString, std::pair<int, int>> m_measured;
    QPushButton *m_banner;
    QWidget *m_progress;
    bool m_checkQueued = false;
};

// The tiles of a collection of `Item`.
template <typename Item> struct PagedCollectionItemTiles
{
    std::function<QWidget *(QWidget *parent)> create;
    std::function<void(QWidget *tile, const Item &item)> bind;
    std::function<QString(const Item &item)> text = {};
};

// A collection list: a PagedCollectionState shown through the frame. It loads
// (the saved page first) as soon as it is made; closing it drops whatever is
// still in flight.
template <typename Item> class PagedCollection : public PagedCollectionFrame
{
public:
    PagedCollection(ProviderContainer &container, PagedCollectionOptions options,
                    PagedCollectionSources<Item> sources, PagedCollectionItemTiles<Item> tiles,
                    QWidget *parent = nullptr)
        : PagedCollectionFrame(container, options, parent)
        , m_state(new PagedCollectionState<Item>(std::move(sources),
                                                 options.tabbed
                                                     ? PagedCollectionPaging::StopsOnFailure
                                                     : PagedCollectionPaging::Flowing,
                                                 this))
    {
        auto erased = std::make_shared<PagedCollectionTiles>();
        erased->create = tiles.create;
        erased->bind = [bind = tiles.bind](QWidget *tile, const void *item) {
            bind(tile, *static_cast<const Item *>(item));
        };
        if (tiles.text)
            erased->text = [text = tiles.text](const void *item) {
                return text(*static_cast<const Item *>(item));
            };
        setUpList(std::move(erased));
        QObject::connect(m_state, &PagedCollectionSignals::changed, this, [this] { showState(); });
        QObject::connect(m_state, &PagedCollectionSignals::loadMoreFailed, this,
                         [this] { loadMoreFailed(); });
        PagedCollectionReload first;
        first.restoreSaved = true;
        spawn(m_state->reload(first), QStringLiteral("mine_collection.load"));
        showState();
    }

    PagedCollectionState<Item> &state() const { return *m_state; }
    // Removes, in place, every loaded item with the key of `item`.
    void remove(const Item &item) { m_state->remove(m_state->keyOf(item)); }
    void setFilter(std::function<bool(const Item &)> filter)
    {
        m_state->setFilter(std::move(filter));
        showState();
    }

protected:
    QCoro::Task<> reloadKeepingContent() override
    {
        PagedCollectionReload options;
        options.preserveContent = true;
        return m_state->reload(options);
    }
    void newReloadToken() override
    {
        spawn(m_state->reloadForNewToken(options().background),
              QStringLiteral("mine_collection.token"));
    }
    void loadMore() override { spawn(m_state->loadMore(), QStringLiteral("mine_collection.more")); }
    bool shouldLoadMore(int remaining) const override
    {
        return m_state->hasMore() && m_state->shouldLoadMore(remaining);
    }

private:
    void loadMoreFailed();
    void showState()
    {
        PagedCollectionView view;
        const PagedCollectionState<Item> &s = *m_state;
        const auto visible = s.visibleItems();
        view.progress = s.showsRefreshProgress();
        if (s.isLoading()) {
            view.body = PagedCollectionView::Body::loading;
        } else if (s.hasError() && s.heldItems().empty()) {
            view.body = PagedCollectionView::Body::error;
        } else if (visible.empty()) {
            view.body = PagedCollectionView::Body::empty;
            view.noMatch = s.hasNoMatch();
        } else {
            view.body = PagedCollectionView::Body::list;
            view.banner = options().tabbed && s.hasError() && !s.isRefreshing();
            view.rows.reserve(visible.size() + 1);
            for (const auto &item : visible) {
                PagedCollectionRowData row;
                row.key = s.keyOf(*item);
                row.item = item;
                row.first = view.rows.empty();
                view.rows.push_back(std::move(row));
            }
            if (s.hasMore() || options().tabbed) {
                PagedCollectionRowData end;
                if (options().tabbed && !s.hasMore())
                    end.kind = PagedCollectionRowData::Kind::end;
                else if (s.hasLoadMoreFailed())
                    end.kind = PagedCollectionRowData::Kind::loadMoreFailed;
                else
                    end.kind = PagedCollectionRowData::Kind::footer;
                end.loadingMore = s.isLoadingMore();
                end.key = QStringLiteral("\x1f"
                                         "end");
                view.rows.push_back(std::move(end));
            }
        }
        present(std::move(view));
    }

    PagedCollectionState<Item> *m_state;
};

// Says so in a toast: "加载更多失败，请稍后重试".
void showLoadMoreFailure(QWidget *context);

template <typename Item> void PagedCollection<Item>::loadMoreFailed()
{
    showLoadMoreFailure(this);
}

} // namespace orvat
