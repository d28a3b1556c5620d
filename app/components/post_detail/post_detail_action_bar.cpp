/*
 * Lays out a post's like, comment and bookmark buttons in a bar and paints the bookmark button.
 * bind copies the post's flags and counts into the buttons, and the bar keeps no post of its own.
 * Clicks change nothing here: they leave as signals, and a new state shows after the next bind.
 * Positions are computed by hand on resize, without a layout object.
 */
#include "post_detail_action_bar.h"

#include "app/components/post/post_action_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/compact_count.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

PostBookmarkButton::PostBookmarkButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // sizeHint and paintEvent measure with the widget's font, and a painter opened on the widget
    // starts with it, so measured and drawn text agree.
    setFont(OrvatTextStyles::bodySmall.font());
    // The flag is false already; the call gives the button its first text, accessible name and
    // tooltip.
    setBookmarked(false);
}

void PostBookmarkButton::setBookmarked(bool bookmarked)
{
    m_bookmarked = bookmarked;
    setText(bookmarked ? QStringLiteral("已收藏") : QStringLiteral("收藏"));
    setAccessibleName(text());
    setToolTip(text());
    update();
}

QSize PostBookmarkButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 32, 40};
}

void PostBookmarkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled is tested first, so a bookmarked post loses its amber while the button is disabled
    // but keeps its filled shape.
    const QColor color = !isEnabled()   ? OrvatColors::outline
                         : m_bookmarked ? QColor(0xD9, 0x77, 0x06)
                                        : OrvatColors::secondaryText;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const qreal total = 18 + 6 + textWidth;
    // Centres icon and text as one group: a label 24 wide in a button 110 wide makes a group of
    // 48, so the icon starts at 31 and the text at 55.
    const qreal x = (width() - total) / 2;
    const QRectF icon(x, (height() - 18) / 2.0, 18, 18);
    QPainterPath path;
    path.moveTo(icon.left() + 3, icon.top() + 1);
    path.lineTo(icon.right() - 3, icon.top() + 1);
    path.lineTo(icon.right() - 3, icon.bottom() - 1);
    // The middle of the lower edge lies 4 pixels above its corners, which cuts the ribbon's notch.
    path.lineTo(icon.center().x(), icon.bottom() - 5);
    path.lineTo(icon.left() + 3, icon.bottom() - 1);
    path.closeSubpath();
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(m_bookmarked ? QBrush(color) : Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(isEnabled() ? OrvatColors::secondaryText : OrvatColors::outline);
    painter.drawText(QRectF(icon.right() + 6, 0, textWidth + 2, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 1.5));
        // A bookmarked icon leaves its fill brush set, and a filled ring would cover the icon and
        // text.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

PostDetailActionBar::PostDetailActionBar(QWidget *parent)
    : QWidget(parent)
    , m_like(new PostActionButton(PostActionButton::Glyph::Like, Qt::AlignCenter, this))
    , m_comment(new PostActionButton(PostActionButton::Glyph::Comment, Qt::AlignCenter, this))
    , m_bookmark(new PostBookmarkButton(this))
{
    setObjectName(QStringLiteral("post-action-bar"));
    m_like->setObjectName(QStringLiteral("post-detail-like"));
    m_comment->setObjectName(QStringLiteral("post-detail-comment"));
    m_bookmark->setObjectName(QStringLiteral("post-detail-bookmark"));
    connect(m_like, &QAbstractButton::clicked, this, &PostDetailActionBar::likeClicked);
    connect(m_comment, &QAbstractButton::clicked, this, &PostDetailActionBar::commentClicked);
    connect(m_bookmark, &QAbstractButton::clicked, this, &PostDetailActionBar::bookmarkClicked);
}

void PostDetailActionBar::bind(const FeedPost &post, bool likeBookmarkDisabled)
{
    m_like->set(post.isLiked ? QStringLiteral("取消点赞") : QStringLiteral("点赞"),
                compactCount(post.likeCount),
                post.isLiked ? OrvatColors::error : OrvatColors::secondaryText, post.isLiked);
    m_comment->set(QStringLiteral("评论"), compactCount(post.commentCount),
                   OrvatColors::secondaryText, false);
    m_bookmark->setBookmarked(post.isBookmarked);
    // One flag governs like and bookmark together; comment stays usable meanwhile.
    m_like->setEnabled(!likeBookmarkDisabled);
    m_bookmark->setEnabled(!likeBookmarkDisabled);
}

QSize PostDetailActionBar::sizeHint() const
{
    return {360, barHeight};
}

void PostDetailActionBar::resizeEvent(QResizeEvent *)
{
    const int inner = width() - 32;
    // Integer division may leave up to 2 pixels, which the last button takes. At width 360 the
    // inner width is 328 and a third is 109: the buttons start at 16, 125 and 234, and the last is
    // 110 wide.
    const int third = inner / 3;
    m_like->setGeometry(16, 6, third, barHeight - 12);
    m_comment->setGeometry(16 + third, 6, third, barHeight - 12);
    m_bookmark->setGeometry(16 + 2 * third, 6, inner - 2 * third, barHeight - 12);
}

void PostDetailActionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(OrvatColors::outline);
    // Uses the bottom pixel row, which the buttons leave free, as they end 6 pixels above the
    // bar's height.
    painter.drawLine(16, height() - 1, width() - 16, height() - 1);
}

} // namespace orvat
