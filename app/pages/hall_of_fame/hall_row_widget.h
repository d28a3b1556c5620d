#pragma once

#include "hall_rows.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace orvat {

class HallCentredText;
class HallInitialError;
class HallRankingSkeleton;
class OrvatImageSpinner;

// What the rows of a category do when used; the list fills it in.
struct HallRowActions
{
    std::function<void(qint64 creatorId)> openCreator;
    std::function<void(qint64 postId)> openPost;
    std::function<void(qint64 creatorId)> follow;
    std::function<void()> retry;
};

// One pooled row of a category's list: the list keeps only the rows in view
// and rebinds them as it scrolls, so the row makes each kind of content the
// first time it needs it and shows the one of its current row.
class HallRowWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sideMargin = 16;

    explicit HallRowWidget(std::shared_ptr<const HallRowActions> actions,
                           QWidget *parent = nullptr);
    ~HallRowWidget() override;

    void bind(const HallRow &row);
    const HallRow &row() const { return m_row; }

    // The card of a card row; null for the other kinds.
    HallRankingCard *card() const;
    HallInitialError *initialError() const;
    HallCentredText *emptyText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *content() const;
    void showOnly(QWidget *content);
    void place();

    std::shared_ptr<const HallRowActions> m_actions;
    HallRow m_row;
    HallRankingCard *m_card = nullptr;
    HallRankingSkeleton *m_skeleton = nullptr;
    HallInitialError *m_error = nullptr;
    HallCentredText *m_empty = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
};

} // namespace orvat
