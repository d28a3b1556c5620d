#pragma once

#include "app/models/post/comment_item.h"
#include "app/viewmodels/post_detail/post_comment_order.h"
#include "comment_text_layout.h"

#include <QAbstractButton>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>

namespace orvat {

class PostActionButton;

// What one comment row shows: a root, or a reply (indented, smaller).
struct PostCommentRowContent
{
    CommentItem comment;
    bool reply = false;
    QString authorName;
    // The answered reply's author, for "回复 @name：".
    std::optional<QString> replyToName;
    QString timeLabel;
    bool textExpanded = false;
    bool likePending = false;
    bool highlighted = false;
    bool own = false;

    bool operator==(const PostCommentRowContent &) const = default;
};

// Where the parts of a comment row go at one width; `layout` is the cached
// text layout the row paints (the comment's text, or its system notice).
struct PostCommentRowGeometry
{
    QRect avatar;
    QRect name;
    QRect text;
    QRect toggle; // "展开" / "收起", empty when the text fits
    QRect time;
    QRect reply; // empty for a deleted comment
    QRect like;  // empty for a deleted comment
    QRect more;  // empty for a deleted comment
    const CommentTextLayout *layout = nullptr;
    bool notice = false;
    int height = 0;
};

PostCommentRowGeometry postCommentRowGeometry(const PostCommentRowContent &content, int width,
                                              CommentTextLayoutCache &cache);

// A small text button of a comment row ("回复", "展开", "收起" and the thread
// actions): painted text, a pointing hand, a focus ring.
class CommentTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CommentTextButton(QWidget *parent = nullptr);
    void setRounded(bool rounded);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_rounded = false;
};

// One comment of the thread, painted: avatar, name, the text from the shared
// layout cache (clipped at four lines unless expanded), the time, and small
// real buttons for what a comment offers (回复, like, more, 展开/收起). A
// deleted comment shows its system notice and offers none of them. Pooled
// rows rebind it as the list scrolls.
class PostCommentRow : public QWidget
{
    Q_OBJECT
    // The comment a link opened the page at, tinted for the page's life.
    Q_PROPERTY(bool highlighted READ isHighlighted)
public:
    PostCommentRow(std::shared_ptr<CommentTextLayoutCache> cache, QWidget *parent = nullptr);
    ~PostCommentRow() override;

    void bind(const PostCommentRowContent &content);
    const PostCommentRowContent &content() const { return m_content; }
    bool isHighlighted() const { return m_content.highlighted; }

    QAbstractButton *avatarButton() const { return m_avatar; }
    QAbstractButton *replyButton() const { return m_reply; }
    QAbstractButton *toggleButton() const { return m_toggle; }
    PostActionButton *likeButton() const { return m_like; }
    QAbstractButton *moreButton() const { return m_more; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void avatarClicked();
    void likeClicked();
    void moreClicked();
    void replyClicked();
    void textToggled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    std::shared_ptr<CommentTextLayoutCache> m_cache;
    PostCommentRowContent m_content;
    QAbstractButton *m_avatar;
    CommentTextButton *m_reply;
    CommentTextButton *m_toggle;
    PostActionButton *m_like;
    QAbstractButton *m_more;
};

// The colour of a deleted comment's notice, one per group.
QColor commentNoticeColor(CommentNoticeGroup group);

// The text layout cache comment rows share, in the font they paint with.
std::shared_ptr<CommentTextLayoutCache> makeCommentTextLayoutCache();

} // namespace orvat
