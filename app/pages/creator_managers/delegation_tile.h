#pragma once

#include "app/models/creator_managers/creator_manager_delegation.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class FriendAvatar;

// One delegation: on the owner's side the manager, on the received side the
// creator; its badge, the expiry of a pending one, and its buttons.
class DelegationTile : public QWidget
{
    Q_OBJECT
public:
    enum class Side { owner, invitee };

    DelegationTile(const CreatorManagerDelegation &delegation, Side side, const QString &name,
                   bool busy, QWidget *parent = nullptr);

    const CreatorManagerDelegation &delegation() const { return m_delegation; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *badge() const { return m_badge; }
    QLabel *expiryLabel() const { return m_expiry; }
    QList<QPushButton *> buttons() const { return m_buttons; }
    QPushButton *button(const QString &text) const;

    static QString expiryText(const CreatorManagerDelegation &delegation);

signals:
    void acted(const QString &action, const CreatorManagerDelegation &delegation);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *addButton(const QString &text, const QString &action, bool filled);

    CreatorManagerDelegation m_delegation;
    FriendAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_expiry = nullptr;
    QList<QPushButton *> m_buttons;
    bool m_busy = false;
};

} // namespace orvat
