#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;

namespace orvat {

// One topic of the notification help page: a card with an icon, a title and
// a body text. Read out as the title followed by the body.
class NotificationHelpSection : public QWidget
{
    Q_OBJECT
public:
    NotificationHelpSection(const QIcon &icon, const QString &title, const QString &body,
                            QWidget *parent = nullptr);

    QString title() const;
    QString body() const;

private:
    QLabel *m_title;
    QLabel *m_body;
};

} // namespace orvat
