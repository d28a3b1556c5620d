#pragma once

#include "app/models/mine/mine_profile.h"
#include "app/components/common/buttons/focus_ring_button.h"

#include <QList>
#include <QWidget>
#include <optional>

namespace orvat {

class MineQuickActionsLayout;

// One quick action: its label, the count under it (none while the profile
// loads) and the page it opens.
class MineQuickActionCard : public FocusRingButton
{
    Q_OBJECT
public:
    MineQuickActionCard(QString label, QString location, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString location() const { return m_location; }
    void setCount(std::optional<qint64> count);
    std::optional<qint64> count() const { return m_count; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_location;
    std::optional<qint64> m_count;
};

// "关注", "动态", "社群", "社区" and "收藏" with the own counts, in one
// row that scrolls sideways when the page is narrow.
class MineQuickActions : public QWidget
{
    Q_OBJECT
public:
    explicit MineQuickActions(QWidget *parent = nullptr);

    // No counts while the profile is still loading.
    void setStats(const std::optional<MineStats> &stats);

    QList<MineQuickActionCard *> cards() const { return m_cards; }
    MineQuickActionsLayout *row() const { return m_layout; }

signals:
    void openRequested(const QString &location);

private:
    QList<MineQuickActionCard *> m_cards;
    MineQuickActionsLayout *m_layout;
};

} // namespace orvat
