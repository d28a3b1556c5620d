#pragma once

#include "app/components/common/buttons/orvat_icon_button.h"

namespace orvat {

// The eye at the end of a password field: "显示密码" while the password is
// hidden, "隐藏密码" while it is shown. A click asks for the other state with
// toggled(); the page decides and calls setShown().
class PasswordVisibilityButton : public OrvatIconButton
{
    Q_OBJECT
public:
    explicit PasswordVisibilityButton(const QString &key = {}, QWidget *parent = nullptr);

    void setShown(bool shown);
    bool isShown() const { return m_shown; }

signals:
    void toggleRequested(bool shown);

private:
    bool m_shown = false;
};

} // namespace orvat
