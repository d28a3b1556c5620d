#pragma once

#include "app/models/creator/creator_summary.h"
#include "app/models/post/feed_post.h"

#include <QAbstractButton>

namespace orvat {

class OrvatNetworkImage;
class PostFollowButton;
class PostMediaGrid;

// What a creator card of the results shows.
struct SearchCreatorCardContent
{
    CreatorSummary creator;
    // The name the resolver gives the creator (a friend's remark wins).
    QString name;
    QString keyword;
    // A follow change of this creator is on its way.
    bool followBusy = false;

    friend bool operator==(const SearchCreatorCardContent &,
                           const SearchCreatorCardContent &) = default;
};

// "1.2万粉丝 · <intro>": the card's second line.
QString searchCreatorSubtitle(const CreatorSummary &creator);
// What the follow button says: "已关注" or "+ 关注".
QString searchFollowLabel(bool following);

// A creator among the results: the round avatar, the name with the keyword
// marked, the follower count and intro, and, unless it is the viewer, the
// follow button. One button for the keyboard and assistive technology (its
// name is the painted text); the follow button is a button of its own.
class SearchCreatorCard : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int cardHeight = 72;
    static constexpr int sidePadding = 16;
    static constexpr int avatarSide = 44;

    explicit SearchCreatorCard(QWidget *parent = nullptr);

    void bind(const SearchCreatorCardContent &content);
    const SearchCreatorCardContent &content() const { return m_content; }
    PostFollowButton *followButton() const { return m_follow; }
    QString subtitleText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void opened(qint64 creatorId);
    void followPressed(qint64 creatorId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QRect textRect() const;

    SearchCreatorCardContent m_content;
    OrvatNetworkImage *m_avatar;
    QWidget *m_ring;
    PostFollowButton *m_follow;
};

// What a content card of the results shows.
struct SearchContentCardContent
{
    FeedPost post;
    // The author's name as the resolver gives it.
    QString authorName;
    QString keyword;

    friend bool operator==(const SearchContentCardContent &,
                           const SearchContentCardContent &) = default;
};

// The title, else the content, else the content preview (the first that is
// not blank).
QString searchContentText(const FeedPost &post);
// "1.2万浏览  ·  30点赞".
QString searchContentCounts(const FeedPost &post);

// A post among the results: its text (two lines at most, keyword marked),
// the author, the view and like counts and the post's pictures.
class SearchContentCard : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int sidePadding = 16;
    static constexpr int maxTextLines = 2;

    explicit SearchContentCard(QWidget *parent = nullptr);

    void bind(const SearchContentCardContent &content);
    const SearchContentCardContent &content() const { return m_content; }
    PostMediaGrid *mediaGrid() const { return m_grid; }
    // The lines of the text as drawn at the current width.
    QStringList textLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void opened(qint64 postId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textWidth(int width) const;
    // Heights at `width`: text, the two lines under it, and the grid.
    int textHeight(int width) const;
    int gridHeight(int width) const;
    void place();

    SearchContentCardContent m_content;
    PostMediaGrid *m_grid;
};

} // namespace orvat
