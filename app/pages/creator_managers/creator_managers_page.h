/*
 * Declares the widget that shows creator-manager delegations, with the owner or managing view
 * fixed by a constructor flag. The page owns its CreatorManagersState and privately implements
 * CreatorManagersUi, which covers toasts, confirmations, picking an invitee and navigation. The
 * public accessors expose the state and the widgets that make up the page.
 */
#pragma once

#include "app/viewmodels/creator_managers/creator_managers_state.h"

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class DelegationTile;
class OrvatImageSpinner;
class OrvatPullRefreshArea;
class OrvatSecondaryTabBar;

// "设置管理员" (owner mode: the creator's managers, then what the user has
// received) or "社区管理" (managed mode: the creators the user manages and
// the invitations waiting, in two tabs).
class CreatorManagersPage : public QWidget, private CreatorManagersUi
{
    Q_OBJECT
public:
    CreatorManagersPage(ProviderContainer &container, bool managedMode, QWidget *parent = nullptr);
    ~CreatorManagersPage() override;

    // Dereferences m_state without a check, so it may be called only while the pointer holds an
    // object.
    CreatorManagersState &state() const { return *m_state; }
    QPushButton *addButton() const { return m_add; }
    QLabel *quotaNote() const { return m_quotaNote; }
    QWidget *shownPart() const;
    QPushButton *retryButton() const { return m_retry; }
    QList<DelegationTile *> tiles() const;
    DelegationTile *tile(qint64 id) const;
    OrvatSecondaryTabBar *tabBar() const { return m_tabBar; }

private:
    void toast(const QString &text) override;
    // The strings come by value because a coroutine copies its parameters into its frame; a
    // reference could dangle once the caller's temporaries are gone.
    QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel,
                              bool warning) override;
    QCoro::Task<std::optional<InviteCandidate>> pickInvitee() override;
    void open(const QString &location) override;

    void refresh();
    QWidget *ownerContent();
    QWidget *managedContent(int tab);
    QWidget *section(const QString &title, const QString &subtitle, QWidget *action,
                     const QList<CreatorManagerDelegation> &items, bool ownerSide,
                     const QString &emptyText);
    QString nameOf(const CreatorManagerDelegation &delegation, bool ownerSide) const;
    void act(const QString &action, const CreatorManagerDelegation &delegation);

    ProviderContainer &m_container;
    bool m_managedMode;
    // Members are destroyed before the QWidget base deletes its children, so child widgets must
    // not reach this state from their destructors.
    std::unique_ptr<CreatorManagersState> m_state;
    QStackedWidget *m_stack = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    OrvatSecondaryTabBar *m_tabBar = nullptr;
    QList<OrvatPullRefreshArea *> m_areas;
    QPushButton *m_add = nullptr;
    QLabel *m_quotaNote = nullptr;
    int m_tab = 0;
};

} // namespace orvat
