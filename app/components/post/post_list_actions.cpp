/*
 * Shows a post's like state and counts and starts the actions behind the row's buttons. bind
 * stores the post, and refresh lays the interaction state over it, so the buttons and the comment
 * sheet use m_shown while a like is toggled from m_post. Taps spawn coroutines that reach the row
 * through a QPointer, because the row can be destroyed or bound to another post before they end. A
 * repeated like is stopped by the coordinator's pending set, repeated comments and shares by
 * guards that bind resets when the post id changes.
 */
#include "post_list_actions.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/share/show_share_options.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/share/share_capabilities.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "app/utils/action_guard.h"
#include "app/utils/post_count_text.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "post_action_button.h"
#include "post_comments_sheet_opener.h"

#include <QPointer>

namespace orvat {

namespace {

constexpr int kHeight = 36;
constexpr QColor kLiked{0xEF, 0x44, 0x44};
constexpr QColor kIdle{0x6C, 0x72, 0x6E};

const QString kFailed = QStringLiteral("操作失败，请稍后重试");
const QString kNoShare = QStringLiteral("当前暂不支持分享");

// Waits for a like started by the row and says why it failed, while the row
// still shows that post under the same account.
QCoro::Task<> awaitLike(QPointer<PostListActions> row, QCoro::Task<> toggle, qint64 postId,
                        SessionIdentity identity)
{
    try {
        co_await std::move(toggle);
    } catch (const ApiException &error) {
        // By now the row may be gone, hidden or bound to another post, where the message would be
        // read as being about the wrong one.
        if (row && row->shownPost().id == postId && row->isVisible()) {
            ProviderContainer *container = ProviderScope::containerOf(row);
            // Read again after the await: a failure from an earlier account is not shown to the
            // next one.
            if (container && container->read(sessionIdentityProvider) == identity)
                OrvatToast::show(row, error.message().isEmpty() ? kFailed : error.message(),
                                 OrvatToastType::Error);
        }
    } catch (...) {
        if (row && row->shownPost().id == postId && row->isVisible()) {
            ProviderContainer *container = ProviderScope::containerOf(row);
            if (container && container->read(sessionIdentityProvider) == identity)
                OrvatToast::show(row, kFailed, OrvatToastType::Error);
        }
    }
}

// open and post are held by value, so they stay alive in the coroutine frame while the sheet is
// awaited.
QCoro::Task<> openComments(QPointer<PostListActions> row, PostCommentsSheetOpener open,
                           FeedPost post)
{
    if (!row || !open)
        co_return;
    co_await open(row, std::move(post));
}

QCoro::Task<> openShare(QPointer<PostListActions> row, qint64 postId)
{
    if (!row)
        co_return;
    ProviderContainer *container = ProviderScope::containerOf(row);
    if (!container)
        co_return;
    // Asked at the tap, so the answer reflects the capabilities of that moment.
    if (!container->read(shareCapabilitiesProvider).anyShareChannel()) {
        OrvatToast::show(row, kNoShare);
        co_return;
    }
    ShareTarget target;
    target.type = QString::fromLatin1("post");
    target.id = postId;
    co_await showShareOptions(row, *container, std::move(target));
}

} // namespace

PostListActions::PostListActions(QWidget *parent)
    : QWidget(parent)
    , m_like(new PostActionButton(PostActionButton::Glyph::Like, Qt::AlignLeft, this))
    , m_comment(new PostActionButton(PostActionButton::Glyph::Comment, Qt::AlignHCenter, this))
    , m_share(new PostActionButton(PostActionButton::Glyph::Share, Qt::AlignRight, this))
    , m_watcher(this, [this] { refresh(); })
{
    setObjectName(QStringLiteral("post_list_actions"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_like, &QAbstractButton::clicked, this, &PostListActions::like);
    connect(m_comment, &QAbstractButton::clicked, this, &PostListActions::comment);
    connect(m_share, &QAbstractButton::clicked, this, &PostListActions::share);
    m_share->hide();
    m_watcher.scheduleUpdate();
}

PostListActions::~PostListActions() = default;

void PostListActions::bind(const FeedPost &post, bool showShare)
{
    if (post.id != m_post.id) {
        // Another post: its guards start afresh.
        m_commentGuard.reset();
        m_shareGuard.reset();
    }
    m_post = post;
    m_showShare = showShare;
    m_share->setVisible(showShare);
    m_comment->setAlignment(showShare ? Qt::AlignHCenter : Qt::AlignRight);
    // At once when a scope is there, so a pooled row shows its post in the
    // frame it is placed in.
    m_watcher.updateNow();
    // A row the watcher has not run for is filled directly; without a scope, refresh resolves the
    // post against an empty state and shows it as bound.
    if (!m_watcher.hasUpdated())
        refresh();
    relayout();
}

void PostListActions::refresh()
{
    PostInteractionState state;
    if (ProviderScope::containerOf(this))
        state = m_watcher.watch(postInteractionCoordinatorProvider);
    m_shown = state.resolve(m_post);
    // Busy goes by the bound post's id, so a like started from another row for the same post marks
    // this one too.
    m_likeBusy = state.pendingLikes.contains(m_post.id);
    const QString id = QString::number(m_post.id);
    // The names carry the post id, so they have to follow when a pooled row is bound again.
    m_like->setObjectName(QStringLiteral("post-like-") + id);
    m_comment->setObjectName(QStringLiteral("post-comment-") + id);
    m_share->setObjectName(QStringLiteral("post-share-") + id);
    m_like->set(m_shown.isLiked ? QStringLiteral("取消点赞") : QStringLiteral("点赞"),
                postCountText(m_shown.likeCount), m_shown.isLiked ? kLiked : kIdle,
                m_shown.isLiked);
    m_like->setBusy(m_likeBusy);
    m_comment->set(QStringLiteral("评论"), postCountText(m_shown.commentCount), kIdle, false);
    m_share->set(QStringLiteral("分享"), QStringLiteral("分享"), kIdle, false);
}

QAbstractButton *PostListActions::likeButton() const
{
    return m_like;
}

QAbstractButton *PostListActions::commentButton() const
{
    return m_comment;
}

QAbstractButton *PostListActions::shareButton() const
{
    return m_share;
}

QSize PostListActions::sizeHint() const
{
    return {360, kHeight};
}

QSize PostListActions::minimumSizeHint() const
{
    return {0, kHeight};
}

void PostListActions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PostListActions::relayout()
{
    // Equal cells: like at the left, comment in the middle (or at the right
    // without share), share at the right.
    const int cells = m_showShare ? 3 : 2;
    const int w = width();
    QList<PostActionButton *> shown{m_like, m_comment};
    if (m_showShare)
        shown.append(m_share);
    for (int i = 0; i < cells; ++i) {
        // Both edges come from the full width, so rounding leaves neither gap nor overlap: a width
        // of 100 with three cells has edges at 0, 33, 66 and 100, and the last cell takes the
        // spare pixel.
        const int left = w * i / cells;
        const int right = w * (i + 1) / cells;
        shown[i]->setGeometry(left, 0, right - left, height());
    }
}

void PostListActions::like()
{
    ProviderContainer *container = ProviderScope::containerOf(this);
    if (!container || m_post.id == 0)
        return;
    // The overlay itself, not the last painted state: a second tap in the
    // same turn finds the toggle already pending.
    if (container->read(postInteractionCoordinatorProvider).pendingLikes.contains(m_post.id))
        return;
    // Taken before the toggle starts, so awaitLike compares against the account that made the
    // like.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    // QCoro tasks start running when called, so toggleLike has reached its first suspension before
    // spawn is called; a failure still surfaces where awaitLike awaits the task.
    QCoro::Task<> toggle =
        container->read(postInteractionCoordinatorProvider.notifier()).toggleLike(m_post);
    spawn(awaitLike(this, std::move(toggle), m_post.id, identity),
          QStringLiteral("post.actions.like"));
}

void PostListActions::ensureGuards()
{
    // Made on a tap and not in the constructor, because the clock comes from a provider scope that
    // the row may not have until it is placed. After bind resets the guards for another post, the
    // next tap creates new ones here.
    if (m_commentGuard && m_shareGuard)
        return;
    ProviderContainer *container = ProviderScope::containerOf(this);
    if (!container)
        return;
    const std::shared_ptr<Clock> clock = container->read(clockProvider);
    // Declared ahead of the guards in the class, so it also outlives them on destruction.
    m_clock = clock;
    if (!m_commentGuard)
        m_commentGuard = std::make_unique<ActionGuard>(*clock);
    if (!m_shareGuard)
        m_shareGuard = std::make_unique<ActionGuard>(*clock);
}

void PostListActions::comment()
{
    ensureGuards();
    ProviderContainer *container = ProviderScope::containerOf(this);
    if (!m_commentGuard || !container)
        return;
    PostCommentsSheetOpener open = container->read(postCommentsSheetOpenerProvider);
    // std::bind passes copies into a free coroutine, which keeps them in its frame. The post is
    // copied as shown at the tap, so a later bind does not change what the sheet opens with.
    ActionGuard::Action action =
        std::bind(openComments, QPointer<PostListActions>(this), std::move(open), m_shown);
    spawn(m_commentGuard->run(std::move(action)), QStringLiteral("post.actions.comment"));
}

void PostListActions::share()
{
    ensureGuards();
    if (!m_shareGuard)
        return;
    // The share target needs just the id, so no copy of the post travels with it.
    ActionGuard::Action action = std::bind(openShare, QPointer<PostListActions>(this), m_post.id);
    spawn(m_shareGuard->run(std::move(action)), QStringLiteral("post.actions.share"));
}

} // namespace orvat
