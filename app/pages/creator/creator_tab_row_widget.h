#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"
#include "creator_tab_rows.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvat {

class CreatorCommunityGuideCard;
class CreatorListFooterRow;
class CreatorPinnedTile;
class DiscoverStatusBlock;
class PostAuthorHeader;
class PostFeedCard;
class PostListActions;
class PostMediaGrid;

// What the homepage's rows do when used; the page fills it in.
struct CreatorTabRowActions
{
    std::function<void(qint64 postId)> openPost;
    std::function<void()> openCommunity;
    // The footer's "加载更多" or "加载失败，点击重试" of the row's tab.
    std::function<void()> loadMore;
    std::function<QDateTime()> now;
};

// One pooled row of the homepage's "动态" or "社区" list: a pinned tile, a
// post tile, the community guide card, a community post, the empty line or
// the footer. The list keeps only a few and rebinds them as it scrolls.
class CreatorTabRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    static constexpr int sideInset = 16;
    static constexpr int cardInset = 4;
    static constexpr int gap = 12;

    explicit CreatorTabRowWidget(std::shared_ptr<const CreatorTabRowActions> actions,
                                 QWidget *parent = nullptr);
    ~CreatorTabRowWidget() override;

    void bind(const CreatorTabRow &row);
    const CreatorTabRow &row() const { return m_row; }

    // The parts of the current row; null when the row is of another kind.
    CreatorPinnedTile *pinnedTile() const;
    PostFeedCard *postCard() const;
    PostAuthorHeader *authorHeader() const;
    PostListActions *postActions() const;
    PostMediaGrid *mediaGrid() const;
    CreatorCommunityGuideCard *guideCard() const;
    CreatorListFooterRow *footerRow() const;
    QString emptyText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ensurePostCard();
    void bindPost();
    void showOnly(QWidget *content);
    QWidget *content() const;
    int contentHeight(int width) const override;
    Measure measure() const override;

    std::shared_ptr<const CreatorTabRowActions> m_handlers;
    CreatorTabRow m_row;
    CreatorPinnedTile *m_pinned = nullptr;
    PostFeedCard *m_card = nullptr;
    PostAuthorHeader *m_header = nullptr;
    PostMediaGrid *m_grid = nullptr;
    PostListActions *m_actions = nullptr;
    // The community post's card (with the author line) apart from the
    // creator's own tiles (without): a card cannot gain a header later.
    PostFeedCard *m_communityCard = nullptr;
    PostMediaGrid *m_communityGrid = nullptr;
    PostListActions *m_communityActions = nullptr;
    CreatorCommunityGuideCard *m_guide = nullptr;
    DiscoverStatusBlock *m_empty = nullptr;
    CreatorListFooterRow *m_footer = nullptr;
    QMetaObject::Connection m_namesChanged;
};

} // namespace orvat
