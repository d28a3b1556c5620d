#pragma once

#include "local_notification_visual.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace orvat {

class LocalNotificationTypeIcon;

// What a notification list shows without items: centred, the pictogram of
// `kind` in a brand-tinted circle (named by the title for assistive
// technology), the title and the message.
class NotificationEmptyState : public QWidget
{
    Q_OBJECT
public:
    static constexpr int circleSide = 64;
    static constexpr int pictogramSide = 30;

    NotificationEmptyState(const QString &title, const QString &message,
                           LocalNotificationIconKind kind, QWidget *parent = nullptr);

    QString title() const;
    QString message() const;
    LocalNotificationTypeIcon *icon() const { return m_icon; }

private:
    LocalNotificationTypeIcon *m_icon;
    QLabel *m_title;
    QLabel *m_message;
};

// What a notification list shows when it failed to load: the message and a
// filled "重新加载" button with a refresh mark that calls `retry`.
class NotificationErrorState : public QWidget
{
    Q_OBJECT
public:
    NotificationErrorState(const QString &message, std::function<void()> retry,
                           QWidget *parent = nullptr);

    QString message() const;
    QPushButton *retryButton() const { return m_retry; }

private:
    QLabel *m_message;
    QPushButton *m_retry;
};

} // namespace orvat
