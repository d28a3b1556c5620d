#pragma once

#include "app/components/common/overlay/orvat_dialog.h"
#include "app/models/notification/notification_item.h"

#include <QDateTime>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace orvat {

class NotificationMessageText;
class NotificationStatusLabel;

// A notification shown whole: its pictogram in a tinted circle, the title,
// the status pill, the emphasised text (selectable), when it happened and
// "我知道了". It goes by itself when the message centre's session changes.
class NotificationDetailsDialog : public OrvatDialog
{
    Q_OBJECT
public:
    explicit NotificationDetailsDialog(const NotificationItem &item, QWidget *parent = nullptr);
    ~NotificationDetailsDialog() override;

    const NotificationItem &item() const { return m_item; }
    QString titleText() const;
    QString timeText() const;
    NotificationStatusLabel *statusLabel() const { return m_status; }
    NotificationMessageText *messageText() const { return m_text; }
    QPushButton *acknowledgeButton() const { return m_acknowledge; }

    // The occurred time, else the created time, as "yyyy-MM-dd HH:mm" in
    // local time; empty without either.
    static QString timeTextOf(const NotificationItem &item);

protected:
    void presented() override;
    void showEvent(QShowEvent *event) override;

private:
    void followSession();

    NotificationItem m_item;
    QLabel *m_title = nullptr;
    QLabel *m_time = nullptr;
    NotificationStatusLabel *m_status = nullptr;
    NotificationMessageText *m_text = nullptr;
    QPushButton *m_acknowledge = nullptr;
    struct SessionWatch;
    std::unique_ptr<SessionWatch> m_session;
};

// Shows `item` in the details dialog over the window of `context`. One such
// dialog per window: an open one closes first, and of quick requests only
// the newest opens; nothing opens once `context` is gone or the message
// centre's session changed meanwhile. Ends when the dialog has closed (at
// once when nothing opened).
QCoro::Task<> showNotificationDetails(QWidget *context, NotificationItem item);

} // namespace orvat
