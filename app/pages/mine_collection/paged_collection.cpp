/*
 * Shows a paged collection as one of four stacked views, loading, error, empty or list, with a
 * refresh-failed banner and a progress line laid over the top. State comes in through present(),
 * which picks the view and publishes the rows. Heights measured by the row widgets come back
 * through a signal and publish the same rows again with those heights. Scrolling, a changed scroll
 * range and each publishing lead to checkLoadMore(), which decides whether to load another page.
 * setUpList() has to run before the first present(), because it makes the list and the row source.
 */
#include "paged_collection.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "app/services/offline/refresh_primary_page.h"
#include "mine_collection_states.h"

#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

QString rowText(const PagedCollectionTiles &tiles, const PagedCollectionRowData &row)
{
    // There is no default case, so a compiler can warn when a new kind is added without a text;
    // the return after the switch covers values outside the enum.
    switch (row.kind) {
    case PagedCollectionRowData::Kind::item:
        // The text callback is optional; without it an item's text is empty.
        return tiles.text ? tiles.text(row.item.get()) : QString();
    case PagedCollectionRowData::Kind::end:
        return QStringLiteral("没有更多了");
    case PagedCollectionRowData::Kind::loadMoreFailed:
        return QStringLiteral("加载更多失败，点击重试");
    case PagedCollectionRowData::Kind::footer:
        return row.loadingMore ? QStringLiteral("正在加载") : QStringLiteral("加载更多");
    }
    return {};
}

} // namespace

void showLoadMoreFailure(QWidget *context)
{
    OrvatToast::show(context, QStringLiteral("加载更多失败，请稍后重试"), OrvatToastType::Error);
}

// The options are moved into m_options, so what follows reads the member and not the emptied
// parameter. The banner and the progress line are children of the frame but not in its layout,
// which lets them lie over the stack without pushing it down.
PagedCollectionFrame::PagedCollectionFrame(ProviderContainer &container,
                                           PagedCollectionOptions options, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_options(std::move(options))
    , m_stack(new QStackedWidget(this))
    , m_loading(new MineCollectionLoadingState(m_stack))
    , m_error(new MineCollectionErrorState(QStringLiteral("内容暂时加载失败"), m_stack))
    , m_empty(new MineCollectionEmptyState(m_options.glyph, m_stack))
    , m_banner(new QPushButton(QStringLiteral("刷新失败，点击重试"), this))
    , m_progress(new QWidget(this))
{
    setObjectName(m_options.objectName);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_empty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // The error view's button and the banner lead to the same refresh().
    connect(m_error, &MineCollectionErrorState::retryRequested, this,
            &PagedCollectionFrame::refresh);

    m_banner->setObjectName(QStringLiteral("mine-collection-refresh-failed"));
    OrvatTheme::applyButtonVariant(m_banner, OrvatButtonVariant::Text);
    m_banner->setAutoFillBackground(true);
    connect(m_banner, &QPushButton::clicked, this, &PagedCollectionFrame::refresh);
    m_banner->hide();

    // A thin line over the top while a reload the user sees runs.
    m_progress->setObjectName(QStringLiteral("groups-refresh-progress"));
    m_progress->setAccessibleName(QStringLiteral("正在刷新"));
    // The line lies over the banner's top edge, and presses there should still reach the banner.
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->setAutoFillBackground(true);
    QPalette bar = m_progress->palette();
    bar.setColor(QPalette::Window, OrvatColors::brand);
    m_progress->setPalette(bar);
    m_progress->hide();
}

PagedCollectionFrame::~PagedCollectionFrame() = default;

void PagedCollectionFrame::setUpList(std::shared_ptr<const PagedCollectionTiles> tiles)
{
    auto source = std::make_unique<RowListSource<PagedCollectionRowData>>();
    // The list state takes ownership of the source below, so this plain pointer is kept first; it
    // is valid only as long as that state lives.
    m_source = source.get();
    m_source->setOnReload([this] { refresh(); });
    auto listState = std::make_shared<OrvatPagedListState>(std::move(source));
    const PagedCollectionRowLook look{m_options.flat};
    OrvatWidgetRows<PagedCollectionRowData, PagedCollectionRowWidget> rows{
        .create =
            [this, tiles, look](QWidget *parent) {
                auto *row = new PagedCollectionRowWidget(tiles, look, parent);
                connect(row, &PagedCollectionRowWidget::heightWanted, this,
                        [this](const QString &key, int width, int height) {
                            // A row reports the height it needs at a given width. It is stored
                            // under the row's key, not in the widget, and publishing again hands
                            // it to the list with the row's data.
                            m_measured.insert(key, {width, height});
                            publishRows();
                        });
                connect(row, &PagedCollectionRowWidget::loadMoreRequested, this,
                        [this] { loadMore(); });
                return row;
            },
        .bind = [](PagedCollectionRowWidget &widget,
                   const PagedCollectionRowData &row) { widget.bind(row); },
        .text = [tiles](const PagedCollectionRowData &row) { return rowText(*tiles, row); },
    };
    m_list =
        new OrvatPagedList<PagedCollectionRowData>(std::move(listState), std::move(rows), m_stack);
    m_list->setObjectName(m_options.objectName + QStringLiteral("-list"));
    // The list's own end and failure displays are off because this frame has its own: rows for the
    // end and for a failed next page, and the banner for a failed refresh.
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    // The bottom inset and one cardGap come to 24 pixels together.
    if (!m_options.flat)
        m_list->setInsets(QMargins(0, 12, 0, 24 - PagedCollectionRowWidget::cardGap));
    m_stack->addWidget(m_list);

    QScrollBar *scroll = m_list->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this, &PagedCollectionFrame::checkLoadMore);
    // The range also changes without a scroll, for example when rows arrive or the window grows,
    // and that can bring the end into view.
    connect(scroll, &QScrollBar::rangeChanged, this, &PagedCollectionFrame::checkLoadMore);
}

// Gives the visible rows from top to bottom. They are sorted by position, so the result doesn't
// depend on the order in which the list holds its widgets.
QList<PagedCollectionRowWidget *> PagedCollectionFrame::rowWidgets() const
{
    QList<PagedCollectionRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<PagedCollectionRowWidget *>(widget); row && row->isVisible())
            out.append(row);
    }
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

QString PagedCollectionFrame::emptyTitle() const
{
    return m_empty->title();
}

QString PagedCollectionFrame::emptyMessage() const
{
    return m_empty->message();
}

QString PagedCollectionFrame::errorMessage() const
{
    return m_error->message();
}

void PagedCollectionFrame::refresh()
{
    // The stored copies handed in are ignored; a refresh goes through reloadKeepingContent()
    // either way.
    std::function<QCoro::Task<>(StoredCopies)> reload = [this](StoredCopies) {
        return reloadKeepingContent();
    };
    spawn(refreshPrimaryPage<void>(m_container, std::move(reload)),
          QStringLiteral("mine_collection.refresh"));
}

void PagedCollectionFrame::setReloadToken(qint64 token)
{
    // The first token is only remembered. With 5, 5 and 6 in turn, the first is stored, the second
    // changes nothing, and the third calls newReloadToken().
    const bool first = !m_reloadToken;
    if (!first && *m_reloadToken == token)
        return;
    // Stored before newReloadToken() runs, so a call from within it with the same token returns
    // early.
    m_reloadToken = token;
    if (!first)
        newReloadToken();
}

void PagedCollectionFrame::present(PagedCollectionView view)
{
    // Replaced first, as publishRows() and checkLoadMore() read m_view and not the parameter.
    m_view = std::move(view);
    m_progress->setVisible(m_view.progress);
    m_banner->setVisible(m_view.banner);
    switch (m_view.body) {
    case PagedCollectionView::Body::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case PagedCollectionView::Body::error:
        m_stack->setCurrentWidget(m_error);
        break;
    case PagedCollectionView::Body::empty: {
        // The no-match title and message are each optional and fall back separately: with only a
        // title set, it appears above the usual empty message.
        const bool noMatch = m_view.noMatch && m_options.noMatchTitle;
        m_empty->setTexts(noMatch ? *m_options.noMatchTitle : m_options.emptyTitle,
                          m_view.noMatch && m_options.noMatchMessage ? *m_options.noMatchMessage
                                                                     : m_options.emptyMessage);
        m_stack->setCurrentWidget(m_empty);
        break;
    }
    case PagedCollectionView::Body::list:
        m_stack->setCurrentWidget(m_list);
        break;
    }
    publishRows();
    // The order matters: the line is raised last, so it stays above the banner when both show.
    m_banner->raise();
    m_progress->raise();
}

void PagedCollectionFrame::publishRows()
{
    // Works on a copy, so m_view keeps the rows as they were presented and they can be published
    // again whenever a height comes in.
    std::vector<PagedCollectionRowData> rows = m_view.rows;
    QHash<QString, std::pair<int, int>> measured;
    for (PagedCollectionRowData &row : rows) {
        if (const auto it = m_measured.constFind(row.key); it != m_measured.constEnd()) {
            row.measuredWidth = it->first;
            row.measuredHeight = it->second;
            measured.insert(row.key, *it);
        }
    }
    // Only heights of rows still present are kept, so the table can't grow past the current rows:
    // with a and b measured and rows b and c, just b remains. A row that comes back later has to
    // be measured again.
    m_measured = std::move(measured);
    m_source->setRows(std::move(rows));
    // A short page leaves the end in view: page on without a scroll.
    if (!m_checkQueued) {
        m_checkQueued = true;
        // Run from the event loop, so publishing several times in a row leads to one check, made
        // after the current call has finished. With this as context, the timer does nothing once
        // the frame is gone.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the check, since loading more may publish again and that needs a
            // check of its own.
            m_checkQueued = false;
            checkLoadMore();
        });
    }
}

void PagedCollectionFrame::checkLoadMore()
{
    if (m_view.body != PagedCollectionView::Body::list)
        return;
    const QScrollBar *scroll = m_list->verticalScrollBar();
    // The argument is the distance still to scroll: 300 for a maximum of 1000 at 700, and 0 for
    // rows that don't fill the view.
    if (shouldLoadMore(scroll->maximum() - scroll->value()))
        loadMore();
}

void PagedCollectionFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_progress->setGeometry(0, 0, width(), 2);
    const int bannerHeight = 36;
    m_banner->setGeometry(0, 0, width(), bannerHeight);
    m_banner->raise();
    m_progress->raise();
}

} // namespace orvat
