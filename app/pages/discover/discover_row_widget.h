#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"
#include "discover_rows.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace orvat {

class CommunitySummaryCard;
class DiscoverPill;
class DiscoverStatusBlock;
class DiscoverSectionTitle;
class PostAuthorHeader;
class PostFeedCard;
class PostListActions;
class PostMediaGrid;

// What the rows of a sub-tab do when used; the page fills it in.
struct DiscoverRowActions
{
    std::function<void(const FeedPost &)> openPost;
    std::function<void(const CommunitySummary &)> openCommunity;
    std::function<void(const CommunitySummary &)> toggleMembership;
    std::function<void()> loadMore;
    std::function<void()> retry;
    std::function<QDateTime()> now;
};

// One pooled row of a sub-tab's list. The list keeps only a few and rebinds
// them as it scrolls, so the row builds each kind of content the first time
// it needs it (a post card, a community card, a section title, a skeleton
// block, the error or empty block) and shows the one of its current row.
class DiscoverRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    // The lists are inset 16 at the sides with 12 between cards; the post and
    // community cards bring part of that as their own margins.
    static constexpr int sideMargin = 16;
    static constexpr int skeletonGap = 12;
    static constexpr int postCardInset = 4;
    static constexpr int communityCardInset = 0;

    DiscoverRowWidget(std::shared_ptr<const DiscoverRowActions> actions,
                      QWidget *parent = nullptr);
    ~DiscoverRowWidget() override;

    void bind(const DiscoverRow &row);
    const DiscoverRow &row() const { return m_row; }

    // The parts of the current row; null when the row shows another kind.
    PostFeedCard *postCard() const;
    PostAuthorHeader *authorHeader() const { return m_header; }
    PostMediaGrid *mediaGrid() const { return m_grid; }
    PostListActions *postActions() const { return m_actions; }
    CommunitySummaryCard *communityCard() const;
    QPushButton *sectionButton() const;
    QPushButton *statusButton() const;
    QString pillText() const;
    QString statusText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ensurePostCard();
    void ensureCommunityCard();
    void ensureSectionTitle();
    void ensureStatusBlock();
    void bindPost();
    void showOnly(QWidget *content);
    QWidget *content() const;
    QRect contentRect(int width, int height) const;
    void placePostMedia();
    void refreshAccessibility();
    int contentHeight(int width) const override;
    Measure measure() const override;
    bool remeasuresItself() const override;

    std::shared_ptr<const DiscoverRowActions> m_handlers;
    DiscoverRow m_row;
    PostFeedCard *m_card = nullptr;
    PostAuthorHeader *m_header = nullptr;
    DiscoverPill *m_pill = nullptr;
    PostMediaGrid *m_grid = nullptr;
    PostListActions *m_actions = nullptr;
    CommunitySummaryCard *m_community = nullptr;
    DiscoverSectionTitle *m_title = nullptr;
    DiscoverStatusBlock *m_status = nullptr;
    QMetaObject::Connection m_namesChanged;
};

} // namespace orvat
