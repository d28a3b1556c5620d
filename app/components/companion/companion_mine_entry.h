#pragma once

#include "framework/widgets/consumer_widget.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class MineSettingRow;
class MineSectionCard;
struct CompanionMineState;

// A square shortcut of the mine block: a coloured icon over its title and,
// for benefits, a value. Read aloud as "title：value".
class CompanionMineTile : public QAbstractButton
{
    Q_OBJECT
public:
    CompanionMineTile(const QString &title, const QString &value, const QColor &tint,
                      const QString &glyph, QWidget *parent = nullptr);

    QString title() const { return text(); }
    QString value() const { return m_value; }
    // Where a tap leads.
    QString location() const { return m_location; }
    void setLocation(const QString &location) { m_location = location; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_value;
    QColor m_tint;
    QString m_glyph;
    QString m_location;
    bool m_focusRing = false;
};

// The newest buyer order as one row: a small cover, the product, its start
// and its state in the accent colour.
class CompanionMineRecentOrder : public QAbstractButton
{
    Q_OBJECT
public:
    CompanionMineRecentOrder(const QString &serviceType, const QString &coverUrl,
                             const QString &title, const QString &time, const QString &status,
                             QWidget *parent = nullptr);

    QString productTitle() const { return text(); }
    QString timeText() const { return m_time; }
    QString statusText() const { return m_status; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_time;
    QString m_status;
    bool m_focusRing = false;
};

// The companion block of the mine page: what the user's companion status
// allows (orders by state group, the workbench, the benefits and the service
// links) and the newest order. Nothing until the status is known, or when it
// allows neither the service nor its history. Destinations open through the
// guarded push.
class CompanionMineEntry : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CompanionMineEntry(QWidget *parent = nullptr);
    ~CompanionMineEntry() override;

    bool showsNothing() const;
    // The failure row ("服务入口暂不可用" or "状态更新失败，已有服务入口保留") and its retry.
    QLabel *noticeText() const { return m_noticeText; }
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *allOrdersButton() const { return m_allOrders; }
    QList<CompanionMineTile *> groupShortcuts() const { return m_groups; }
    // The recent order's placeholder line and its retry (both null while an
    // order is shown), or the order's row.
    QLabel *recentPlaceholder() const { return m_recentPlaceholder; }
    QPushButton *recentRetry() const { return m_recentRetry; }
    CompanionMineRecentOrder *recentOrder() const { return m_recentOrder; }
    QString recentLocation() const { return m_recentLocation; }
    MineSettingRow *workbenchRow() const { return m_workbench; }
    QWidget *benefitsGrid() const { return m_grid; }
    QList<CompanionMineTile *> benefitTiles() const { return m_tiles; }
    int benefitColumns() const { return m_columns; }
    QList<MineSettingRow *> serviceLinks() const { return m_links; }
    // The location each service link opens, in order.
    QStringList serviceLinkLocations() const { return m_linkLocations; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void rebuild() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void clear();
    void addNotice(const QString &text);
    QWidget *ordersCard(const CompanionMineState &state);
    QWidget *benefitsCard(const CompanionMineState &state);
    QWidget *linksCard(bool enabled);
    void placeTiles();
    void open(const QString &location);

    QVBoxLayout *m_column;
    QString m_shownKey;
    QLabel *m_noticeText = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_allOrders = nullptr;
    QList<CompanionMineTile *> m_groups;
    QLabel *m_recentPlaceholder = nullptr;
    QPushButton *m_recentRetry = nullptr;
    CompanionMineRecentOrder *m_recentOrder = nullptr;
    QString m_recentLocation;
    MineSettingRow *m_workbench = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QList<CompanionMineTile *> m_tiles;
    int m_columns = 0;
    QList<MineSettingRow *> m_links;
    QStringList m_linkLocations;
};

} // namespace orvat
