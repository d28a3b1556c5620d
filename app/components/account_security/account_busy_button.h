#pragma once

#include "app/constants/orvat_theme.h"

#include <QPushButton>

namespace orvat {

class OrvatImageSpinner;

// A push button that turns a progress mark before its text while its action
// runs, and takes no clicks meanwhile.
class AccountBusyButton : public QPushButton
{
    Q_OBJECT
public:
    AccountBusyButton(const QString &text, OrvatButtonVariant variant, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Enabled unless busy or `enabled` is false.
    void setActionEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void place();

    OrvatImageSpinner *m_spinner;
    bool m_busy = false;
    bool m_actionEnabled = true;
};

} // namespace orvat
