/*
 * Shows the bookmarks of one group in a single pooled list, with notices above the rows and the
 * outcome panel and delete button below. Data flows one way: the detail state signals a change,
 * update() brings the rows in line and hands them to the list's source, and refreshHeader() sets
 * the title and notices, which also follow the group controller. Clicks in a row come back as
 * signals and start coroutines that move, remove or delete. The page can be destroyed or the
 * session can change while these wait, so they check both before going on.
 */
#include "bookmark_group_detail_page.h"

#include "app/api/bookmark_group/bookmark_group_repository.h"
#include "app/components/bookmark_group/bookmark_confirmations.h"
#include "app/components/bookmark_group/bookmark_group_flows.h"
#include "app/components/bookmark_group/bookmark_keyboard_back.h"
#include "app/components/bookmark_group/bookmark_move_sheet.h"
#include "app/components/bookmark_group/bookmark_operation_feedback.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/layout/outlined_card.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "app/viewmodels/bookmark_group/bookmark_group_detail_state.h"
#include "bookmark_detail_row_widget.h"
#include "bookmark_page_parts.h"
#include "framework/async/spawn.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("bookmark.detail");
constexpr int kLoadMoreDistance = 280;

// The kind has to be checked before the post is touched, since only post rows have one. The kinds
// left to the default carry their wording in text.
QString rowText(const BookmarkDetailRow &row)
{
    switch (row.kind) {
    case BookmarkDetailRow::Kind::post:
        return row.post->title.isEmpty() ? row.post->content.simplified() : row.post->title;
    case BookmarkDetailRow::Kind::unavailable:
        return QStringLiteral("这条内容暂不可查看");
    case BookmarkDetailRow::Kind::unavailableError:
        return row.error;
    default:
        return row.text;
    }
}

// The arguments are taken by value, so the coroutine keeps its own copies while it waits; the
// QPointer turns null if the page goes away in the meantime.
QCoro::Task<> push(QPointer<QWidget> context, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(context, std::move(location));
    co_await std::move(pushing);
}

// Tells whether a coroutine may still act for the page after a wait. The page is tested first, so
// the container, which the coroutines reach through the page, is not read once the page is gone.
bool sameSession(const QPointer<BookmarkGroupDetailPage> &page, ProviderContainer *container,
                 const SessionIdentity &identity)
{
    return page && container->read(sessionIdentityProvider) == identity;
}

} // namespace

BookmarkGroupDetailPage::BookmarkGroupDetailPage(ProviderContainer &container, QString groupId,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_groupId(std::move(groupId))
    , m_state(new BookmarkGroupDetailState(container, m_groupId, this))
{
    using namespace bookmarkpage;
    setObjectName(QStringLiteral("bookmark-group-detail-page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    // Created without a parent; adding it to the column layout below gives it one. The header,
    // footer and list are made the same way and handed on.
    m_appBar = new OrvatSecondaryAppBar(title());
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, &BookmarkGroupDetailPage::leave);
    auto *refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("bookmark-detail-refresh"));
    refresh->setText(QStringLiteral("↻"));
    refresh->setToolTip(QStringLiteral("刷新收藏"));
    refresh->setAccessibleName(QStringLiteral("刷新收藏"));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, &BookmarkGroupDetailPage::reload);
    m_appBar->addTrailingWidget(refresh);

    // Above the rows: the notices.
    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 8, 16, 4);
    headerColumn->setSpacing(8);
    m_progress = thinProgress(QStringLiteral("bookmark-detail-loading"), header);
    headerColumn->addWidget(m_progress);
    m_missingCard = outlinedCard(QStringLiteral("bookmark-detail-missing"), header);
    auto *missingColumn = new QVBoxLayout(m_missingCard);
    missingColumn->setContentsMargins(14, 12, 14, 12);
    QLabel *missing = label(QStringLiteral("bookmark-detail-missing-text"), m_missingCard);
    missing->setText(QStringLiteral("该分组已不存在，请返回最新列表"));
    missingColumn->addWidget(missing);
    QPushButton *back =
        button(QStringLiteral("返回分组列表"), QStringLiteral("bookmark-detail-missing-back"),
               "text", m_missingCard);
    connect(back, &QPushButton::clicked, this,
            [this] { spawn(leaveBookmarkPage(this, AppRoutes::bookmarkGroups), kTag); });
    missingColumn->addWidget(back, 0, Qt::AlignLeft);
    headerColumn->addWidget(m_missingCard);
    m_errorCard = outlinedCard(QStringLiteral("bookmark-detail-load-error"), header);
    auto *errorColumn = new QVBoxLayout(m_errorCard);
    errorColumn->setContentsMargins(14, 12, 14, 12);
    m_errorText = label(QStringLiteral("bookmark-detail-load-error-text"), m_errorCard);
    errorColumn->addWidget(m_errorText);
    QPushButton *retry = button(QStringLiteral("重试读取收藏"),
                                QStringLiteral("bookmark-detail-load-retry"), "text", m_errorCard);
    connect(retry, &QPushButton::clicked, this, &BookmarkGroupDetailPage::reload);
    errorColumn->addWidget(retry, 0, Qt::AlignLeft);
    headerColumn->addWidget(m_errorCard);

    // Below them: the outcome panel and the group's delete button.
    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(16, 8, 16, 24);
    footerColumn->setSpacing(8);
    m_feedback = new BookmarkOperationFeedback(container, {}, {}, footer);
    footerColumn->addWidget(m_feedback);
    m_delete = button(QStringLiteral("删除整个分组"), QStringLiteral("bookmark-detail-delete"),
                      "text", footer);
    m_delete->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::error.name()));
    connect(m_delete, &QPushButton::clicked, this, &BookmarkGroupDetailPage::deleteGroup);
    // The views for all and for ungrouped bookmarks are not groups that can be deleted, so they
    // get no delete button.
    m_delete->setVisible(!m_state->isSystemView());
    footerColumn->addWidget(m_delete, 0, Qt::AlignHCenter);

    auto source = std::make_unique<RowListSource<BookmarkDetailRow>>();
    // The list state takes ownership of the source below. This raw pointer is kept so that
    // update() can still push rows into it, and it is good only as long as the list state lives.
    m_source = source.get();
    m_source->setOnReload([this] { reload(); });
    auto listState = std::make_shared<OrvatPagedListState>(std::move(source));
    // The connections are made once for each pooled widget and not for each row. They stay right
    // when a widget is bound to another row, because its signals carry the id of the row it holds
    // at that moment.
    OrvatWidgetRows<BookmarkDetailRow, BookmarkDetailRowWidget> rows{
        .create =
            [this](QWidget *rowParent) {
                auto *row = new BookmarkDetailRowWidget(rowParent);
                connect(row, &BookmarkDetailRowWidget::openRequested, this,
                        &BookmarkGroupDetailPage::openPost);
                // Goes straight to the state and not through the page; the opened or closed
                // buttons come back as a change that update() picks up.
                connect(row, &BookmarkDetailRowWidget::organiseToggled, m_state,
                        &BookmarkGroupDetailState::toggleOrganising);
                connect(row, &BookmarkDetailRowWidget::moveRequested, this,
                        &BookmarkGroupDetailPage::moveBookmark);
                connect(row, &BookmarkDetailRowWidget::removeRequested, this,
                        &BookmarkGroupDetailPage::remove);
                connect(row, &BookmarkDetailRowWidget::loadMoreRequested, this,
                        &BookmarkGroupDetailPage::loadMore);
                connect(row, &BookmarkDetailRowWidget::loadMoreUnavailableRequested, this,
                        [this] { spawn(m_state->loadMoreUnavailable(), kTag); });
                connect(row, &BookmarkDetailRowWidget::retryUnavailableRequested, this,
                        [this] { spawn(m_state->reloadUnavailable(), kTag); });
                return row;
            },
        .bind = [](BookmarkDetailRowWidget &widget,
                   const BookmarkDetailRow &row) { widget.bind(row); },
        .text = rowText,
    };
    m_list = new OrvatPagedList<BookmarkDetailRow>(std::move(listState), std::move(rows));
    m_list->setObjectName(QStringLiteral("bookmark-detail-list"));
    m_list->setAccessibleName(title());
    m_list->setEndOfListShown(false);
    // Load failures have their own places on this page: the error card in the header for the
    // group's bookmarks, and the error text of the "more" row for a further page.
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setHeaderWidget(header);
    m_list->setFooterWidget(footer);
    m_list->setLoadMoreDistance(kLoadMoreDistance);
    // With a maximum of 2000, a value of 1720 leaves exactly 280 and does nothing, while 1721
    // leaves 279 and loads. This runs on every scroll step within that range, and loadMore()
    // passes each call on to the state without a check of its own.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_list->verticalScrollBar()->maximum() - value < kLoadMoreDistance)
            loadMore();
    });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(m_list, 1);
    auto *keyboardBack = new BookmarkKeyboardBack(
        content, [this] { leave(); },
        [this] {
            spawn(m_container.read(bookmarkGroupControllerProvider.notifier()).reload(), kTag);
        },
        container.read(appLifecycleProvider), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(keyboardBack);
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, &BookmarkGroupDetailPage::reload);

    connect(m_state, &BookmarkGroupDetailState::changed, this, &BookmarkGroupDetailPage::update);
    // The controller supplies the group's name and whether the group still exists, neither of
    // which is part of a row, so its changes refresh the header alone.
    m_controllerSubscription =
        container.listen(bookmarkGroupControllerProvider,
                         [this](const BookmarkGroupControllerState &) { refreshHeader(); });
    // Has to come after the list, its source and the header widgets are built, since it uses all
    // of them.
    update();
    // Puts the first load off until the event loop runs, when construction is finished. Passing
    // the page as context drops the call if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] {
        reload();
        spawn(m_container.read(bookmarkGroupControllerProvider.notifier()).reload(), kTag);
    });
}

BookmarkGroupDetailPage::~BookmarkGroupDetailPage() = default;

// The two built-in views have fixed names and do not need the snapshot. For a real group the
// general name stands in until the snapshot has loaded, and again if the group is no longer in it.
QString BookmarkGroupDetailPage::title() const
{
    if (m_groupId == BookmarkGroupsSnapshot::allViewId())
        return QStringLiteral("全部收藏");
    if (m_groupId == BookmarkGroupsSnapshot::ungroupedViewId())
        return QStringLiteral("未分组");
    const auto &snapshot = m_container.read(bookmarkGroupControllerProvider).snapshot;
    if (const auto group = snapshot ? snapshot->group(m_groupId) : std::nullopt)
        return group->name;
    return QStringLiteral("收藏分组");
}

// The pool also holds widgets that are not in use, and its order need not match the screen, so
// hidden ones are skipped and the rest are sorted by position.
QList<BookmarkDetailRowWidget *> BookmarkGroupDetailPage::rowWidgets() const
{
    QList<BookmarkDetailRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<BookmarkDetailRowWidget *>(widget); row && row->isVisible())
            out.append(row);
    }
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

void BookmarkGroupDetailPage::reload()
{
    spawn(m_state->reload(), kTag);
}

void BookmarkGroupDetailPage::loadMore()
{
    spawn(m_state->loadMore(), kTag);
}

void BookmarkGroupDetailPage::leave()
{
    spawn(leaveBookmarkPage(this, AppRoutes::bookmarkGroups), kTag);
}

void BookmarkGroupDetailPage::openPost(qint64 postId)
{
    // Once the signed-in identity differs from the one the rows were read for, they no longer lead
    // anywhere.
    if (m_state->identityChanged())
        return;
    spawn(push(this, AppRoutes::postDetailPath(postId)), kTag);
}

// Hides QWidget::update(), so calling update() on this page brings the rows up to date and does
// not just ask for a repaint.
void BookmarkGroupDetailPage::update()
{
    // Posts are appended or start over and never change once shown: while
    // the marks stay and the last post shown still holds its place, the rows
    // of the posts before it stand without a look.
    const auto &posts = m_state->posts();
    const std::size_t shown = m_shownPosts;
    // The bounds have to be tested before the two lookups. If 20 posts were shown and 40 are there
    // now with the twentieth unchanged, only the rows from index 20 on are examined. A change of
    // either mark, or a list that started over, makes it look from row 0, because a marked row may
    // lie anywhere.
    const bool standing =
        shown > 0 && shown <= std::size_t(posts.size()) && shown <= m_rows.size() &&
        m_rows[shown - 1].post == posts[qsizetype(shown - 1)] &&
        m_state->organising() == m_shownOrganising && m_state->acting() == m_shownActing;
    if (const std::optional<std::size_t> from =
            updateBookmarkDetailRows(m_rows, *m_state, standing ? shown : 0))
        m_source->setRows(m_rows, *from);
    // Recorded even when no row changed, so that the next call compares with what is on screen
    // now.
    m_shownPosts = std::size_t(posts.size());
    m_shownOrganising = m_state->organising();
    m_shownActing = m_state->acting();
    refreshHeader();
}

void BookmarkGroupDetailPage::refreshHeader()
{
    const BookmarkGroupControllerState &s = m_container.read(bookmarkGroupControllerProvider);
    m_appBar->setTitle(title());
    m_list->setAccessibleName(title());
    m_progress->setVisible(m_state->loading());
    // A group counts as missing only when the controller has a snapshot, is not loading and
    // reports no error. Otherwise the card would appear during a reload or after a failed one.
    const bool loaded = s.snapshot && !s.loading && !s.loadError;
    m_missingCard->setVisible(!m_state->isSystemView() && loaded && !s.snapshot->group(m_groupId));
    m_errorCard->setVisible(m_state->loadError().has_value());
    m_errorText->setText(m_state->loadError().value_or(QString()));
    m_errorText->setAccessibleName(m_errorText->text());
    m_delete->setVisible(!m_state->isSystemView());
}

void BookmarkGroupDetailPage::moveBookmark(const QString &postId, bool unavailable)
{
    spawn(runMove(QPointer<BookmarkGroupDetailPage>(this), postId, unavailable), kTag);
}

// Brings the groups and the bookmark up to date before offering the sheet, so that the choice is
// made on current data. Each wait is followed by sameSession(), and a changed session ends the
// work without a message.
QCoro::Task<> BookmarkGroupDetailPage::runMove(QPointer<BookmarkGroupDetailPage> self,
                                               QString postId, bool unavailable)
{
    // Allows one move at a time. The flag is set before the first wait, so a second click finds it
    // set and returns; the end of the coroutine must clear it or later moves would be refused.
    if (!self || self->m_moving)
        co_return;
    self->m_moving = true;
    self->m_state->setActing(postId);
    ProviderContainer *container = &self->m_container;
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    bool failed = false;
    try {
        auto reloading = container->read(bookmarkGroupControllerProvider.notifier()).reload();
        co_await std::move(reloading);
        if (sameSession(self, container, identity)) {
            // Held in a local so that the repository stays alive for the whole read.
            const std::shared_ptr<BookmarkGroupRepository> repository =
                container->read(bookmarkGroupRepositoryProvider);
            const BookmarkRelation relation = co_await repository->readBookmark(postId);
            // Nothing is done here if the session changed, but control still reaches the cleanup
            // at the end. A bookmark that has meanwhile been removed gets a reload instead of a
            // sheet.
            if (!sameSession(self, container, identity)) {
            } else if (!relation.bookmarked) {
                self->reload();
            } else if (!container->read(bookmarkGroupControllerProvider.notifier())
                            .submissionGateOpen()) {
                OrvatToast::show(self, QStringLiteral("分组状态待确认，请先重试或核对原操作"),
                                 OrvatToastType::Error);
            } else {
                auto showing =
                    showBookmarkMoveSheet(self, *container, relation, false, unavailable);
                co_await std::move(showing);
                if (sameSession(self, container, identity))
                    self->reload();
            }
        }
    } catch (...) {
        // Only noted here, so that success and failure share the cleanup below.
        failed = true;
    }
    if (!self)
        co_return;
    // The message depends on the session, but the two resets after it do not: the page would
    // otherwise stay marked as moving.
    if (failed && sameSession(self, container, identity))
        OrvatToast::show(self, QStringLiteral("暂时无法整理这条收藏，请重试"),
                         OrvatToastType::Error);
    self->m_moving = false;
    self->m_state->setActing(std::nullopt);
}

void BookmarkGroupDetailPage::remove(const QString &postId)
{
    spawn(runRemove(QPointer<BookmarkGroupDetailPage>(this), postId), kTag);
}

QCoro::Task<> BookmarkGroupDetailPage::runRemove(QPointer<BookmarkGroupDetailPage> self,
                                                 QString postId)
{
    if (!self)
        co_return;
    ProviderContainer *container = &self->m_container;
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    auto asking = confirmBookmarkAction(
        self, QStringLiteral("保留收藏"), QStringLiteral("取消收藏"),
        QStringLiteral("这条内容会从你的收藏和所属分组中移除，不会删除作者发布的原内容。"),
        QStringLiteral("取消这条收藏？"), true);
    // The question can stay open for any length of time, so the page and the session are checked
    // again before anything is removed. The row is marked as acted on only after a yes, and
    // declining leaves it as it was.
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !(container->read(sessionIdentityProvider) == identity))
        co_return;
    self->m_state->setActing(postId);
    auto removing = container->read(bookmarkGroupControllerProvider.notifier()).unfavorite(postId);
    const bool removed = co_await std::move(removing);
    if (!self)
        co_return;
    // Cleared whether or not the removal succeeded; only a success reads the list again.
    self->m_state->setActing(std::nullopt);
    if (removed)
        self->reload();
}

void BookmarkGroupDetailPage::deleteGroup()
{
    spawn(runDelete(QPointer<BookmarkGroupDetailPage>(this)), kTag);
}

QCoro::Task<> BookmarkGroupDetailPage::runDelete(QPointer<BookmarkGroupDetailPage> self)
{
    if (!self)
        co_return;
    ProviderContainer *container = &self->m_container;
    const auto &snapshot = container->read(bookmarkGroupControllerProvider).snapshot;
    // Copied out of the snapshot before the wait, because a controller reload could replace the
    // snapshot while the deletion is going on. With no snapshot, or no such group in it, nothing
    // happens.
    const std::optional<BookmarkGroup> group =
        snapshot ? snapshot->group(self->m_groupId) : std::nullopt;
    if (!group)
        co_return;
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    auto deleting = deleteBookmarkGroup(self, *container, *group);
    const std::optional<bool> deleted = co_await std::move(deleting);
    // An empty result counts as not deleted, so the page is left only after a definite true in the
    // same session.
    if (!self || !deleted.value_or(false) ||
        !(container->read(sessionIdentityProvider) == identity))
        co_return;
    spawn(leaveBookmarkPage(self, AppRoutes::bookmarkGroups), kTag);
}

} // namespace orvat
