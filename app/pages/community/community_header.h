#pragma once

#include "app/models/community/community_summary.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class CommunityCoverButton;
class OrvatNetworkImage;
class OrvatSecondaryTabBar;

// What the head of the community list shows.
struct CommunityHeaderContent
{
    CommunitySummary community;
    bool owner = false;
    bool canShare = false;
    bool canReport = false;
    bool coverBusy = false;
    bool reportTasks = false;
    int sortIndex = 0;

    friend bool operator==(const CommunityHeaderContent &,
                           const CommunityHeaderContent &) = default;
};

// The head of the community list: the cover over the full width under a
// painted dark gradient with the top bar's buttons on it ("返回", the
// owner's "更换社区封面", "分享", "举报社区"), then "# " + name, the counts,
// the description, the sort tabs and, for managers, "社区举报待办". It
// scrolls with the posts.
class CommunityHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minCoverHeight = 160;
    static constexpr int maxCoverHeight = 260;

    explicit CommunityHeader(QWidget *parent = nullptr);
    ~CommunityHeader() override;

    void setContent(const CommunityHeaderContent &content);
    const CommunityHeaderContent &content() const { return m_content; }

    static int coverHeightFor(int width);

    CommunityCoverButton *backButton() const { return m_back; }
    CommunityCoverButton *coverButton() const { return m_coverChange; }
    CommunityCoverButton *shareButton() const { return m_share; }
    CommunityCoverButton *reportButton() const { return m_report; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *countsLabel() const { return m_counts; }
    QLabel *descriptionLabel() const { return m_description; }
    OrvatSecondaryTabBar *sortTabs() const { return m_tabs; }
    QPushButton *reportTasksButton() const { return m_tasks; }
    OrvatNetworkImage *cover() const { return m_cover; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void backRequested();
    void coverChangeRequested();
    void shareRequested();
    void reportRequested();
    void sortSelected(int index);
    void reportTasksRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the parts at `width`; the height they take.
    int arrange(int width, bool place) const;

    CommunityHeaderContent m_content;
    bool m_shown = false;
    OrvatNetworkImage *m_cover;
    QWidget *m_shade;
    CommunityCoverButton *m_back;
    CommunityCoverButton *m_coverChange;
    CommunityCoverButton *m_share;
    CommunityCoverButton *m_report;
    QLabel *m_title;
    QLabel *m_counts;
    QLabel *m_description;
    OrvatSecondaryTabBar *m_tabs;
    QPushButton *m_tasks;
};

} // namespace orvat
