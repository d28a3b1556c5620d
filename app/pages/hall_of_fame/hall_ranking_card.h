#pragma once

#include "app/models/creator/home_creator_filter_selection.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class QPushButton;

namespace orvat {

class OrvatNetworkImage;
class PostFollowButton;
struct CreatorSummary;
struct HallSummary;

// One count of a card: "1.2万" then "粉丝".
struct HallRankingMetric
{
    QString count;
    QString label;
    bool emphasised = false;

    friend bool operator==(const HallRankingMetric &, const HallRankingMetric &) = default;
};

// What a ranking card shows, worked out once per row so pooled widgets only
// paint it.
struct HallRankingCardContent
{
    int rank = 0;
    qint64 creatorId = 0;
    QString name;
    QString tag; // the first main interest, or empty
    QString avatarUrl;
    QString loginLabel; // "15分钟内登录", or empty
    HallRankingMetric first;
    HallRankingMetric second;
    QString intro; // empty when not shown
    // The recent-activity lines; all empty unless the sort is recentActivity
    // and the summary has an activity.
    QString published;     // "暂无已发布作品" or "最近发布：3小时前", or empty
    bool publishedNone = false;
    QString recent7d;      // "近7天发布 3 篇"
    QString recent30d;     // "近30天发布 9 篇"
    std::optional<qint64> latestPostId;
    QString latestPostTitle;
    bool following = false;
    bool showFollow = true;

    bool hasActivity() const { return !recent7d.isEmpty(); }

    friend bool operator==(const HallRankingCardContent &,
                           const HallRankingCardContent &) = default;
};

// The card's content for `creator` at `rank` under `sort`, with its hall
// summary when there is one; `now` dates the latest publication.
HallRankingCardContent hallRankingCardContent(int rank, const CreatorSummary &creator,
                                              HomeCreatorSort sort, const HallSummary *summary,
                                              const QDateTime &now);

// A creator's place in the hall: the rank column (a medal on the podium),
// the avatar, the name with its tag, the sign-in label, two counts, the intro
// or the recent activity, and the follow button. The whole card opens the
// creator; the latest post's button opens that post.
class HallRankingCard : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int padding = 16;
    static constexpr int avatarSide = 56;
    static constexpr int rankWidth = 24;

    explicit HallRankingCard(QWidget *parent = nullptr);
    ~HallRankingCard() override;

    void bind(const HallRankingCardContent &content);
    const HallRankingCardContent &content() const { return m_content; }

    // The rank colour: gold, silver and bronze on the podium, grey below.
    static QColor rankColor(int rank);

    PostFollowButton *followButton() const { return m_follow; }
    QPushButton *latestPostButton() const { return m_latest; }
    OrvatNetworkImage *avatar() const { return m_avatar; }
    // What the card shows as text, top to bottom (for tests and readers).
    QStringList shownTexts() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void openCreator(qint64 creatorId);
    void openPost(qint64 postId);
    void followRequested(qint64 creatorId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Layout;
    // The layout at `width`, worked out once per content, width and font.
    const Layout &layoutFor(int width) const;
    Layout computeLayout(int width) const;
    void place();
    void refreshAccessibility();
    double textScale() const;

    HallRankingCardContent m_content;
    OrvatNetworkImage *m_avatar;
    QWidget *m_avatarRing;
    PostFollowButton *m_follow;
    QPushButton *m_latest;
    bool m_focusRing = false;
    mutable std::unique_ptr<Layout> m_layout;
    mutable int m_layoutWidth = -1;
};

} // namespace orvat
