#pragma once

#include "app/components/mine/mine_setting_row.h"
#include "app/viewmodels/account_security/account_security_rules.h"

class QLabel;

namespace orvat {

class MineStatusBadge;

// One outside sign-in provider of the account: its label, "已绑定" (brand
// green) or "未绑定" (grey), and "去绑定" when it can be bound here. While
// its binding runs it shows progress; it is inert while any binding runs.
class AccountProviderRow : public MineSettingRow
{
    Q_OBJECT
public:
    explicit AccountProviderRow(ProviderRowState state, QWidget *parent = nullptr);

    const ProviderRowState &state() const { return m_state; }
    // `binding`: this provider's binding runs; `inert`: no tap is taken
    // (a binding runs, or the session is ending).
    void setState(ProviderRowState state, bool binding, bool inert);
    // Called with the row's state on a tap that does something.
    void setOnProviderTap(std::function<void(const ProviderRowState &)> onTap);

    MineStatusBadge *badge() const { return m_badge; }
    QLabel *hint() const { return m_hint; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void apply();
    void describe();

    ProviderRowState m_state;
    bool m_binding = false;
    bool m_inert = false;
    std::function<void(const ProviderRowState &)> m_onProviderTap;
    MineStatusBadge *m_badge;
    QLabel *m_hint;
};

} // namespace orvat
