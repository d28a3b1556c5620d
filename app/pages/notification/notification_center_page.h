#pragma once

#include "app/viewmodels/notification/notification_center_state.h"

#include <QWidget>
#include <memory>
#include <optional>

class QListView;
class QPushButton;
class QStackedWidget;

namespace orvat {

class NotificationEmptyState;
class NotificationErrorState;
class OrvatListStatus;
class OrvatSecondaryAppBar;
class ProviderContainer;
class SystemMessageListModel;

// "系统消息": the user's system notifications, newest first, with "一键已读",
// read-on-open, "加载更多" and pull to refresh; opened for one notification,
// it shows that one at once.
class NotificationCenterPage : public QWidget, private NotificationCenterUi
{
    Q_OBJECT
public:
    NotificationCenterPage(ProviderContainer &container,
                           std::optional<qint64> initialNotificationId = std::nullopt,
                           QWidget *parent = nullptr);
    ~NotificationCenterPage() override;

    NotificationCenterState &state() const { return *m_state; }
    QListView *list() const { return m_list; }
    QPushButton *markAllButton() const;
    QPushButton *loadMoreButton() const { return m_loadMore; }
    // Opens the notification of the list's `row` as a click does.
    void activateRow(int row);
    // Pull to refresh.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<bool> confirmMarkAll() override;
    QCoro::Task<> showInitialUnavailable() override;
    QCoro::Task<bool> askInitialRetry() override;
    void toast(const QString &text, bool error) override;
    void navigate(const QString &location) override;
    void showDetails(const NotificationItem &item) override;

    void sync();

    ProviderContainer &m_container;
    std::unique_ptr<NotificationCenterState> m_state;
    OrvatSecondaryAppBar *m_bar;
    QPushButton *m_markAll;
    QStackedWidget *m_stack;
    OrvatListStatus *m_status;
    NotificationEmptyState *m_empty;
    NotificationErrorState *m_error;
    QWidget *m_listPage;
    QListView *m_list;
    SystemMessageListModel *m_model;
    QPushButton *m_loadMore;
    int m_pulled = 0;
};

} // namespace orvat
