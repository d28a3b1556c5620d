#pragma once

#include "app/viewmodels/community/community_page_rules.h"

#include <QWidget>

class QPushButton;

namespace orvat {

// The bar under the community list with its one button: "参与话题讨论"
// for members who may post, "加入社区后参与讨论" for visitors (busy while
// the join runs), and a disabled "已加入社区" for members without posting
// rights.
class CommunityDiscussionBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CommunityDiscussionBarWidget(QWidget *parent = nullptr);

    void set(const CommunityDiscussionBar &bar, bool busy);
    QPushButton *button() const { return m_button; }

    QSize sizeHint() const override;

signals:
    void used();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_button;
};

} // namespace orvat
