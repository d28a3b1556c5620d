/*
 * Lists the posts or comments a creator manages and lets the user open, delete or hide them.
 * Providers hold the state; a change to it calls refresh, which turns it into rows for the paged
 * list. Row widgets answer with signals, and these start coroutines that open the source or ask
 * for confirmation, call the view model and invalidate the providers of the post concerned.
 * Further pages load through scrolled, which runs on scrolling, on range changes and after a
 * queued layout.
 */
#include "creator_comments_page.h"

#include "app/api/community/community_moderation_capabilities_providers.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/moderation/community_moderation_reason_sheet.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/session/session_store.h"
#include "app/stores/post/community_providers.h"
#include "app/stores/post/post_detail_providers.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "managed_comment_row_widget.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("creator_content.page");

// Holds the load's task in its own coroutine frame until it has finished, so the callers can hand
// it to spawn and move on.
QCoro::Task<> awaitLoad(QCoro::Task<> load)
{
    co_await std::move(load);
}

// A two-button question; true only for the confirm button.
QCoro::Task<bool> confirm(QPointer<QWidget> context, QString key, QString title, QString text,
                          QString confirmLabel)
{
    if (!context)
        co_return false;
    auto *dialog = new OrvatAlertDialog(title, text);
    dialog->setObjectName(key);
    dialog->setTone(OrvatDialogTone::Destructive);
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(confirmLabel, true);
    QCoro::Task<std::any> showing = showOrvatDialog(context, dialog);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null instead of throwing when the answer holds no bool,
    // so a dialog that ends without one counts as a no.
    const bool *yes = std::any_cast<bool>(&answer);
    co_return yes &&*yes;
}

// The session keeps the id as text, which is parsed here: "42" gives 42, while a missing id or
// text that is no number gives nullopt. Callers thus see one kind of "no usable id".
std::optional<qint64> signedInUserId(ProviderContainer &container)
{
    const SessionIdentity identity = container.read(sessionIdentityProvider);
    if (!identity.userId)
        return std::nullopt;
    bool ok = false;
    const qint64 id = identity.userId->toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

// The kind picks the provider family once, and viewModel, state and the subscription all go
// through m_family, so they cannot end up on different lists. The closing refresh draws the
// present state without waiting for a change.
CreatorCommentsPage::CreatorCommentsPage(ProviderContainer &container, ManagedContentKind kind,
                                         qint64 creatorId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_kind(kind)
    , m_creatorId(creatorId)
    , m_family(kind == ManagedContentKind::post ? &creatorManagedPostsProvider
                                                : &creatorCommentsProvider)
{
    const QString kindName =
        kind == ManagedContentKind::post ? QStringLiteral("post") : QStringLiteral("comment");
    setObjectName(QStringLiteral("creator-comments-page-") + kindName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_notice = new OrvatLabel(
        QStringLiteral("当前暂不支持新增隐藏操作，已有案件可继续提交平台审核。"), this);
    m_notice->setObjectName(QStringLiteral("creator-comments-hiding-notice"));
    m_notice->setWordWrap(true);
    m_notice->setFont(OrvatTextStyles::bodySmall.font());
    m_notice->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; padding: 8px 16px; }")
            .arg(OrvatColors::brandTint.name(), OrvatColors::brand.name()));
    m_notice->hide();
    column->addWidget(m_notice);

    m_filter = new OrvatSecondaryTabBar({QStringLiteral("全部"), QStringLiteral("已处理")}, 0,
                                        nullptr, OrvatTabBarLayout::Expanded, this);
    m_filter->setObjectName(QStringLiteral("creator-comments-filter-") + kindName);
    column->addWidget(m_filter);

    // The raw pointer is taken before the source moves into the list's state, which owns it from
    // then on. m_source must not be used once that state is gone.
    auto source = std::make_unique<RowListSource<ManagedCommentRow>>();
    m_source = source.get();
    QPointer<CreatorCommentsPage> self(this);
    m_source->setOnReload([self] {
        if (self)
            spawn(awaitLoad(self->viewModel().load()), kTag);
    });
    // Tells the list how to make, fill and describe a row. Signals are connected once in create,
    // while bind only swaps the data in. The page is the context object of each connection, so
    // they end with it, and the lambdas check the QPointer as well.
    OrvatWidgetRows<ManagedCommentRow, ManagedCommentRowWidget> rows{
        .create =
            [self](QWidget *parent) {
                auto *row = new ManagedCommentRowWidget(parent);
                connect(row, &ManagedCommentRowWidget::openRequested, self.data(),
                        [self](const ManagedComment &item) {
                            if (self)
                                self->openSource(item);
                        });
                connect(row, &ManagedCommentRowWidget::removeRequested, self.data(),
                        [self](const ManagedComment &item, bool own) {
                            if (self)
                                self->removeItem(item, own);
                        });
                connect(row, &ManagedCommentRowWidget::retryRequested, self.data(), [self] {
                    if (!self)
                        return;
                    // With items on show the retry asks for the next page; with an empty list it
                    // starts again from the first load.
                    const bool more = !self->state().items.isEmpty();
                    spawn(awaitLoad(self->viewModel().load({.more = more})), kTag);
                });
                connect(row, &ManagedCommentRowWidget::moreRequested, self.data(), [self] {
                    if (self)
                        spawn(awaitLoad(self->viewModel().load({.more = true})), kTag);
                });
                return row;
            },
        .bind = [](ManagedCommentRowWidget &widget,
                   const ManagedCommentRow &row) { widget.bind(row); },
        .text =
            [](const ManagedCommentRow &row) {
                switch (row.kind) {
                case ManagedCommentRow::Kind::item:
                    return row.item.authorName + QLatin1Char(' ') +
                           row.item.content.value_or(row.label + QStringLiteral("不可用"));
                case ManagedCommentRow::Kind::loading:
                    return QStringLiteral("正在加载");
                case ManagedCommentRow::Kind::more:
                    return row.busy ? QStringLiteral("正在加载更多") : QStringLiteral("加载更多");
                case ManagedCommentRow::Kind::message:
                    break;
                }
                return row.text;
            },
    };
    m_list = new OrvatPagedList<ManagedCommentRow>(
        std::make_shared<OrvatPagedListState>(std::move(source)), std::move(rows), this);
    m_list->setObjectName(QStringLiteral("creator-comments-list-") + kindName);
    m_list->setAccessibleName(managedContentLabel(kind));
    // The rows built by managedCommentRows include loading, more and message kinds, so the list's
    // own end marker and failure display are switched off.
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setLoadMoreDistance(loadMoreDistance);
    m_list->setInsets(QMargins(0, 6, 0, 6));
    column->addWidget(m_list, 1);

    connect(m_filter, &OrvatSecondaryTabBar::tabSelected, this, &CreatorCommentsPage::selectFilter);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CreatorCommentsPage::scrolled);
    // The range can change without the value moving, for instance when rows are added or the page
    // is resized, and that too can bring the end within reach.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &CreatorCommentsPage::scrolled);

    m_stateSubscription =
        m_container.listen((*m_family)(m_creatorId), [self](const CreatorCommentsState &) {
            if (self)
                self->refresh();
        });
    // Listens for errors as well as values, since both can change what canHide answers.
    m_hideSubscription = m_container.listen(
        communityModerationCanHideProvider,
        [self](const AsyncValue<bool> &) {
            if (self)
                self->refresh();
        },
        [self](std::exception_ptr) {
            if (self)
                self->refresh();
        });
    refresh();
}

CreatorCommentsPage::~CreatorCommentsPage() = default;

CreatorCommentsViewModel &CreatorCommentsPage::viewModel() const
{
    return m_container.read((*m_family)(m_creatorId).notifier());
}

const CreatorCommentsState &CreatorCommentsPage::state() const
{
    return m_container.read((*m_family)(m_creatorId));
}

// No value yet, or none because the query failed, counts as not allowed, so the notice shows until
// the permission is known.
bool CreatorCommentsPage::canHide() const
{
    const AsyncValue<bool> &value = m_container.read(communityModerationCanHideProvider);
    return value.hasValue() && value.value();
}

// Sorted by vertical position, so the result runs from top to bottom whatever order the list keeps
// its widgets in.
QList<ManagedCommentRowWidget *> CreatorCommentsPage::rowWidgets() const
{
    QList<ManagedCommentRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<ManagedCommentRowWidget *>(widget))
            out.append(row);
    }
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

// Brings notice, filter tab and rows in line with the providers. Rows go to the source only when
// they differ from the last set, so a change that alters none of them does not reset the list.
// m_endCheckQueued merges calls: five refreshes before the event loop runs lead to one end check.
void CreatorCommentsPage::refresh()
{
    const CreatorCommentsState &current = state();
    const bool hiding = canHide();
    m_notice->setVisible(!hiding);
    const int filter = current.processed ? 1 : 0;
    if (m_filter->selectedIndex() != filter)
        m_filter->setSelectedIndex(filter);
    ManagedCommentRowsContext context{m_kind, signedInUserId(m_container), hiding};
    std::vector<ManagedCommentRow> rows = managedCommentRows(current, context);
    if (rows != m_rows) {
        m_rows = rows;
        m_source->setRows(std::move(rows));
    }
    // A short list never scrolls: its end is in reach at once.
    if (!m_endCheckQueued) {
        m_endCheckQueued = true;
        QMetaObject::invokeMethod(this, &CreatorCommentsPage::checkEndAfterLayout,
                                  Qt::QueuedConnection);
    }
}

void CreatorCommentsPage::checkEndAfterLayout()
{
    // Cleared first, because scrolled may start a load whose state change calls refresh, and that
    // must be able to queue another check.
    m_endCheckQueued = false;
    // The rows just set wait for the view's delayed layout; until it runs the
    // range is the old one.
    m_list->doItemsLayout();
    scrolled();
}

// scrolled ignores a hidden list, so a check that ran out of sight did nothing; it is queued again
// when the page appears.
void CreatorCommentsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_endCheckQueued) {
        m_endCheckQueued = true;
        QMetaObject::invokeMethod(this, &CreatorCommentsPage::checkEndAfterLayout,
                                  Qt::QueuedConnection);
    }
}

// Asks for the next page when less than loadMoreDistance is left below the view. At a maximum of
// 1000 and a value of 900 the rest is 100; a list shorter than the view has 0 - 0 = 0. An error
// stops this, or a failing load would be repeated with each scroll; the retry row takes over then.
void CreatorCommentsPage::scrolled()
{
    // A tab out of sight has no end in reach (its range is not laid out).
    if (!m_list->isVisible())
        return;
    const CreatorCommentsState &current = state();
    if (!current.hasMore || current.loading || current.processing || current.error)
        return;
    const QScrollBar *bar = m_list->verticalScrollBar();
    if (bar->maximum() - bar->value() < loadMoreDistance)
        spawn(awaitLoad(viewModel().load({.more = true})), kTag);
}

// Tab 1 is the processed list. While an item is being processed the switch is refused, and the tab
// bar, which has already moved, is set back to the filter in the state.
void CreatorCommentsPage::selectFilter(int index)
{
    if (state().processing) {
        m_filter->setSelectedIndex(state().processed ? 1 : 0);
        return;
    }
    spawn(awaitLoad(viewModel().load({.processed = index == 1})), kTag);
}

void CreatorCommentsPage::openSource(const ManagedComment &item)
{
    spawn(runOpen(this, item), kTag);
}

// own decides between two different outcomes: the author's plain delete, or hiding as a violation
// with a reason for the platform.
void CreatorCommentsPage::removeItem(const ManagedComment &item, bool own)
{
    if (own)
        spawn(runAuthorDelete(this, item), kTag);
    else
        spawn(runViolation(this, item), kTag);
}

// A post opens by its own id, a comment within its post. Once the push has finished, the list
// loads again, as the item may have changed there; this is skipped if the session identity is no
// longer the one noted at the start.
QCoro::Task<> CreatorCommentsPage::runOpen(QPointer<CreatorCommentsPage> self, ManagedComment item)
{
    Router *router = self ? Router::of(self) : nullptr;
    if (!router)
        co_return;
    const SessionIdentity noted = self->m_container.read(sessionIdentityProvider);
    const QString location = item.isPost() ? AppRoutes::postDetailPath(item.postId)
                                           : AppRoutes::postDetailContextPath(item.postId, item.id);
    auto pushing = router->push(location);
    co_await std::move(pushing);
    if (!self || self->m_container.read(sessionIdentityProvider) != noted)
        co_return;
    co_await self->viewModel().load();
}

// Confirms, removes and reports. The identity is noted before the dialog and compared after it, so
// a confirmation given under one account is not carried out under another. The item is taken by
// value, because the row that sent it may be gone by the time the dialog closes.
QCoro::Task<> CreatorCommentsPage::runAuthorDelete(QPointer<CreatorCommentsPage> self,
                                                   ManagedComment item)
{
    if (!self)
        co_return;
    const SessionIdentity noted = self->m_container.read(sessionIdentityProvider);
    const QString label = managedContentLabel(self->m_kind);
    const QString text =
        self->m_kind == ManagedContentKind::post
            ? QStringLiteral("删除后，帖子及其评论将停止公开展示。此操作不提交违规终审。")
            : QStringLiteral("删除后将不再展示，原帖不受影响。此操作不提交违规终审。");
    QCoro::Task<bool> asking = confirm(
        self.data(), QStringLiteral("creator-comment-confirm-delete"),
        QStringLiteral("删除这条") + label + QStringLiteral("？"), text, QStringLiteral("删除"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self || self->m_container.read(sessionIdentityProvider) != noted)
        co_return;
    ProviderContainer &container = self->m_container;
    QCoro::Task<std::optional<QString>> removing =
        self->viewModel().remove(item, QStringLiteral("author_delete"), std::nullopt);
    const std::optional<QString> failure = co_await std::move(removing);
    if (!self)
        co_return;
    // remove returns the failure text, and an empty optional means success. Only then are the
    // cached detail and comments of the post dropped, so that they no longer show the deleted
    // item.
    if (failure) {
        OrvatToast::show(self, *failure, OrvatToastType::Error);
        co_return;
    }
    container.invalidate(postDetailProvider(item.postId));
    container.invalidate(postCommentsProvider(item.postId));
    OrvatToast::show(self, label + QStringLiteral("已删除"), OrvatToastType::Success);
}

// Asks twice, first for the reason and then for confirmation, and calls remove only after both.
// Leaving either step changes nothing. The identity noted at the start is compared after the
// second question, which covers the time both were open.
QCoro::Task<> CreatorCommentsPage::runViolation(QPointer<CreatorCommentsPage> self,
                                                ManagedComment item)
{
    if (!self)
        co_return;
    const SessionIdentity noted = self->m_container.read(sessionIdentityProvider);
    const QString label = managedContentLabel(self->m_kind);
    CommunityModerationReasonSheetOptions options;
    options.hide = true;
    options.title = QStringLiteral("违规处理");
    options.description = QStringLiteral("请选择处理这条") + label + QStringLiteral("的原因。");
    options.confirmLabel = QStringLiteral("下一步");
    QCoro::Task<std::optional<CommunityModerationReason>> asking =
        showCommunityModerationReason(self, options);
    const std::optional<CommunityModerationReason> reason = co_await std::move(asking);
    if (!reason || !self)
        co_return;
    const QString text =
        self->m_kind == ManagedContentKind::post
            ? QStringLiteral(
                  "操作成功后，帖子及其评论将停止公开展示，处理原因和说明将提交平台审核，"
                  "由平台决定维持隐藏或恢复展示。")
            : QStringLiteral("操作成功后，这条评论将立即停止公开展示，处理原因和说明将同步提交平台"
                             "审核。平台将决定维持隐藏或恢复展示。原帖不受影响。");
    QCoro::Task<bool> confirming =
        confirm(self.data(), QStringLiteral("creator-comment-confirm-remove"),
                QStringLiteral("确认隐藏这条") + label + QStringLiteral("并提交平台？"), text,
                QStringLiteral("确认隐藏并提交"));
    const bool yes = co_await std::move(confirming);
    if (!yes || !self || self->m_container.read(sessionIdentityProvider) != noted)
        co_return;
    // From here it runs like the author's delete, but with the chosen reason and note, and on
    // success the post list of the community is invalidated too.
    ProviderContainer &container = self->m_container;
    QCoro::Task<std::optional<QString>> removing =
        self->viewModel().remove(item, reason->code, reason->note);
    const std::optional<QString> failure = co_await std::move(removing);
    if (!self)
        co_return;
    if (failure) {
        OrvatToast::show(self, *failure, OrvatToastType::Error);
        co_return;
    }
    container.invalidate(postDetailProvider(item.postId));
    container.invalidate(postCommentsProvider(item.postId));
    container.invalidate(communityPostsProvider(item.communityId));
    OrvatToast::show(self, label + QStringLiteral("已隐藏，已提交平台审核"),
                     OrvatToastType::Success);
}

} // namespace orvat
