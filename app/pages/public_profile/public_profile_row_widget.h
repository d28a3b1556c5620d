#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"
#include "public_profile_rows.h"

#include <QDateTime>
#include <functional>
#include <memory>

class QPushButton;

namespace orvat {

class DiscoverStatusBlock;
class OrvatImageSpinner;
class PostFeedCard;
class PostMediaGrid;

// What a profile's rows do when used; the page fills it in.
struct PublicProfileRowActions
{
    std::function<void(qint64 postId)> openPost;
    std::function<void()> loadMore;
    std::function<QDateTime()> now;
};

// A pooled row under a profile's header: a post card (first line, summary,
// time and pictures), the empty notice or the load-more button.
class PublicProfileRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    static constexpr int sideInset = 12;
    static constexpr int gap = 10;

    explicit PublicProfileRowWidget(std::shared_ptr<const PublicProfileRowActions> actions,
                                    QWidget *parent = nullptr);
    ~PublicProfileRowWidget() override;

    void bind(const PublicProfileRow &row);
    const PublicProfileRow &row() const { return m_row; }

    // The parts of the current row; null when the row is of another kind.
    PostFeedCard *postCard() const;
    PostMediaGrid *mediaGrid() const;
    QPushButton *moreButton() const;
    QString emptyText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *content() const;
    void showOnly(QWidget *content);
    int contentHeight(int width) const override;
    Measure measure() const override;

    std::shared_ptr<const PublicProfileRowActions> m_handlers;
    PublicProfileRow m_row;
    PostFeedCard *m_card = nullptr;
    PostMediaGrid *m_grid = nullptr;
    DiscoverStatusBlock *m_empty = nullptr;
    QWidget *m_moreBox = nullptr;
    QPushButton *m_more = nullptr;
    OrvatImageSpinner *m_moreSpinner = nullptr;
};

} // namespace orvat
