/*
 * Shows one row of the post detail's list, and can be bound again to a row of another kind. bind()
 * copies the row, creates the child part for its kind on first need, fills it and hides the other
 * parts. Kinds without a part are made of painted text, text buttons and a spinner. Height,
 * layout, painting and clicks all work from the copied row, so it has to be set before any of them
 * run. Clicks leave through the shared handlers; the widget changes no post or comment itself.
 */
#include "post_detail_row_widget.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/post/post_media_grid.h"
#include "app/components/post_detail/post_comment_row.h"
#include "app/components/post_detail/post_detail_action_bar.h"
#include "app/components/post_detail/post_detail_body.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/post_time_label.h"

#include <QEvent>
#include <QPainter>

namespace orvat {

namespace {

using Kind = PostDetailRow::Kind;
using Footer = PostDetailRow::Footer;

constexpr int kSide = 16;
constexpr int kHeaderHeight = 48;
// Full height of the failed row, which stacks a line of text over a button. The loading and empty
// rows show one thing only and take 16 less, 72.
constexpr int kStatusHeight = 88;
constexpr int kThreadActionsHeight = 32;
constexpr int kFooterHeight = 52;
constexpr int kEmptyFooterHeight = 12;
// Left edge of the buttons and spinner in a thread actions row; other rows centre theirs.
constexpr int kReplyIndent = 62;

} // namespace

// `actions` must not be null, since it is dereferenced without a test. Each function inside it may
// be empty and is tested before it is called.
PostDetailRowWidget::PostDetailRowWidget(std::shared_ptr<const PostDetailRowActions> actions,
                                         std::shared_ptr<CommentTextLayoutCache> cache,
                                         QWidget *parent)
    : MeasuredRowWidget(360, parent)
    , m_handlers(std::move(actions))
    , m_cache(std::move(cache))
{
    // paintEvent() draws only text and fills no background, so Qt has to paint what lies behind
    // the row.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

PostDetailRowWidget::~PostDetailRowWidget() = default;

// Also names the post's author, not just commenters. The id and the deleted flag go along with the
// display name, so the lookup can decide what to show.
QString PostDetailRowWidget::commentName(const FeedAuthor &author) const
{
    UserNameQuery query;
    query.userId = QString::number(author.id);
    query.deleted = author.isDeletedUser;
    return userName(this, author.displayName, query);
}

void PostDetailRowWidget::bind(const PostDetailRow &row)
{
    // Copied first because content(), showOnly(), text() and bindButtons() below read m_row, not
    // the parameter.
    m_row = row;
    const QDateTime now = m_handlers->now ? m_handlers->now() : QDateTime::currentDateTimeUtc();
    switch (row.kind) {
    case Kind::body: {
        // The parts are created and connected once and then reused. Connecting on every bind would
        // run a handler several times for one click.
        if (!m_body) {
            m_body = new PostDetailBody(this);
            connect(m_body, &PostDetailBody::authorTapped, this, [this] {
                if (m_handlers->openAuthor)
                    m_handlers->openAuthor();
            });
            connect(m_body, &PostDetailBody::followClicked, this, [this] {
                if (m_handlers->toggleFollow)
                    m_handlers->toggleFollow();
            });
            connect(m_body, &PostDetailBody::communityTapped, this, [this] {
                if (m_handlers->openCommunity)
                    m_handlers->openCommunity();
            });
        }
        PostDetailBodyContent content;
        content.post = row.post;
        content.authorName = commentName(row.post.author);
        content.timeLabel = postTimeLabel(row.post.publishedAt.value_or(QDateTime()), now);
        // Without a creator id there is nobody to follow, and the user's own post offers no follow
        // button either.
        content.showFollow = row.post.creatorId.has_value() && !row.ownPost;
        content.followBusy = row.followBusy;
        m_body->bind(content);
        showOnly(m_body);
        break;
    }
    case Kind::media: {
        if (!m_grid) {
            m_grid = new PostMediaGrid(this);
            m_grid->setObjectName(QStringLiteral("post-detail-media"));
            // The grid's height can change after binding, so each change asks for the row to be
            // measured again.
            connect(m_grid, &PostMediaGrid::contentHeightChanged, this,
                    &PostDetailRowWidget::scheduleHeightCheck);
        }
        PostMediaGridInput media;
        media.interactive = true;
        media.postId = row.post.id;
        media.assetUrls = row.post.assetUrls;
        media.assetCount = int(row.post.assetCount);
        media.coverUrl = row.post.coverUrl;
        m_grid->bind(media);
        showOnly(m_grid);
        // A row bound while hidden leaves the grid out of view; showEvent() switches it on later.
        // A row that is already visible gets no new show event, so it has to be done here.
        m_grid->setPlacedInView(isVisible());
        scheduleHeightCheck();
        break;
    }
    case Kind::actions:
        if (!m_actions) {
            m_actions = new PostDetailActionBar(this);
            connect(m_actions, &PostDetailActionBar::likeClicked, this, [this] {
                if (m_handlers->toggleLike)
                    m_handlers->toggleLike();
            });
            connect(m_actions, &PostDetailActionBar::commentClicked, this, [this] {
                if (m_handlers->focusComposer)
                    m_handlers->focusComposer();
            });
            connect(m_actions, &PostDetailActionBar::bookmarkClicked, this, [this] {
                if (m_handlers->toggleBookmark)
                    m_handlers->toggleBookmark();
            });
        }
        m_actions->bind(row.post, row.likeBookmarkDisabled);
        showOnly(m_actions);
        break;
    case Kind::comment: {
        if (!m_comment) {
            // The handlers below read m_row at the moment of the click. This part outlives a
            // single bind, so capturing `row` would leave a dangling reference, and capturing its
            // id would act on an earlier comment.
            m_comment = new PostCommentRow(m_cache, this);
            connect(m_comment, &PostCommentRow::avatarClicked, this, [this] {
                if (m_handlers->openCommentAuthor)
                    m_handlers->openCommentAuthor(m_row.comment);
            });
            connect(m_comment, &PostCommentRow::likeClicked, this, [this] {
                if (m_handlers->toggleCommentLike)
                    m_handlers->toggleCommentLike(m_row.comment.id);
            });
            connect(m_comment, &PostCommentRow::moreClicked, this, [this] {
                if (m_handlers->commentMore)
                    m_handlers->commentMore(m_row.comment.id);
            });
            connect(m_comment, &PostCommentRow::replyClicked, this, [this] {
                if (m_handlers->startReply)
                    m_handlers->startReply(m_row.comment.id);
            });
            connect(m_comment, &PostCommentRow::textToggled, this, [this] {
                if (m_handlers->toggleCommentText)
                    m_handlers->toggleCommentText(m_row.comment.id);
            });
        }
        PostCommentRowContent content;
        content.comment = row.comment;
        content.reply = row.reply;
        content.authorName = commentName(row.comment.author);
        // The name of the person answered is set only on a reply that carries one; otherwise it
        // stays empty.
        if (row.reply && row.comment.replyToAuthor)
            content.replyToName = commentName(*row.comment.replyToAuthor);
        content.timeLabel = postTimeLabel(row.comment.createdAt.value_or(QDateTime()), now);
        content.textExpanded = row.textExpanded;
        content.likePending = row.likePending;
        content.highlighted = row.highlighted;
        content.own = row.ownComment;
        m_comment->bind(content);
        showOnly(m_comment);
        break;
    }
    // The remaining kinds have no child part: bindButtons() and paintEvent() supply whatever they
    // show.
    default:
        showOnly(nullptr);
        break;
    }
    // Runs for every kind, also those without buttons, so that buttons and a spinner left from the
    // previous row are hidden.
    bindButtons();
    setAccessibleName(text());
    update();
}

// Serves both as the painted text and as the accessible name. The loading texts are only read out,
// because paintEvent() leaves those rows to the spinner. A failed footer returns nothing here, as
// its button carries the message.
QString PostDetailRowWidget::text() const
{
    switch (m_row.kind) {
    case Kind::commentHeader:
        return QStringLiteral("全部评论 (%1)").arg(m_row.commentCount);
    case Kind::commentsLoading:
        return QStringLiteral("评论加载中");
    case Kind::commentsFailed:
        return QStringLiteral("评论暂时加载失败");
    case Kind::commentsEmpty:
        return QStringLiteral("还没有评论，来坐第一个沙发");
    case Kind::footer:
        if (m_row.footer == Footer::end)
            return QStringLiteral("没有更多评论");
        if (m_row.footer == Footer::loading)
            return QStringLiteral("评论加载中");
        return {};
    default:
        return {};
    }
}

QList<CommentTextButton *> PostDetailRowWidget::buttons() const
{
    QList<CommentTextButton *> out;
    for (CommentTextButton *button : m_buttons) {
        // isHidden() tells whether the button itself was hidden, so the buttons in use are still
        // counted and placed while the row as a whole is not on screen.
        if (!button->isHidden())
            out.append(button);
    }
    return out;
}

// The small text buttons of the status rows, and the spinner in their place
// while something loads.
void PostDetailRowWidget::bindButtons()
{
    struct Wanted
    {
        QString label;
        std::function<void()> run;
    };
    std::vector<Wanted> wanted;
    bool spinning = false;
    // Each closure holds its own share of the handlers, so they stay alive as long as a button can
    // run them.
    const auto handlers = m_handlers;
    switch (m_row.kind) {
    case Kind::commentsFailed:
        wanted.push_back({QStringLiteral("重试"), [handlers] {
                              if (handlers->retryComments)
                                  handlers->retryComments();
                          }});
        break;
    case Kind::commentsLoading:
        spinning = true;
        break;
    case Kind::footer:
        spinning = m_row.footer == Footer::loading;
        if (m_row.footer == Footer::failed)
            wanted.push_back({QStringLiteral("评论加载失败，点击重试"), [handlers] {
                                  if (handlers->retryMore)
                                      handlers->retryMore();
                              }});
        break;
    case Kind::threadActions:
        for (const ThreadAction &action : m_row.threadActions) {
            // Loading replies becomes the spinner, not a button; the thread's other actions keep
            // their buttons beside it.
            if (action.kind == ThreadActionKind::loadingReplies) {
                spinning = true;
                continue;
            }
            // Copied out because the closure is kept after this loop, while `action` is only a
            // reference into m_row.
            const qint64 root = m_row.rootId;
            const ThreadActionKind kind = action.kind;
            wanted.push_back({action.label, [handlers, root, kind] {
                                  if (handlers->threadAction)
                                      handlers->threadAction(root, kind);
                              }});
        }
        break;
    default:
        break;
    }
    // Buttons are pooled: the number grows to the most any bound row has needed, and surplus ones
    // are hidden, not deleted. A button knows only its index and looks up m_runs on click, so it
    // follows the row bound last.
    while (m_buttons.size() < qsizetype(wanted.size())) {
        auto *button = new CommentTextButton(this);
        button->setObjectName(QStringLiteral("post-detail-row-button"));
        const int index = int(m_buttons.size());
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            if (index < int(m_runs.size()) && m_runs[std::size_t(index)])
                m_runs[std::size_t(index)]();
        });
        m_buttons.append(button);
    }
    // Refilled in step with the buttons, so that entry i belongs to button i. Hidden buttons have
    // no entry, which the index test in the click handler allows for.
    m_runs.clear();
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        CommentTextButton *button = m_buttons[i];
        if (i < qsizetype(wanted.size())) {
            button->setText(wanted[std::size_t(i)].label);
            button->setAccessibleName(wanted[std::size_t(i)].label);
            button->setRounded(m_row.kind == Kind::commentsFailed);
            button->show();
            m_runs.push_back(wanted[std::size_t(i)].run);
        } else {
            button->hide();
        }
    }
    if (spinning && !m_spinner)
        m_spinner = new OrvatImageSpinner(OrvatColors::brand, 20, this);
    if (m_spinner)
        m_spinner->setVisible(spinning);
    placeButtons();
}

// Lays the buttons out from left to right, 12 apart and 24 high. It depends on the row's size, so
// it runs after each bind and each resize.
void PostDetailRowWidget::placeButtons()
{
    int x = m_row.kind == Kind::threadActions ? kReplyIndent : kSide;
    const bool centred = m_row.kind != Kind::threadActions;
    const QList<CommentTextButton *> shown = buttons();
    int total = 0;
    for (CommentTextButton *button : shown)
        total += button->sizeHint().width() + 12;
    // `total` counts a gap after the last button too, so 12 is given back. One button of 100 in a
    // row of 360 makes total 112 and x = (360 - 112 + 12) / 2 = 130, which leaves 130 on either
    // side. A very wide button starts at kSide at the least.
    if (centred && !shown.isEmpty())
        x = std::max(kSide, (width() - total + 12) / 2);
    const int rowHeight = height();
    int buttonTop = (rowHeight - 24) / 2;
    // Puts the button below the text: at height 88 the text spans 8 to 44 and the button 48 to 72.
    if (m_row.kind == Kind::commentsFailed)
        buttonTop = rowHeight / 2 + 4;
    for (CommentTextButton *button : shown) {
        const int w = button->sizeHint().width();
        button->setGeometry(x, buttonTop, w, 24);
        x += w + 12;
    }
    if (m_spinner && m_spinner->isVisible()) {
        // In a thread actions row x now stands just past the last button, so the spinner follows
        // it, or takes the indent if there is none.
        const int sx = m_row.kind == Kind::threadActions ? x : (width() - 20) / 2;
        m_spinner->setGeometry(sx, (rowHeight - 20) / 2, 20, 20);
    }
}

QWidget *PostDetailRowWidget::content() const
{
    switch (m_row.kind) {
    case Kind::body:
        return m_body;
    case Kind::media:
        return m_grid;
    case Kind::actions:
        return m_actions;
    case Kind::comment:
        return m_comment;
    default:
        return nullptr;
    }
}

void PostDetailRowWidget::showOnly(QWidget *content)
{
    for (QWidget *part : std::initializer_list<QWidget *>{m_body, m_grid, m_actions, m_comment}) {
        if (part && part != content)
            part->hide();
    }
    // Hiding the grid is not enough: it is also told that it has left the view.
    if (m_grid && content != m_grid)
        m_grid->setPlacedInView(false);
    if (content) {
        content->show();
        // A reused row may keep its size and then gets no resize event, so the new part is placed
        // by hand. The null event is fine because the handler never reads it.
        resizeEvent(nullptr);
    }
}

PostDetailRowWidget::Measure PostDetailRowWidget::measure() const
{
    return {m_row.key, m_row.measuredWidth, m_row.measuredHeight};
}

bool PostDetailRowWidget::remeasuresItself() const
{
    // Matches the grid's contentHeightChanged connection in bind(), the one part whose height
    // changes are listened to.
    return m_row.kind == Kind::media;
}

int PostDetailRowWidget::contentHeight(int width) const
{
    switch (m_row.kind) {
    case Kind::body:
        return m_body ? m_body->heightForWidth(width) : 0;
    case Kind::media: {
        // The grid gets the width less both sides, and 4 is added as a gap above it: at width 360
        // it is measured at 328, and a height of 200 makes a row of 204. An empty grid gives 0,
        // without the gap. resizeEvent() has to use the same insets.
        const int grid = m_grid ? m_grid->heightForWidth(width - 2 * kSide) : 0;
        return grid > 0 ? grid + 4 : 0;
    }
    case Kind::actions:
        return PostDetailActionBar::barHeight;
    case Kind::commentHeader:
        return kHeaderHeight;
    case Kind::commentsLoading:
    case Kind::commentsEmpty:
        return kStatusHeight - 16;
    case Kind::commentsFailed:
        return kStatusHeight;
    case Kind::comment:
        return m_comment ? m_comment->heightForWidth(width) : 0;
    case Kind::threadActions:
        return kThreadActionsHeight;
    case Kind::footer:
        // With nothing to say the footer shrinks to a small gap; its end, loading and failed
        // states share one height.
        return m_row.footer == Footer::none ? kEmptyFooterHeight : kFooterHeight;
    case Kind::spacer:
        return spacerHeight;
    }
    return 0;
}

void PostDetailRowWidget::resizeEvent(QResizeEvent *)
{
    if (QWidget *part = content()) {
        if (part == m_grid)
            part->setGeometry(kSide, 4, std::max(0, width() - 2 * kSide), height() - 4);
        else
            part->setGeometry(rect());
    }
    placeButtons();
}

void PostDetailRowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    switch (m_row.kind) {
    case Kind::commentHeader: {
        painter.setFont(OrvatTextStyles::titleMedium.withPixelSize(16).font());
        painter.setPen(OrvatColors::text);
        painter.drawText(QRect(kSide, 0, width() - 2 * kSide, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        break;
    }
    case Kind::commentsFailed:
        painter.setFont(OrvatTextStyles::bodyMedium.font());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(QRect(kSide, 8, width() - 2 * kSide, height() / 2 - 8), Qt::AlignCenter,
                         text());
        break;
    case Kind::commentsEmpty:
    case Kind::footer:
        // The spinner stands in the middle of a loading footer, so the text is left out.
        if (m_row.footer == Footer::loading)
            break;
        painter.setFont(OrvatTextStyles::bodySmall.font());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(rect(), Qt::AlignCenter, text());
        break;
    default:
        break;
    }
}

void PostDetailRowWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The grid may remain from an earlier row, so the kind is tested too; hideEvent() can skip
    // that test, since out of view is right for any kind.
    if (m_grid && m_row.kind == Kind::media)
        m_grid->setPlacedInView(true);
}

void PostDetailRowWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_grid)
        m_grid->setPlacedInView(false);
}

} // namespace orvat
