#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/creator/creator_summary.h"
#include "app/models/post/feed_post.h"

#include <QAbstractButton>
#include <QDateTime>
#include <functional>

class QLabel;
class QPushButton;

namespace orvat {

class MinePill;
class OrvatImageSpinner;
class OrvatNetworkImage;
class PostAuthorHeader;
class PostFeedCard;
class PostListActions;
class PostMediaGrid;

// A post in "我的动态": author line with the type pill, title, summary,
// pictures, and the actions with "来自 " + the community. The whole card is
// one tap target.
class MinePostCard : public QWidget
{
    Q_OBJECT
public:
    explicit MinePostCard(QWidget *parent = nullptr);

    // `now` for the time label; the name through the display-name scope.
    void bind(const FeedPost &post, const QDateTime &now);
    const FeedPost &post() const { return m_post; }
    PostFeedCard *card() const { return m_card; }
    PostListActions *actions() const { return m_actions; }
    QString typeLabel() const;
    QString sourceText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void tapped();
    // The pictures changed height after the card was measured.
    void contentHeightChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    FeedPost m_post;
    PostAuthorHeader *m_header;
    MinePill *m_pill;
    PostMediaGrid *m_grid;
    QWidget *m_footer;
    PostListActions *m_actions;
    QLabel *m_source;
    PostFeedCard *m_card;
};

// A followed creator: avatar, name, interest pill, "n 粉丝 · n 作品", and
// "已关注", which unfollows (a spinner, and no press taken, while it runs).
class MineCreatorTile : public QAbstractButton
{
    Q_OBJECT
public:
    explicit MineCreatorTile(QWidget *parent = nullptr);

    void bind(const CreatorSummary &creator, bool busy);
    // While busy the button spins and takes no press.
    void setBusy(bool busy);
    const CreatorSummary &creator() const { return m_creator; }
    QString interestLabel() const;
    QString statsLine() const;
    QPushButton *followButton() const { return m_follow; }
    bool isBusy() const { return m_busy; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return 76; }
    QSize sizeHint() const override { return {390, 76}; }

signals:
    void unfollowRequested(const CreatorSummary &creator);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CreatorSummary m_creator;
    bool m_busy = false;
    OrvatNetworkImage *m_avatar;
    QLabel *m_name;
    MinePill *m_pill;
    QLabel *m_stats;
    QPushButton *m_follow;
    OrvatImageSpinner *m_spinner;
};

// A community with its cover, name, "n 成员  ·  n 条动态", the owner, a
// badge and a chevron.
class MineCommunityTile : public QAbstractButton
{
    Q_OBJECT
public:
    explicit MineCommunityTile(QWidget *parent = nullptr);

    void bind(const CommunitySummary &community, const QString &badge);
    const CommunitySummary &community() const { return m_community; }
    QString badge() const;
    QString detailText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return 88; }
    QSize sizeHint() const override { return {240, 88}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CommunitySummary m_community;
    OrvatNetworkImage *m_cover;
    QLabel *m_name;
    QLabel *m_detail;
    MinePill *m_badge;
};

} // namespace orvat
