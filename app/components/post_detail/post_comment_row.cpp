/*
 * Lays out, paints and wires one comment of a thread. postCommentRowGeometry turns the bound
 * content and a width into rectangles plus a text layout from the shared cache; sizing, button
 * placement and painting ask it afresh instead of storing the result, so they agree for the same
 * content and width. bind stores the content first, then updates the buttons, places them and
 * requests a new size and a repaint; a resize places them again. The row paints avatar, name, text
 * and time itself, while child buttons lie on top and pass clicks on as signals.
 */
#include "post_comment_row.h"

#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/image/initial_avatar.h"
#include "app/components/post/post_action_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/compact_count.h"
#include "app/viewmodels/post_detail/post_comment_order.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

constexpr int kSide = 16;
constexpr int kTop = 10;
constexpr int kBottom = 8;
constexpr int kRootAvatar = 36;
constexpr int kReplyAvatar = 28;
constexpr int kAvatarGap = 10;
// Kept free of text at the right edge, so that the like button has room beside the name and the
// first lines.
constexpr int kLikeColumn = 44;
constexpr int kNameHeight = 18;
constexpr int kGap = 4;
constexpr int kLinkHeight = 22;
constexpr int kMetaHeight = 24;
// The geometry moves a notice's text right by this plus 4, and paintEvent draws the icon into that
// gap, so both must use the same value.
constexpr int kNoticeIcon = 14;

// A reply's avatar starts where a root's text starts: 16 + 36 + 10 = 62.
int replyIndent()
{
    return kSide + kRootAvatar + kAvatarGap;
}

QFont nameFont()
{
    return OrvatTextStyles::bodySmall.withWeight(500).font();
}

// Measures the time label in the geometry and paints it in paintEvent; with two different fonts
// the label could run into the reply button.
QFont smallFont()
{
    return OrvatTextStyles::bodySmall.withPixelSize(12).font();
}

// An invisible button over the painted avatar: the tap target and what
// assistive technology hears.
class AvatarButton : public QAbstractButton
{
public:
    explicit AvatarButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // The row beneath paints the avatar, so without focus nothing is drawn and that picture shows
    // through. The inset of 1 keeps the outer half of the 1.5 pen, 0.75, inside the button.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::brand, 1.5));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

class MoreButton : public QAbstractButton
{
public:
    explicit MoreButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In the 28 by 24 rectangle the geometry gives, this leaves a 20 by 16 box for the glyph.
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        paintOrvatStatusGlyph(painter, OrvatStatusGlyph::MoreVertical, box,
                              OrvatColors::secondaryText);
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }
};

} // namespace

QColor commentNoticeColor(CommentNoticeGroup group)
{
    // There is no default label, so a compiler that checks enum switches can point out a group
    // added later; at run time it would get the secondary text colour.
    switch (group) {
    case CommentNoticeGroup::temporarilyHidden:
        return {0xB4, 0x53, 0x09};
    case CommentNoticeGroup::platformRemoved:
        return {0xB9, 0x1C, 0x1C};
    case CommentNoticeGroup::other:
        break;
    }
    return OrvatColors::secondaryText;
}

std::shared_ptr<CommentTextLayoutCache> makeCommentTextLayoutCache()
{
    return std::make_shared<CommentTextLayoutCache>(OrvatTextStyles::bodyMedium.font());
}

// Works downwards with y as the next free pixel row: name, text or notice, optional toggle, time.
// Rectangles left unset stay empty, which place() takes to mean that the part is absent. At width
// 360 a root's text starts at 62 and is 300 - 62 = 238 wide; a reply's starts at 100 and is 200
// wide.
PostCommentRowGeometry postCommentRowGeometry(const PostCommentRowContent &content, int width,
                                              CommentTextLayoutCache &cache)
{
    PostCommentRowGeometry g;
    const bool deleted = content.comment.isDeleted;
    const int avatarSide = content.reply ? kReplyAvatar : kRootAvatar;
    const int left = content.reply ? replyIndent() : kSide;
    g.avatar = QRect(left, kTop, avatarSide, avatarSide);
    const int textLeft = left + avatarSide + kAvatarGap;
    const int textRight = width - kSide - kLikeColumn;
    // The difference shrinks to nothing or below in a very narrow row, so 40 is the least width
    // the text is wrapped to.
    const int textWidth = std::max(40, textRight - textLeft);
    g.name = QRect(textLeft, kTop, textWidth, kNameHeight);
    int y = kTop + kNameHeight + kGap;

    if (deleted) {
        g.notice = true;
        // Laid out as expanded, so a long notice is shown whole and needs no toggle. The pointer
        // refers to an object held by the cache, so use the geometry at once rather than keep it.
        g.layout = &cache.layout(content.comment.id, {deletedCommentNotice(content.comment), -1, 0},
                                 textWidth - kNoticeIcon - 4, true);
        g.text = QRect(textLeft + kNoticeIcon + 4, y, textWidth - kNoticeIcon - 4,
                       std::max(g.layout->height, kNoticeIcon));
    } else {
        const CommentDisplayText text =
            commentDisplayText(content.comment.content, content.replyToName);
        g.layout = &cache.layout(content.comment.id, text, textWidth, content.textExpanded);
        g.text = QRect(textLeft, y, textWidth, g.layout->height);
    }
    // QRect::bottom() is top + height - 1, hence the + 1: a text at 32 with height 20 ends at 51
    // and y becomes 52.
    y = g.text.bottom() + 1;
    if (!deleted && g.layout->overflows) {
        g.toggle = QRect(textLeft, y + 2, 40, kLinkHeight - 2);
        y += kLinkHeight;
    }
    y += kGap;
    const QFontMetrics small(smallFont());
    const int timeWidth = small.horizontalAdvance(content.timeLabel) + 2;
    g.time = QRect(textLeft, y, timeWidth, kMetaHeight);
    if (!deleted) {
        // Moves with the measured time label: one at 62 that is 50 wide has its right edge at 111,
        // so the button starts at 123.
        g.reply = QRect(g.time.right() + 12, y + 1, 44, kMetaHeight - 2);
        g.more = QRect(width - kSide - 28, y, 28, kMetaHeight);
        // Like sits at the top beside the name and more on the time line, but both stop at the
        // right margin: at width 360 they start at 304 and 316 and end at 344.
        g.like = QRect(width - kSide - kLikeColumn + 4, kTop, kLikeColumn - 4, 40);
    }
    y += kMetaHeight + kBottom;
    // With the text ending at 52 the column needs 52 + 4 + 24 + 8 = 88, while a root's avatar
    // needs 10 + 36 + 8 = 54; the larger one is the height.
    g.height = std::max(y, g.avatar.bottom() + 1 + kBottom);
    return g;
}

CommentTextButton::CommentTextButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(smallFont());
}

void CommentTextButton::setRounded(bool rounded)
{
    m_rounded = rounded;
    update();
}

QSize CommentTextButton::sizeHint() const
{
    // The pill form needs more room for its round ends: a label 24 wide gives 44 rounded and 28
    // plain. PostCommentRow sets fixed rectangles and does not ask for this size.
    return {fontMetrics().horizontalAdvance(text()) + (m_rounded ? 20 : 4), 24};
}

void CommentTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_rounded) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? OrvatColors::outline : OrvatColors::pageBackground);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    painter.setPen(m_rounded ? OrvatColors::secondaryText : OrvatColors::brand);
    painter.setFont(font());
    painter.drawText(rect(), m_rounded ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter),
                     text());
    if (hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 1.5));
        // The pill's fill brush is still set here; without clearing it the ring would be filled
        // and cover the text just drawn.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 6, 6);
    }
}

// Sizing, placing and painting dereference the cache without a check, so it must not be null. The
// buttons are children of the row and are deleted with it.
PostCommentRow::PostCommentRow(std::shared_ptr<CommentTextLayoutCache> cache, QWidget *parent)
    : QWidget(parent)
    , m_cache(std::move(cache))
    , m_avatar(new AvatarButton(this))
    , m_reply(new CommentTextButton(this))
    , m_toggle(new CommentTextButton(this))
    , m_like(new PostActionButton(PostActionButton::Glyph::Like, Qt::AlignCenter, this))
    , m_more(new MoreButton(this))
{
    m_avatar->setObjectName(QStringLiteral("comment-avatar"));
    m_reply->setObjectName(QStringLiteral("comment-reply"));
    m_reply->setRounded(true);
    m_reply->setText(QStringLiteral("回复"));
    m_reply->setAccessibleName(QStringLiteral("回复"));
    m_toggle->setObjectName(QStringLiteral("comment-text-toggle"));
    m_like->setObjectName(QStringLiteral("comment-like"));
    m_more->setObjectName(QStringLiteral("comment-more"));
    connect(m_avatar, &QAbstractButton::clicked, this, &PostCommentRow::avatarClicked);
    connect(m_reply, &QAbstractButton::clicked, this, &PostCommentRow::replyClicked);
    connect(m_toggle, &QAbstractButton::clicked, this, &PostCommentRow::textToggled);
    // The flag is read at click time, so a click is dropped while the last bound content has a
    // like pending.
    connect(m_like, &QAbstractButton::clicked, this, [this] {
        if (!m_content.likePending)
            emit likeClicked();
    });
    connect(m_more, &QAbstractButton::clicked, this, &PostCommentRow::moreClicked);
}

PostCommentRow::~PostCommentRow() = default;

void PostCommentRow::bind(const PostCommentRowContent &content)
{
    // Assigned before anything else, because the labels below and place() read m_content.
    m_content = content;
    const CommentItem &comment = m_content.comment;
    const QString profile =
        QStringLiteral("查看") + m_content.authorName + QStringLiteral("的个人主页");
    m_avatar->setAccessibleName(profile);
    m_avatar->setToolTip(profile);
    const bool live = !comment.isDeleted;
    // Visibility has to be set here: place() skips empty rectangles, so a reused row would
    // otherwise keep the previous comment's buttons on a deleted one.
    m_reply->setVisible(live);
    m_like->setVisible(live);
    m_more->setVisible(live);
    if (live) {
        // Names what a click will do, not the present state, so a liked comment offers 取消点赞评论.
        const QString likeLabel =
            comment.isLiked ? QStringLiteral("取消点赞评论") : QStringLiteral("点赞评论");
        m_like->set(likeLabel, compactCount(comment.likeCount),
                    comment.isLiked ? OrvatColors::error : OrvatColors::secondaryText,
                    comment.isLiked);
        m_like->setBusy(m_content.likePending);
        const QString moreLabel =
            m_content.own ? QStringLiteral("删除评论") : QStringLiteral("举报评论");
        m_more->setToolTip(moreLabel);
        m_more->setAccessibleName(moreLabel);
    }
    m_toggle->setText(m_content.textExpanded ? QStringLiteral("收起") : QStringLiteral("展开"));
    m_toggle->setAccessibleName(m_toggle->text());
    const QString body = live ? commentDisplayText(comment.content, m_content.replyToName).text
                              : deletedCommentNotice(comment);
    setAccessibleName(m_content.authorName);
    setAccessibleDescription(body + QStringLiteral("，") + m_content.timeLabel);
    // New content can move the buttons and change the height while the width stays the same, and
    // then no resize event comes to do it.
    place();
    updateGeometry();
    update();
}

int PostCommentRow::heightForWidth(int width) const
{
    // Computes for the width asked about, which may differ from the current one, and leaves the
    // buttons where they are.
    return postCommentRowGeometry(m_content, width, *m_cache).height;
}

QSize PostCommentRow::sizeHint() const
{
    // Before the row has a width, 360 gives the text something to wrap to.
    const int w = width() > 0 ? width() : 360;
    return {w, heightForWidth(w)};
}

void PostCommentRow::resizeEvent(QResizeEvent *)
{
    place();
}

void PostCommentRow::place()
{
    const PostCommentRowGeometry g = postCommentRowGeometry(m_content, width(), *m_cache);
    m_avatar->setGeometry(g.avatar);
    // Depends on width as well as content: a text that overflows in a narrow row may fit a wider
    // one, so this is decided again at each placement.
    m_toggle->setVisible(!g.toggle.isEmpty());
    if (!g.toggle.isEmpty())
        m_toggle->setGeometry(g.toggle);
    if (!g.reply.isEmpty())
        m_reply->setGeometry(g.reply);
    if (!g.like.isEmpty())
        m_like->setGeometry(g.like);
    if (!g.more.isEmpty())
        m_more->setGeometry(g.more);
}

void PostCommentRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled first so that the tint lies under everything else.
    if (m_content.highlighted)
        painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::brandTint, 0.9));
    const PostCommentRowGeometry g = postCommentRowGeometry(m_content, width(), *m_cache);

    // Avatar: a tinted disc with the name's first character.
    paintInitialAvatar(painter, g.avatar, avatarInitial(m_content.authorName));

    // Must be set before the name is shortened, since painter.fontMetrics() measures the painter's
    // current font.
    painter.setFont(nameFont());
    painter.setPen(OrvatColors::secondaryText);
    painter.drawText(
        g.name, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(m_content.authorName, Qt::ElideRight, g.name.width()));

    if (g.notice) {
        const CommentNoticeGroup group = deletedCommentNoticeGroup(m_content.comment);
        const QColor color = commentNoticeColor(group);
        // Takes back the 18 pixels the geometry moved the text by, so the icon starts at the
        // name's left edge, 62 for a root.
        const QRectF icon(g.text.left() - kNoticeIcon - 4, g.text.top() + 2, kNoticeIcon,
                          kNoticeIcon);
        const OrvatStatusGlyph glyph =
            group == CommentNoticeGroup::temporarilyHidden ? OrvatStatusGlyph::Info
            : group == CommentNoticeGroup::platformRemoved ? OrvatStatusGlyph::Warning
                                                           : OrvatStatusGlyph::Exclamation;
        paintOrvatStatusGlyph(painter, glyph, icon, color);
        painter.setPen(color);
    } else {
        painter.setPen(OrvatColors::text);
    }
    if (g.layout)
        g.layout->draw(painter, g.text.topLeft());

    painter.setFont(smallFont());
    painter.setPen(OrvatColors::secondaryText);
    painter.drawText(g.time, Qt::AlignLeft | Qt::AlignVCenter, m_content.timeLabel);
}

} // namespace orvat
