#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

// The centred message a list shows in place of rows: empty, nothing found,
// or a failure with a retry button.
class MessagesStatusPanel : public QWidget
{
    Q_OBJECT
public:
    explicit MessagesStatusPanel(QWidget *parent = nullptr);

    // An empty `action` hides the button.
    void show(const QString &title, const QString &subtitle, const QString &action = {});
    QString title() const;
    QString subtitle() const;
    QPushButton *actionButton() const { return m_action; }

signals:
    void actionClicked();

private:
    using QWidget::show;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_action;
};

} // namespace orvat
