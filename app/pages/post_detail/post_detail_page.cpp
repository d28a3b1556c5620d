/*
 * Ties the widgets of a post's detail view to a PostDetailState and its comment thread, either as
 * a routed page or inside the comments sheet. Input from rows, composer and menu goes into the
 * state or thread, whose changed signals lead to sync, which refreshes the view from them. The
 * other way round, the state calls the page through PostDetailUi for dialogs, toasts, navigation
 * and scrolling. The widgets are therefore built before the state and outlive it. Work that waits
 * runs in coroutines, and those defined here hold guarded pointers to the page.
 */
#include "post_detail_page.h"

#include "app/components/bookmark_group/bookmark_move_sheet.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/moderation/content_disposition_view.h"
#include "app/components/post_detail/comment_text_layout.h"
#include "app/components/post_detail/post_comment_composer.h"
#include "app/components/share/show_share_options.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/report/report_target_page.h"
#include "app/viewmodels/post_detail/post_comment_thread.h"
#include "app/viewmodels/post_detail/post_detail_state.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "post_detail_list.h"
#include "post_detail_row_widget.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("post_detail.page");
// Below this height the comments sheet keeps its composer to one line.
constexpr int kLowSheetHeight = 300;
constexpr int kComposerLines = 4;

QIcon glyphIcon(OrvatStatusGlyph glyph)
{
    // The glyph fills a 32 pixel square in the middle of a 48 pixel pixmap, which leaves 8 pixels
    // clear on each side.
    QPixmap pixmap(QSize(48, 48));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOrvatStatusGlyph(painter, glyph, QRectF(8, 8, 32, 32), OrvatColors::text);
    // Painting has to finish before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

QCoro::Task<std::any> askDelete(QPointer<QWidget> context, QString title, QString message)
{
    auto *dialog = new OrvatAlertDialog(title, message);
    dialog->setObjectName(QStringLiteral("post_detail_delete_dialog"));
    dialog->setTone(OrvatDialogTone::Destructive);
    // The value given with each action comes back as the dialog's answer, wrapped in std::any.
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("删除"), true);
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}

QCoro::Task<bool> runDeleteQuestion(QPointer<QWidget> context, QString title, QString message)
{
    if (!context)
        co_return false;
    const std::any answer = co_await askDelete(context, std::move(title), std::move(message));
    // The pointer form of any_cast gives null for an empty answer or another type instead of
    // throwing. A dialog that ends without a choice of type bool thus counts as a no, and nothing
    // is deleted.
    const bool *value = std::any_cast<bool>(&answer);
    co_return value &&*value;
}

QCoro::Task<bool> runReport(QPointer<QWidget> context, ReportTarget target)
{
    // Without a page to open it from, the report counts as not made.
    if (!context)
        co_return false;
    co_return co_await ReportTargetPage::open(context.data(), std::move(target));
}

QCoro::Task<> pushLocation(QPointer<QWidget> page, QString location)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    auto pushing = router->push(location);
    co_await std::move(pushing);
}

// Leaves the page by whichever way exists. With a page below, `value` becomes the result of the
// pop; with none, as when the post was opened directly, the router goes home and the value is
// dropped.
QCoro::Task<> popOrHome(QPointer<QWidget> page, std::any value)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    if (router->canPop()) {
        auto popping = router->pop(std::move(value));
        co_await std::move(popping);
        co_return;
    }
    router->go(AppRoutes::home);
}

QCoro::Task<> openMenu(QPointer<PostDetailPage> page, QPointer<QAbstractButton> anchor,
                       std::vector<AnchoredActionMenuEntry<PostAction>> entries)
{
    if (!page || !anchor)
        co_return;
    const QWidget *at = anchor.data();
    const std::optional<PostAction> chosen = co_await showAnchoredActionMenu(
        at, std::move(entries), QStringLiteral("post_detail_action_menu"));
    // The page may have been destroyed while the menu was open, so it is checked again after the
    // wait. An empty choice means the menu closed without an action.
    if (!page || !chosen)
        co_return;
    co_await page->state().runPostAction(*chosen);
}

} // namespace

// Builds the bar, the four bodies of the stack and the composer first, then the state that calls
// back into them. The order matters: the state receives this page as its PostDetailUi, and its
// calls go to m_list and m_composer.
PostDetailPage::PostDetailPage(ProviderContainer &container, qint64 postId,
                               std::optional<qint64> initialCommentId, Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_postId(postId)
    , m_mode(mode)
    , m_appClock(container.read(clockProvider))
{
    setObjectName(commentsSheet() ? QStringLiteral("post_comments_sheet")
                                  : QStringLiteral("post_detail_page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new OrvatSecondaryAppBar(
        commentsSheet() ? QStringLiteral("评论") : QStringLiteral("帖子详情"), this);
    auto *back = qobject_cast<OrvatIconButton *>(m_bar->backButton());
    const QString backLabel = commentsSheet() ? QStringLiteral("关闭评论") : QStringLiteral("返回");
    // The sheet closes instead of going back, so it shows a cross and the label changes with it.
    if (commentsSheet())
        m_bar->setBackIcon(glyphIcon(OrvatStatusGlyph::Cross));
    // The kit's own tooltip is set only if the button is of the kit's class; the plain tooltip and
    // accessible name below work for any button.
    if (back)
        back->setTooltipText(backLabel);
    m_bar->backButton()->setToolTip(backLabel);
    m_bar->backButton()->setAccessibleName(backLabel);
    // In the sheet m_more keeps no button, so its users test it first. On the page it stays hidden
    // until sync sees a post.
    if (!commentsSheet()) {
        m_more = new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("更多"), m_bar);
        m_more->setCustomIcon(glyphIcon(OrvatStatusGlyph::MoreVertical));
        m_more->setObjectName(QStringLiteral("post_detail_more"));
        m_more->setAccessibleName(QStringLiteral("更多"));
        m_more->hide();
        m_bar->addTrailingWidget(m_more);
        connect(m_more, &QAbstractButton::clicked, this, &PostDetailPage::showPostActions);
    }
    connect(m_bar, &OrvatSecondaryAppBar::backRequested, this, [this] { leave(); });
    column->addWidget(m_bar);

    m_stack = new QStackedWidget(this);
    m_loading = new QWidget(m_stack);
    m_loading->setObjectName(QStringLiteral("post_detail_loading"));
    m_loading->setAccessibleName(QStringLiteral("加载中"));
    auto *loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addWidget(new OrvatImageSpinner(OrvatColors::brand, 28, m_loading), 0,
                             Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    // Built when the post turns out to be gone: only then is its case looked up.
    m_disposition = new QScrollArea(m_stack);
    m_disposition->setObjectName(QStringLiteral("post_detail_disposition"));
    m_disposition->setWidgetResizable(true);
    m_disposition->setFrameShape(QFrame::NoFrame);
    m_stack->addWidget(m_disposition);

    m_error = new QWidget(m_stack);
    m_error->setObjectName(QStringLiteral("post_detail_error"));
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->addStretch(1);
    auto *errorText = new OrvatLabel(QStringLiteral("动态详情暂时加载失败"), m_error);
    errorText->setObjectName(QStringLiteral("post_detail_error_text"));
    errorText->setFont(OrvatTextStyles::bodyMedium.font());
    errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText);
    auto *retry = new QPushButton(QStringLiteral("重试"), m_error);
    retry->setObjectName(QStringLiteral("post_detail_retry"));
    retry->setCursor(Qt::PointingHandCursor);
    m_retry = retry;
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch(1);
    m_stack->addWidget(m_error);

    // The row actions are made before m_state exists. That works because they look the state up
    // when they are called, not when they are created.
    m_list = new PostDetailList(makeRowActions(), m_stack);
    m_list->setClock(m_appClock.get());
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);

    m_composer = new PostCommentComposer(this);
    column->addWidget(m_composer);

    m_state = std::make_unique<PostDetailState>(
        container, postId, initialCommentId, commentsSheet(), static_cast<PostDetailUi &>(*this));
    // The post and the thread announce changes separately, and both lead to the same full refresh.
    connect(m_state.get(), &PostDetailState::changed, this, &PostDetailPage::sync);
    connect(&m_state->thread(), &PostCommentThread::changed, this, &PostDetailPage::sync);
    connect(retry, &QAbstractButton::clicked, this, [this] { m_state->retryPost(); });

    m_list->onRefresh = [this] { spawn(m_state->refresh(), kTag + QStringLiteral(".refresh")); };
    m_list->distanceToEnd = [this](double distance) {
        m_state->thread().checkAutoPaging(distance);
    };
    connect(m_composer, &PostCommentComposer::sendRequested, this, [this](const QString &text) {
        spawn(m_state->thread().submitComment(text), kTag + QStringLiteral(".submit"));
    });
    connect(m_composer, &PostCommentComposer::cancelReplyRequested, this,
            [this] { m_state->thread().cancelReply(); });

    // A change announced during start() is ignored by sync, since m_started is still false. The
    // direct call afterwards shows whatever state start() left behind.
    m_state->start();
    m_started = true;
    sync();
}

PostDetailPage::~PostDetailPage()
{
    // The state goes first: nothing it finishes may reach the widgets below.
    m_state.reset();
}

// Replaces the clock that drives the list only; the time that rows read through `now` still comes
// from m_appClock.
void PostDetailPage::setClock(Clock *clock)
{
    m_list->setClock(clock);
}

QAbstractButton *PostDetailPage::moreButton() const
{
    return m_more;
}

QWidget *PostDetailPage::dispositionBody() const
{
    return m_disposition;
}

QWidget *PostDetailPage::currentBody() const
{
    return m_stack->currentWidget();
}

// The rows share these actions and may hold them longer than the page lives. Each action therefore
// goes through `state`, which gives null once the page or its state is gone, and then does
// nothing. Actions that return a task are spawned with a tag of their own under kTag.
std::shared_ptr<PostDetailRowActions> PostDetailPage::makeRowActions()
{
    auto actions = std::make_shared<PostDetailRowActions>();
    QPointer<PostDetailPage> self(this);
    auto state = [self]() -> PostDetailState * { return self ? self->m_state.get() : nullptr; };
    actions->openAuthor = [state] {
        if (PostDetailState *s = state())
            s->openAuthor();
    };
    actions->toggleFollow = [state] {
        if (PostDetailState *s = state())
            spawn(s->toggleFollow(), kTag + QStringLiteral(".follow"));
    };
    actions->openCommunity = [self, state] {
        PostDetailState *s = state();
        // The post can be missing or belong to no community, and then there is nowhere to go.
        // `self` needs no check of its own below, because a state was only found through a living
        // page.
        if (!s || !s->post() || !s->post()->community)
            return;
        self->push(AppRoutes::communityDetailPath(s->post()->community->id));
    };
    actions->toggleLike = [state] {
        if (PostDetailState *s = state())
            spawn(s->toggleLike(), kTag + QStringLiteral(".like"));
    };
    actions->focusComposer = [state] {
        if (PostDetailState *s = state())
            s->focusCommentComposer();
    };
    actions->toggleBookmark = [state] {
        if (PostDetailState *s = state())
            spawn(s->toggleBookmark(), kTag + QStringLiteral(".bookmark"));
    };
    actions->retryComments = [state] {
        if (PostDetailState *s = state())
            spawn(s->thread().loadComments(true), kTag + QStringLiteral(".comments"));
    };
    actions->retryMore = [state] {
        if (PostDetailState *s = state())
            spawn(s->thread().retryMoreComments(), kTag + QStringLiteral(".more"));
    };
    actions->openCommentAuthor = [state](const CommentItem &comment) {
        if (PostDetailState *s = state())
            s->openUserProfile(comment.author.id, comment.author.isDeletedUser);
    };
    actions->toggleCommentLike = [state](qint64 id) {
        if (PostDetailState *s = state())
            spawn(s->thread().toggleCommentLike(id), kTag + QStringLiteral(".comment_like"));
    };
    actions->commentMore = [state](qint64 id) {
        if (PostDetailState *s = state())
            spawn(s->thread().reportComment(id), kTag + QStringLiteral(".comment_more"));
    };
    actions->startReply = [state](qint64 id) {
        if (PostDetailState *s = state())
            s->thread().startReply(id);
    };
    actions->toggleCommentText = [state](qint64 id) {
        if (PostDetailState *s = state())
            s->thread().toggleCommentText(id);
    };
    actions->threadAction = [state](qint64 rootId, ThreadActionKind kind) {
        PostDetailState *s = state();
        if (!s)
            return;
        // Opening and collapsing share one toggle, and a retry loads replies through the same call
        // as asking for more. The row that shows loading takes no action, so a click on it starts
        // no second load.
        switch (kind) {
        case ThreadActionKind::expandReplies:
        case ThreadActionKind::collapse:
            spawn(s->thread().toggleReplies(rootId), kTag + QStringLiteral(".replies"));
            break;
        case ThreadActionKind::retryReplies:
        case ThreadActionKind::moreReplies:
            spawn(s->thread().loadMoreReplies(rootId), kTag + QStringLiteral(".replies"));
            break;
        case ThreadActionKind::loadingReplies:
            break;
        }
    };
    // The lambda shares ownership of the clock, so `now` keeps working for a row that outlives the
    // page. With no clock it falls back to the system's UTC time.
    std::shared_ptr<Clock> clock = m_appClock;
    actions->now = [clock] { return clock ? clock->nowUtc() : QDateTime::currentDateTimeUtc(); };
    return actions;
}

// Refreshes everything shown from the state and thread, without tracking what changed, so it can
// be called at any time and as often as needed. The guard covers calls made before construction
// has finished and after the state is gone.
void PostDetailPage::sync()
{
    if (!m_state || !m_started)
        return;
    const PostDetailState &state = *m_state;
    const PostCommentThread &thread = state.thread();
    const std::optional<FeedPost> post = state.post();

    // The first match wins: a post that is gone, then a load error, then a post not yet there, and
    // otherwise the list. A failed first load has both an error and no post, and so shows the
    // retry button rather than the spinner.
    QWidget *body = m_list;
    if (state.isNotFound()) {
        body = m_disposition;
        // Created once and reused by later refreshes. The scroll area takes ownership of the
        // holder and, with it, the view.
        if (!m_dispositionView) {
            auto *holder = new QWidget;
            auto *column = new QVBoxLayout(holder);
            column->setContentsMargins(16, 16, 16, 16);
            m_dispositionView = new ContentDispositionView(m_container, m_postId, holder);
            column->addWidget(m_dispositionView);
            column->addStretch(1);
            m_disposition->setWidget(holder);
        }
    } else if (state.postError())
        body = m_error;
    else if (!post)
        body = m_loading;
    if (m_stack->currentWidget() != body)
        m_stack->setCurrentWidget(body);

    if (m_more) {
        // True exactly when the button's state is out of step: hidden with a post, or shown
        // without one. isHidden reads the button's own flag, whereas isVisible would also be false
        // while the page itself is not on screen.
        if (m_more->isHidden() == post.has_value()) {
            m_more->setVisible(post.has_value());
            // The bar makes room for its actions only when it lays them out.
            if (QLayout *actions = m_more->parentWidget()->layout())
                actions->activate();
            m_more->parentWidget()->adjustSize();
            m_bar->setTitle(m_bar->title());
        }
        // No further action can be picked while a deletion is running.
        m_more->setEnabled(!state.deleteBusy());
    }

    // Collects a plain snapshot of the thread, from which postDetailRows derives the rows without
    // access to the live objects. Errors are reduced to flags, as the rows only need to know that
    // something failed.
    PostDetailRowsInput in;
    in.commentsSheet = commentsSheet();
    in.post = post;
    in.ownPost = state.isOwnPost();
    in.followBusy = state.followBusy();
    in.likeBookmarkDisabled = !state.likeBookmarkEnabled();
    in.viewerUserId = thread.viewerUserId();
    in.loading = thread.loading();
    in.commentsFailed = thread.commentsError().has_value();
    in.comments = thread.comments();
    in.loadingMore = thread.loadingMore();
    in.moreFailed = thread.moreError().has_value();
    in.hasMore = thread.hasMore();
    in.highlightedId = thread.highlightedId();
    // Turns the thread's answers for each comment into sets of ids that contain only those that
    // apply. If root 7 is expanded and its reply 9 has a like under way, expandedRoots holds 7 and
    // pendingLikes holds 9.
    for (const CommentItem &root : in.comments) {
        if (thread.isExpanded(root.id))
            in.expandedRoots.insert(root.id);
        if (thread.isLoadingReplies(root.id))
            in.loadingReplies.insert(root.id);
        if (thread.hasReplyError(root.id))
            in.replyErrors.insert(root.id);
        for (const CommentItem *comment = &root; comment;) {
            if (thread.isTextExpanded(comment->id))
                in.expandedTexts.insert(comment->id);
            if (thread.isLikePending(comment->id))
                in.pendingLikes.insert(comment->id);
            comment = nullptr;
        }
        // Replies are one level deep here, so they need only the text and like states; expansion,
        // loading and reply errors belong to roots.
        for (const CommentItem &reply : root.replies) {
            if (thread.isTextExpanded(reply.id))
                in.expandedTexts.insert(reply.id);
            if (thread.isLikePending(reply.id))
                in.pendingLikes.insert(reply.id);
        }
    }
    m_list->setRows(postDetailRows(in));

    const std::optional<CommentItem> &target = thread.replyTarget();
    // Without a target the composer gets nullopt, which takes it out of reply mode after a
    // cancelled or finished reply.
    m_composer->setReplyTarget(target ? std::optional<QString>(target->author.displayName)
                                      : std::nullopt);
    m_composer->setSubmitting(thread.submitting());
}

void PostDetailPage::showPostActions()
{
    // Covers the sheet, which has no button, a deletion under way, and a post that has disappeared
    // since the button was shown.
    if (!m_more || !m_more->isEnabled() || !m_state->post())
        return;
    std::vector<AnchoredActionMenuEntry<PostAction>> entries;
    for (PostAction action : m_state->postActions())
        entries.push_back(
            {action, postActionLabel(action), QIcon(), isDestructivePostAction(action)});
    spawn(openMenu(QPointer<PostDetailPage>(this), QPointer<QAbstractButton>(m_more),
                   std::move(entries)),
          kTag + QStringLiteral(".menu"));
}

// Layouts ask heightForWidth only when this is true, so the sheet mode has to say yes for its tall
// answer to be used.
bool PostDetailPage::hasHeightForWidth() const
{
    return commentsSheet() || QWidget::hasHeightForWidth();
}

int PostDetailPage::heightForWidth(int width) const
{
    // An oversized wish, 16777215 / 2 = 8388607 pixels, so that the sheet's height limit decides
    // the size and not the number of comments.
    return commentsSheet() ? QWIDGETSIZE_MAX / 2 : QWidget::heightForWidth(width);
}

QSize PostDetailPage::sizeHint() const
{
    return commentsSheet() ? QSize(OrvatBottomSheet::maxWidth, QWIDGETSIZE_MAX / 2)
                           : QWidget::sizeHint();
}

void PostDetailPage::applyComposerLines()
{
    // A sheet 299 pixels high gets one line and one of 300 gets four, which leaves room for
    // comments in a low sheet. The full page keeps four at any height.
    const bool low = commentsSheet() && height() < kLowSheetHeight;
    m_composer->setMaxLines(low ? 1 : kComposerLines);
}

void PostDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyComposerLines();
    // While the user is writing, the list should stay at the comments being read when the
    // available height changes.
    if (m_composer->editor()->hasFocus())
        m_list->keepOffset();
}

void PostDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The limit depends on the current height, so it is worked out again when the page appears.
    applyComposerLines();
}

// PostDetailUi

void PostDetailPage::toast(const QString &text, PostDetailToast kind)
{
    // Kinds other than success and error leave the type empty.
    std::optional<OrvatToastType> type;
    if (kind == PostDetailToast::success)
        type = OrvatToastType::Success;
    else if (kind == PostDetailToast::error)
        type = OrvatToastType::Error;
    OrvatToast::show(this, text, type);
}

QCoro::Task<bool> PostDetailPage::confirmDelete(QString title, QString message)
{
    // Returns the task of a free coroutine instead of being one, so what lives on during the wait
    // is a guarded pointer and not a bare `this`. openReport does the same.
    return runDeleteQuestion(QPointer<QWidget>(this), std::move(title), std::move(message));
}

QCoro::Task<bool> PostDetailPage::openReport(QString targetType, qint64 targetId, QString title)
{
    ReportTarget target;
    target.targetType = std::move(targetType);
    target.targetId = targetId;
    target.title = std::move(title);
    return runReport(QPointer<QWidget>(this), std::move(target));
}

void PostDetailPage::push(const QString &location)
{
    spawn(pushLocation(QPointer<QWidget>(this), location), kTag + QStringLiteral(".push"));
}

void PostDetailPage::leave()
{
    // In the sheet the page is not a route of its own, so a pop would act on the page underneath.
    // The signal lets the owner of the sheet close it.
    if (commentsSheet()) {
        emit closeRequested();
        return;
    }
    spawn(popOrHome(QPointer<QWidget>(this), {}), kTag + QStringLiteral(".leave"));
}

void PostDetailPage::leaveDeleted()
{
    if (commentsSheet()) {
        emit closeRequested();
        return;
    }
    // Pops with true where leave() gives an empty value, so the page below can tell a deletion
    // from an ordinary return.
    spawn(popOrHome(QPointer<QWidget>(this), true), kTag + QStringLiteral(".leave"));
}

void PostDetailPage::sharePost(qint64 postId)
{
    ShareTarget target;
    target.type = QStringLiteral("post");
    target.id = postId;
    spawn(showShareOptions(this, m_container, target), kTag + QStringLiteral(".share"));
}

QCoro::Task<> PostDetailPage::showBookmarkMoveSheet(BookmarkRelation relation, bool newBookmark)
{
    // The qualified name is needed: without `orvat::` the call would find this member instead of
    // the free function.
    return orvat::showBookmarkMoveSheet(this, m_container, std::move(relation), newBookmark);
}

bool PostDetailPage::isCurrentRoute() const
{
    // Visibility serves as the test, so a page hidden itself or through a parent counts as not
    // current.
    return isVisible();
}

void PostDetailPage::afterFrame(std::function<void()> work)
{
    // Runs on a later turn of the event loop. With the page as context, the work is dropped if the
    // page is destroyed first.
    QTimer::singleShot(0, this, std::move(work));
}

void PostDetailPage::focusComposer()
{
    m_composer->focusEditor();
}

void PostDetailPage::clearComposer(bool dropFocus)
{
    m_composer->clearText();
    // Without dropFocus the cursor stays in the emptied editor, ready for more typing.
    if (dropFocus)
        m_composer->editor()->clearFocus();
}

void PostDetailPage::showCommentHeader()
{
    m_list->showCommentHeader();
}

void PostDetailPage::scrollToComment(qint64 commentId)
{
    // The comment need not be among the rows yet; the list keeps the request for a few layout
    // reports.
    m_list->scrollToComment(commentId);
}

} // namespace orvat
