#pragma once

#include "app/models/post/feed_post.h"

#include <QAbstractButton>
#include <QWidget>

namespace orvat {

class PostActionButton;

// The bookmark action: a bookmark glyph and "收藏" or "已收藏".
class PostBookmarkButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PostBookmarkButton(QWidget *parent = nullptr);
    void setBookmarked(bool bookmarked);
    bool bookmarked() const { return m_bookmarked; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_bookmarked = false;
};

// The post detail's three equal actions: like (its count in "万"/"k"),
// comment (the comment count) and bookmark. Like and bookmark are disabled
// together while either runs or a like of this post runs anywhere.
class PostDetailActionBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 52;

    explicit PostDetailActionBar(QWidget *parent = nullptr);

    void bind(const FeedPost &post, bool likeBookmarkDisabled);

    PostActionButton *likeButton() const { return m_like; }
    PostActionButton *commentButton() const { return m_comment; }
    PostBookmarkButton *bookmarkButton() const { return m_bookmark; }

    QSize sizeHint() const override;

signals:
    void likeClicked();
    void commentClicked();
    void bookmarkClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PostActionButton *m_like;
    PostActionButton *m_comment;
    PostBookmarkButton *m_bookmark;
};

} // namespace orvat
