#pragma once

#include "app/components/common/paged_list/measured_row_widget.h"
#include "home_post_rows.h"

#include <QWidget>
#include <memory>

namespace orvat {

class HomeEmptySection;
class HomeLoadingCard;
class NewCreatorPostCard;

// One pooled row of the home's list: a new creator's post card, the posts'
// loading card or the empty block. The list keeps only the rows in view and
// rebinds them as it scrolls.
class HomePostRowWidget : public MeasuredRowWidget
{
    Q_OBJECT
public:
    // The list is inset 16 at the sides; the post card brings 12 of that
    // (and the room between cards) as its own margins.
    static constexpr int sideInset = 16;
    static constexpr int postCardInset = 4;
    static constexpr int blockGap = 12;

    explicit HomePostRowWidget(std::shared_ptr<const HomePostRowActions> actions,
                               QWidget *parent = nullptr);
    ~HomePostRowWidget() override;

    void bind(const HomePostRow &row);
    const HomePostRow &row() const { return m_row; }

    // The post card of the current row; null when the row shows another kind.
    NewCreatorPostCard *card() const;
    QWidget *content() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ensureCard();
    void showOnly(QWidget *content);
    int contentHeight(int width) const override;
    Measure measure() const override;
    bool remeasuresItself() const override;

    std::shared_ptr<const HomePostRowActions> m_handlers;
    HomePostRow m_row;
    NewCreatorPostCard *m_card = nullptr;
    HomeLoadingCard *m_loading = nullptr;
    HomeEmptySection *m_empty = nullptr;
};

} // namespace orvat
