#pragma once

#include "app/models/post/feed_post.h"

#include <QWidget>

class QLabel;

namespace orvat {

class CommentTextButton;
class PostAuthorHeader;
class PostFollowButton;

// What the top of the post detail shows.
struct PostDetailBodyContent
{
    FeedPost post;
    QString authorName;
    QString timeLabel;
    // The follow button shows only for another author's creator post.
    bool showFollow = false;
    bool followBusy = false;
};

// "来自 " + the community, "生活记录" for a post without a creator, else "创作者动态".
QString postDetailSourceText(const FeedPost &post);

// The post's author line (with the follow button), source line, topic pills
// ("# " + name), title, content and, when shown, the location.
class PostDetailBody : public QWidget
{
    Q_OBJECT
public:
    explicit PostDetailBody(QWidget *parent = nullptr);

    void bind(const PostDetailBodyContent &content);

    PostAuthorHeader *header() const { return m_header; }
    PostFollowButton *followButton() const { return m_follow; }
    QString sourceText() const;
    QString topicsText() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *contentLabel() const { return m_content; }
    QLabel *locationLabel() const { return m_location; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void authorTapped();
    void followClicked();
    void communityTapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PostAuthorHeader *m_header;
    PostFollowButton *m_follow;
    CommentTextButton *m_community;
    QLabel *m_source;
    QLabel *m_topics;
    QLabel *m_title;
    QLabel *m_content;
    QLabel *m_location;
};

} // namespace orvat
