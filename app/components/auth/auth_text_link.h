#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

#include <QColor>

class QPushButton;

namespace orvat {

// A centred link of two parts, such as "还没有账号？ " and "注册": the first
// in grey, the second in the accent green. Spoken as the whole text.
class AuthTextLink : public FocusRingButton
{
    Q_OBJECT
public:
    AuthTextLink(const QString &lead, const QString &action, QWidget *parent = nullptr);

    QString lead() const { return m_lead; }
    QString action() const { return m_action; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_lead;
    QString m_action;
};

// A compact text button of the signed-out pages ("忘记密码？", "验证码登录"),
// in `color` (the accent green unless given); `key` becomes its object name.
QPushButton *makeAuthTextButton(const QString &text, const QString &key = {},
                                const QColor &color = QColor(0x3A, 0x7D, 0x5C), int pixelSize = 14);

} // namespace orvat
