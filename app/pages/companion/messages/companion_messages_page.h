#pragma once

#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_message.h"
#include "app/models/companion/companion_page.h"
#include "framework/state/async_value.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class CompanionMessageInput;
class CompanionMessageListView;
class CompanionScaffold;
struct CompanionMessageRow;

// "服务沟通": the plain text channel between an order's buyer and its service
// person. The order's summary on top, then one page of messages (the newest
// first; "查看更早消息" shows the page before in its place, "返回最新消息"
// comes back) and the message line, which sends only while the order is known
// and allows `messages`. The page shown is kept only while the page lives.
class CompanionMessagesPage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CompanionMessagesPage(QString bookingId, QWidget *parent = nullptr);
    ~CompanionMessagesPage() override;

    // Whether a message may be sent with the order in this state: not while
    // it loads (or reloads) or failed, and then only when it allows `messages`.
    static bool canSend(const AsyncValue<CompanionBooking> &booking);
    // The sender line of somebody else's message: the shown name of the
    // sender id through the container's resolver, `sender_name` without one,
    // "服务参与人" when both are blank.
    static QString senderLabel(const QObject *context, const CompanionMessage &message);

    const QString &bookingId() const { return m_bookingId; }
    const std::optional<QString> &cursor() const { return m_cursor; }
    bool isSending() const { return m_sending; }
    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionMessageListView *list() const { return m_list; }
    CompanionMessageInput *input() const { return m_input; }
    QPushButton *sendButton() const { return m_sendButton; }
    // The notice above the line while sending is not possible (hidden otherwise).
    QLabel *sendNotice() const { return m_notice; }
    // What the message area shows: the spinner, the error panel or the list.
    QWidget *shownMessageState() const;
    QString messageErrorText() const;

    // Sends the message line.
    void send();
    // Reads the shown page and the order again.
    QCoro::Task<> refresh();
    // Shows the page at `cursor` (none: the newest).
    void showPage(std::optional<QString> cursor);

protected:
    void rebuild() override;
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> sendOnce(QPointer<CompanionMessagesPage> self, QString text);
    static QCoro::Task<> refreshOnce(QPointer<CompanionMessagesPage> self);

    QWidget *buildSummary();
    void showSummary(const AsyncValue<CompanionBooking> &booking);
    void showMessages(const AsyncValue<CompanionPage<CompanionMessage>> &page);
    void showSending(const AsyncValue<CompanionBooking> &booking, bool runnerBusy);
    QList<CompanionMessageRow> rowsOf(const CompanionPage<CompanionMessage> &page) const;
    void open(const QString &location);

    QString m_bookingId;
    std::optional<QString> m_cursor;
    QString m_ownId;
    bool m_sending = false;
    bool m_namesFollowed = false;
    CompanionScaffold *m_scaffold = nullptr;
    // The summary: a row for the order, its failure, or a placeholder.
    QStackedWidget *m_summary = nullptr;
    QPushButton *m_summaryRow = nullptr;
    QLabel *m_summaryTitle = nullptr;
    QLabel *m_summaryLine = nullptr;
    QStackedWidget *m_messages = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_errorPanel = nullptr;
    QLabel *m_errorText = nullptr;
    CompanionMessageListView *m_list = nullptr;
    QLabel *m_notice = nullptr;
    CompanionMessageInput *m_input = nullptr;
    QPushButton *m_sendButton = nullptr;
};

} // namespace orvat
