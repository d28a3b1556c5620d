#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace orvat {

// The nickname input of onboarding: at most 12 user-perceived characters (an
// emoji with its modifiers counts as one), with the count beside it ("3/12").
// Typing a 13th character does nothing; a longer paste is cut to 12.
class NicknameField : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxCharacters = 12;

    explicit NicknameField(QWidget *parent = nullptr);

    QLineEdit *editor() const { return m_editor; }
    QLabel *counter() const { return m_counter; }
    QString text() const;
    void setText(const QString &text);

signals:
    void submitted();

private:
    void refreshCounter();

    QLineEdit *m_editor;
    QLabel *m_counter;
};

} // namespace orvat
