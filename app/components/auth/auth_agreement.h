#pragma once

#include <QColor>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace orvat {

class AgreementToggle;

// The consent line of the sign-in and registration pages: a round toggle
// ("同意用户协议和隐私协议") and "我已同意并阅读《用户协议》和《隐私协议》" with
// the two titles as links. It keeps no state of its own: a click on the
// toggle asks for the opposite value with changeRequested(), and only
// setValue() changes what it shows.
class AuthAgreement : public QWidget
{
    Q_OBJECT
public:
    AuthAgreement(QColor untickedText, QColor tickedText, QWidget *parent = nullptr);

    void setValue(bool value);
    bool value() const { return m_value; }
    QAbstractButton *toggle() const;
    QLabel *textLabel() const { return m_text; }

signals:
    void changeRequested(bool value);
    void userAgreementRequested();
    void privacyPolicyRequested();

private:
    void refreshText();

    AgreementToggle *m_toggle;
    QLabel *m_text;
    QColor m_untickedText;
    QColor m_tickedText;
    bool m_value = false;
};

} // namespace orvat
