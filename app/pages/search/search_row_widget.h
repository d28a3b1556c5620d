#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"
#include "search_rows.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace orvat {

class CommunitySummaryCard;
class OrvatImageSpinner;
class SearchContentCard;
class SearchCreatorCard;

// What the rows of a tab do when used; the tab fills it in.
struct SearchRowActions
{
    std::function<void(qint64 creatorId)> openCreator;
    std::function<void(qint64 creatorId)> follow;
    std::function<void(qint64 postId)> openPost;
    std::function<void(qint64 communityId)> openCommunity;
    std::function<void(qint64 communityId)> join;
    std::function<void()> loadMore;
    std::function<void()> reload;
    std::function<void()> showAllCreators;
};

// One pooled row of a results tab: the list keeps only the rows in view and
// rebinds them as it scrolls, so each kind of content is made the first time
// the row needs it.
class SearchRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    static constexpr int sideMargin = 16;
    static constexpr int sectionHeight = 44;
    static constexpr int gapHeight = 12;
    static constexpr int footerHeight = 56;
    static constexpr int minimumStatusHeight = 160;

    explicit SearchRowWidget(std::shared_ptr<const SearchRowActions> actions,
                             QWidget *parent = nullptr);
    ~SearchRowWidget() override;

    void bind(const SearchRow &row);
    const SearchRow &row() const { return m_row; }

    SearchCreatorCard *creatorCard() const { return m_creator; }
    SearchContentCard *contentCard() const { return m_content; }
    CommunitySummaryCard *communityCard() const { return m_community; }
    // The row's text and button (status, section, footer rows).
    QLabel *label() const { return m_label; }
    QPushButton *button() const { return m_button; }
    bool showsSpinner() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    Measure measure() const override;
    int contentHeight(int width) const override;
    bool remeasuresItself() const override;

private:
    void ensureStatusParts();
    void buttonClicked();
    void place();

    std::shared_ptr<const SearchRowActions> m_actions;
    SearchRow m_row;
    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
    SearchCreatorCard *m_creator = nullptr;
    SearchContentCard *m_content = nullptr;
    CommunitySummaryCard *m_community = nullptr;
};

} // namespace orvat
