#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"
#include "community_rows.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;

namespace orvat {

class DiscoverPill;
class DiscoverStatusBlock;
class OrvatImageSpinner;
class PostAuthorHeader;
class PostFeedCard;
class PostListActions;
class PostMediaGrid;

// What the rows do when used; the page fills it in.
struct CommunityRowActions
{
    std::function<void(const FeedPost &)> openPost;
    // The "治理操作" button of a post, with the button to anchor the menu to.
    std::function<void(const FeedPost &, QWidget *anchor)> governance;
    std::function<void()> retry;
    std::function<QDateTime()> now;
};

// One pooled row of the community list: a post card (author line with the
// community's tag and the "治理操作" button, title, body, media, like,
// comment and share), or the first page's spinner, failure or empty block.
// The list keeps only a few and rebinds them as it scrolls.
class CommunityRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    static constexpr int sideInset = 4;
    static constexpr int minimumFill = 280;

    explicit CommunityRowWidget(std::shared_ptr<const CommunityRowActions> actions,
                                QWidget *parent = nullptr);
    ~CommunityRowWidget() override;

    void bind(const CommunityRow &row);
    const CommunityRow &row() const { return m_row; }

    // The parts of the current row; null when the row shows another kind.
    PostFeedCard *postCard() const;
    PostAuthorHeader *authorHeader() const;
    PostListActions *postActions() const;
    PostMediaGrid *mediaGrid() const;
    QPushButton *governanceButton() const;
    QString tagText() const;
    QPushButton *statusButton() const;
    QString statusText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ensurePostCard();
    void ensureStatus();
    void ensureSpinner();
    void bindPost();
    void showOnly(QWidget *content);
    QWidget *content() const;
    int contentHeight(int width) const override;
    Measure measure() const override;
    bool remeasuresItself() const override;

    std::shared_ptr<const CommunityRowActions> m_handlers;
    CommunityRow m_row;
    PostFeedCard *m_card = nullptr;
    PostAuthorHeader *m_header = nullptr;
    QWidget *m_trailing = nullptr;
    DiscoverPill *m_pill = nullptr;
    QPushButton *m_governance = nullptr;
    PostMediaGrid *m_grid = nullptr;
    PostListActions *m_actions = nullptr;
    DiscoverStatusBlock *m_status = nullptr;
    QWidget *m_spinnerBox = nullptr;
    QMetaObject::Connection m_namesChanged;
};

} // namespace orvat
