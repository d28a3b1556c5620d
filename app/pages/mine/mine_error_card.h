#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

// Why the own profile is missing: the title for the failure, then either
// "重新登录" (the session is no longer valid) or "重新加载".
class MineErrorCard : public QWidget
{
    Q_OBJECT
public:
    explicit MineErrorCard(QWidget *parent = nullptr);

    void setError(const QString &title, bool unauthorized);
    bool asksToSignIn() const { return m_unauthorized; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QPushButton *actionButton() const { return m_action; }

signals:
    void signInRequested();
    void reloadRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_action;
    bool m_unauthorized = false;
};

} // namespace orvat
