/*
 * Shows a paged list of the user's creator posts and reports the one that is picked. loadMore
 * starts a fetch, loadPage filters the page into the candidate list, and update brings the stack
 * and the item model in line with the loading, failed and has-more flags. Candidate row numbers
 * equal their index in the candidate list, with at most one footer row after them; thumbnails and
 * clicks both rely on that. pickCreatorWork wraps the picker in a bottom sheet and turns the
 * choice into an awaited result.
 */
#include "creator_work_picker_sheet.h"

#include "app/api/post/feed_repository.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_edit_rules.h"
#include "framework/async/spawn.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kThumb = 48;
// Set to true on the footer item alone. Candidate rows never set it, so their data reads as an
// invalid variant and toBool gives false.
constexpr int kFooterRole = Qt::UserRole + 1;

// Drawn at twice the icon size, 96 by 96 pixels for a 48 pixel icon, and used until a thumbnail
// arrives, so the row's text does not shift when it does.
QIcon placeholderIcon()
{
    QPixmap pixmap(kThumb * 2, kThumb * 2);
    pixmap.fill(OrvatColors::brandTint);
    return QIcon(pixmap);
}

} // namespace

CreatorWorkPickerSheet::CreatorWorkPickerSheet(std::shared_ptr<FeedRepository> repository,
                                               std::shared_ptr<NetworkImageLoader> images,
                                               QSet<qint64> excluded, QWidget *parent)
    : QWidget(parent)
    , m_repository(std::move(repository))
    , m_images(std::move(images))
    , m_excluded(std::move(excluded))
    , m_stack(new QStackedWidget)
    , m_spinnerView(new QWidget)
    , m_errorView(new QWidget)
    , m_emptyView(
          orvatTextLabel(QStringLiteral("暂无可添加的已发布作品"), OrvatTextStyles::bodySmall))
    , m_list(new QListView)
    , m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("creator-work-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(6);
    column->addWidget(orvatTextLabel(QStringLiteral("选择代表作"), OrvatTextStyles::titleLarge));
    column->addWidget(
        orvatTextLabel(QStringLiteral("仅展示本人已发布的创作者作品"), OrvatTextStyles::bodySmall));

    auto *spinnerColumn = new QVBoxLayout(m_spinnerView);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 24);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);

    auto *errorColumn = new QVBoxLayout(m_errorView);
    errorColumn->addStretch(1);
    QLabel *failed =
        orvatTextLabel(QStringLiteral("作品加载失败，请稍后重试"), OrvatTextStyles::bodyMedium);
    failed->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(failed);
    auto *retry = new QPushButton(QStringLiteral("重新加载"));
    retry->setObjectName(QStringLiteral("creator-work-picker-reload"));
    OrvatTheme::applyButtonVariant(retry, OrvatButtonVariant::Text);
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    // This button is reachable only while there are no candidates; once some are listed, a failed
    // page is retried from the footer row instead.
    connect(retry, &QPushButton::clicked, this, &CreatorWorkPickerSheet::loadMore);

    m_emptyView->setAlignment(Qt::AlignCenter);
    m_emptyView->setObjectName(QStringLiteral("creator-work-picker-empty"));

    m_list->setObjectName(QStringLiteral("creator-work-picker-list"));
    m_list->setAccessibleName(QStringLiteral("可添加的作品"));
    m_list->setModel(m_model);
    m_list->setIconSize(QSize(kThumb, kThumb));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row heights differ: candidates ask for 48 + 16 = 64 pixels and the footer for 44, so one
    // size must not be assumed for all.
    m_list->setUniformItemSizes(false);
    m_list->setSpacing(4);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The mouse arrives through clicked and the Enter key through activated; both lead to the same
    // handler.
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { choose(index.row()); });
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex &index) { choose(index.row()); });

    m_stack->addWidget(m_spinnerView);
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(m_emptyView);
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);
    // Comes last because loadMore calls update at once, which can only switch to pages already
    // added to the stack.
    loadMore();
}

QString CreatorWorkPickerSheet::footerText() const
{
    // An empty model gives -1, which the test below catches before item() is used.
    const int last = m_model->rowCount() - 1;
    if (last < 0 || !m_model->item(last)->data(kFooterRole).toBool())
        return {};
    return m_model->item(last)->text();
}

void CreatorWorkPickerSheet::loadMore()
{
    // One fetch runs at a time. The has-more flag counts only after a first successful page, so a
    // failed first load can still be retried.
    if (m_loading || (m_loadedOnce && !m_hasMore))
        return;
    m_loading = true;
    m_failed = false;
    update();
    // The generation is raised for each fetch and passed along, so that a reply is applied only if
    // it belongs to the latest one.
    spawn(loadPage(QPointer<CreatorWorkPickerSheet>(this), m_repository, m_cursor, ++m_generation),
          QStringLiteral("creator.work_picker.load"));
}

// Everything needed before the await comes in by value and lives in the coroutine frame, so the
// shared repository survives even if the picker is closed meanwhile.
QCoro::Task<> CreatorWorkPickerSheet::loadPage(QPointer<CreatorWorkPickerSheet> self,
                                               std::shared_ptr<FeedRepository> repository,
                                               std::optional<QString> cursor, quint64 generation)
{
    try {
        auto fetching = repository->fetchMyPosts(cursor, QStringLiteral("creator"));
        const CursorPage<FeedPost> page = co_await std::move(fetching);
        if (!self || self->m_generation != generation)
            co_return;
        for (const FeedPost &post : page.items) {
            // Skips other post types, excluded ids and ids already listed. If 5 is excluded, a
            // page with creator posts 5, 7, 7 adds 7 once, and a post repeated on a later page is
            // not added again.
            if (post.postType != QLatin1String("creator") || self->m_excluded.contains(post.id) ||
                self->m_listed.contains(post.id))
                continue;
            self->m_listed.insert(post.id);
            self->m_candidates.append(post);
        }
        // A missing or blank cursor ends paging even if the page claims more, since there would be
        // no position to continue from.
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        self->m_cursor = next.isEmpty() ? std::nullopt : std::optional<QString>(next);
        self->m_hasMore = page.hasMore && !next.isEmpty();
        self->m_loadedOnce = true;
        self->m_loading = false;
        self->update();
    } catch (...) {
        if (!self || self->m_generation != generation)
            co_return;
        // The cursor is left as it was, so the retry asks for the same page again.
        self->m_loading = false;
        self->m_failed = true;
        self->update();
    }
}

void CreatorWorkPickerSheet::update()
{
    // With nothing to list, loading wins over failure, and the empty notice appears only when no
    // further page is left.
    if (m_candidates.isEmpty()) {
        if (m_loading)
            m_stack->setCurrentWidget(m_spinnerView);
        else if (m_failed)
            m_stack->setCurrentWidget(m_errorView);
        else if (m_hasMore)
            m_stack->setCurrentWidget(m_list); // a page of featured posts only: page on
        else
            m_stack->setCurrentWidget(m_emptyView);
        // The model is left untouched here; a footer from an earlier pass stays hidden until the
        // list is next shown.
        if (m_stack->currentWidget() != m_list)
            return;
    } else {
        m_stack->setCurrentWidget(m_list);
    }
    // Rows are appended; only the footer is replaced.
    const int last = m_model->rowCount() - 1;
    // The footer must go before rows are appended, or candidate rows would shift by one. With 20
    // candidates and a footer, a page of 15 removes row 20, fills rows 20 to 34 and puts the new
    // footer at 35.
    if (last >= 0 && m_model->item(last)->data(kFooterRole).toBool())
        m_model->removeRow(last);
    for (int row = m_model->rowCount(); row < m_candidates.size(); ++row) {
        const FeedPost &post = m_candidates[row];
        auto *item = new QStandardItem(placeholderIcon(),
                                       creatorWorkTitle(post) + QLatin1Char('\n') +
                                           creatorWorkStatsLine(post.viewCount, post.likeCount));
        item->setData(creatorWorkTitle(post), Qt::AccessibleTextRole);
        item->setSizeHint(QSize(0, kThumb + 16));
        m_model->appendRow(item);
        // Called after appendRow because the callback looks the item up by row, and would find
        // none if the image were delivered at once.
        loadThumbnail(row);
    }
    QString footer;
    if (m_loading)
        footer = QStringLiteral("加载中…");
    else if (m_failed)
        footer = QStringLiteral("加载失败，点击重试");
    else if (m_hasMore)
        footer = QStringLiteral("加载更多");
    if (!footer.isEmpty()) {
        auto *item = new QStandardItem(footer);
        item->setData(true, kFooterRole);
        item->setData(footer, Qt::AccessibleTextRole);
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(OrvatColors::brand);
        item->setSizeHint(QSize(0, 44));
        m_model->appendRow(item);
    }
}

void CreatorWorkPickerSheet::loadThumbnail(int row)
{
    const QString address = m_candidates[row].coverUrl;
    if (!m_images || address.isEmpty())
        return;
    // Asks for physical pixels: at a ratio of 2 the 48 pixel thumbnail is decoded at 96.
    const qreal ratio = devicePixelRatioF();
    const ImageRequest request{address, QSize(kThumb, kThumb) * ratio, DecodeFit::Cover};
    QPointer<CreatorWorkPickerSheet> self(this);
    m_thumbnails.insert_or_assign(
        row, m_images->load(request, [self, row](const ImageLoadResult &result) {
            // On failure the placeholder stays. The captured row remains right because candidates
            // are only ever appended.
            if (!self || !result.ok() || row >= self->m_candidates.size())
                return;
            if (QStandardItem *item = self->m_model->item(row))
                item->setIcon(QIcon(QPixmap::fromImage(result.image)));
        }));
}

void CreatorWorkPickerSheet::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The footer doubles as the load-more and retry button, and ignores clicks during a fetch.
    if (m_model->item(row)->data(kFooterRole).toBool()) {
        if (!m_loading)
            loadMore();
        return;
    }
    if (row < m_candidates.size())
        emit chosen(m_candidates[row]);
}

QCoro::Task<std::optional<FeedPost>> pickCreatorWork(QPointer<QWidget> context,
                                                     std::shared_ptr<FeedRepository> repository,
                                                     std::shared_ptr<NetworkImageLoader> images,
                                                     QSet<qint64> excluded)
{
    if (!context)
        co_return std::nullopt;
    auto *picker =
        new CreatorWorkPickerSheet(std::move(repository), std::move(images), std::move(excluded));
    auto *sheet = new OrvatBottomSheet(picker);
    sheet->setMaxHeightFraction(CreatorWorkPickerSheet::heightFraction);
    // Holds the picker at one height across spinner, error and list. A 1000 pixel window and a
    // fraction of 0.8 would give 800 - 40 = 760.
    if (QWidget *window = context->window())
        picker->setMinimumHeight(int(window->height() * CreatorWorkPickerSheet::heightFraction) -
                                 40);
    QObject::connect(picker, &CreatorWorkPickerSheet::chosen, sheet,
                     [sheet](const FeedPost &post) { sheet->close(post); });
    auto showing = showOrvatBottomSheet(context, sheet);
    const std::any result = co_await std::move(showing);
    // The pointer form of any_cast yields null instead of throwing when the sheet closes without a
    // post, so dismissal becomes nullopt.
    if (const auto *post = std::any_cast<FeedPost>(&result))
        co_return *post;
    co_return std::nullopt;
}

} // namespace orvat
