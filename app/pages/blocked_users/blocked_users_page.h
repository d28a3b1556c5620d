#pragma once

#include "app/viewmodels/blocked_users/blocked_users_state.h"
#include "blocked_user_rows.h"
#include "blocked_users_launch.h"

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class OrvatAppBarTextAction;
class OrvatImageSpinner;
class ProviderContainer;
class UserDisplayNameData;
template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// "黑名单管理": the blocked users in one pooled list that loads the next page
// 240 pixels before its end, "移除" behind a confirmation, and "添加黑名单",
// after which the list reads again.
class BlockedUsersPage : public QWidget, private BlockedUsersUi
{
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 240;

    explicit BlockedUsersPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~BlockedUsersPage() override;

    BlockedUsersState &state() const { return *m_state; }
    OrvatPagedList<BlockedUserRow> *list() const { return m_list; }
    const std::vector<BlockedUserRow> &rows() const { return m_rows; }
    // The pooled rows in view, top to bottom.
    QList<BlockedUserRowWidget *> rowWidgets() const;
    OrvatAppBarTextAction *addAction() const { return m_add; }
    // What fills the page now: the spinner, the error or the list.
    QWidget *shownPart() const;
    QPushButton *retryButton() const { return m_retry; }

    // "添加黑名单": pushes the add page; a block there reloads the list.
    void openAddBlockedUser();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<bool> confirmUnblock(MineBlockedUser user) override;
    void toast(const QString &text) override;

    static QCoro::Task<> runAdd(QPointer<BlockedUsersPage> self, ProviderContainer *container);

    QString displayNameOf(const MineBlockedUser &user) const;
    static QString displayNameOf(const MineBlockedUser &user, const UserDisplayNameData *names);
    void refresh();
    void checkEndAfterLayout();
    void scrolled();

    ProviderContainer &m_container;
    std::unique_ptr<BlockedUsersState> m_state;
    OrvatAppBarTextAction *m_add;
    QStackedWidget *m_stack;
    OrvatImageSpinner *m_spinner;
    QWidget *m_error;
    QPushButton *m_retry;
    RowListSource<BlockedUserRow> *m_source = nullptr;
    OrvatPagedList<BlockedUserRow> *m_list = nullptr;
    std::vector<BlockedUserRow> m_rows;
    bool m_namesFollowed = false;
    bool m_endCheckQueued = false;
};

} // namespace orvat
