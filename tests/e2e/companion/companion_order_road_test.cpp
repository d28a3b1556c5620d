// One order from booking to review between two clients: the buyer
// 13800000001 (over the stand-in's REST API) books the city walk with the
// coupon that pays all of it; the service person 13800000004 (this window)
// finds it in "可接需求" under its date and claims it; the buyer accepts, the
// progress reads "用户已确认，等待支付", the buyer confirms the zero payment;
// the service person enters the start code the buyer's order shows, both
// talk in "服务沟通", the end code goes the same way, the buyer confirms
// completion and reviews, and "我的历史服务段" lists the segment with its pay.
// Runs after the earlier roads, in their home and world, and leaves the
// complete account signed in.
#include "companion_booking_screen.h"
#include "companion_service_road.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

// Takes one booking through its whole life from both sides: the buyer's steps are REST calls
// through `buyer`, the service person's are clicks and keys in the window. The steps form a single
// chain, since each needs the state the one before it left: MATCHING, CANDIDATE_HELD, BOOKED,
// IN_SERVICE, AWAITING_COMPLETION, COMPLETED. The booking's `id` ties the two sides together, so
// what the window shows can be checked against the status the buyer reads. Where the window has to
// show a buyer's step, the test first makes it reload, by the refresh button or F5.
const QString kWalk = QStringLiteral("外滩城市漫步");

// Holds no state of its own: the helpers look up widgets or ask the server anew on each call, so
// they can be used inside a polling wait.
class CompanionOrderRoad : public CompanionServiceRoad
{
protected:
    // The status as the buyer's side reads it now. A booking without the field gives an empty
    // string, which fails a comparison instead of crashing.
    QString status(const QString &id)
    {
        return buyer->booking(id).value(QStringLiteral("status")).toString();
    }

    // The shown card of `title` in the open requests, by its open button.
    static QAbstractButton *requestButton(const QString &title)
    {
        // findChildren also returns hidden widgets, so both the card and its button are checked
        // for visibility. The title needs only to begin the card's accessible name, and the first
        // match in widget order wins, wherever it sits on screen.
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *card :
                 top->findChildren<QWidget *>(QStringLiteral("companion-provider-request-card")))
                if (card->isVisible() && card->accessibleName().startsWith(title))
                    for (auto *open : card->findChildren<QAbstractButton *>(
                             QStringLiteral("companion-provider-card-open")))
                        if (open->isVisible() && open->text() == QStringLiteral("查看需求"))
                            return open;
        // Null means no such card shows yet, which lets callers poll until one does.
        return nullptr;
    }

    // Opens the order's code dialog from action `name` and enters `code`.
    void enterCode(const QString &name, const QString &code)
    {
        // A fatal ASSERT in here leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        CompanionBookingScreen booking(window.get());
        QPushButton *action = nullptr;
        // The wait assigns `action` as it tests it, so the button clicked below is the very one
        // that ended the wait.
        ASSERT_TRUE(driver->waitUntil([&] { return (action = booking.action(name)) != nullptr; }))
            << standin->output().right(3000).toStdString();
        driver->scrollIntoView(action);
        driver->click(action);
        QWidget *dialog = driver->waitFor(
            [] { return WindowDriver::anywhere(QStringLiteral("companion-text-dialog")); });
        ASSERT_NE(dialog, nullptr);
        // Found by type alone, so the dialog's first line edit has to be the one for the code.
        auto *field = dialog->findChild<QLineEdit *>();
        ASSERT_NE(field, nullptr);
        driver->type(field, code);
        QAbstractButton *confirm = buttonIn(dialog, QStringLiteral("确认"));
        ASSERT_NE(confirm, nullptr);
        // A click on a disabled button does nothing, so wait until the dialog takes the typed
        // code.
        ASSERT_TRUE(driver->waitUntil([&] { return confirm->isEnabled(); }));
        driver->click(confirm);
    }

    // What the history rows on show read, one line each.
    QStringList historyRows() const
    {
        QStringList rows;
        // The test calls this only in a failure message, which gtest evaluates only when the
        // assertion fails, so a passing run takes no such snapshot.
        driver->snapshot(QStringLiteral("companion_order_history_rows"));
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *row :
                 top->findChildren<QWidget *>(QStringLiteral("companion-history-row")))
                if (row->isVisible())
                    rows.append(row->accessibleName());
        return rows;
    }

    // Reads the text from the model, so the row need not be scrolled into view. An index past the
    // end gives an empty string, so a wait can ask for a row that has not arrived yet.
    static QString row(QListView *list, int index)
    {
        return index < list->model()->rowCount()
                   ? list->model()->index(index, 0).data(Qt::AccessibleTextRole).toString()
                   : QString();
    }
};

TEST_F(CompanionOrderRoad, AnOrderGoesFromBookingToReviewBetweenTwoClients)
{
    // The buyer books the walk three Beijing days ahead with the whole-price coupon.
    const QDate day =
        QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600)).date().addDays(3);
    // The fixed offset of 28800 seconds keeps the day independent of the machine's time zone. At
    // 17:00 UTC on 1 May it is already 2 May in Beijing, so `day` is 5 May, where counting from
    // the UTC date would give 4 May.
    const QDateTime start(day, QTime(10, 0), QTimeZone(8 * 3600));
    const RestAnswer quote =
        buyer->post(QStringLiteral("/api/v1/companion/quotes"),
                    {{QStringLiteral("product_id"), QStringLiteral("p-201")},
                     {QStringLiteral("start_at"), start.toString(Qt::ISODate)},
                     {QStringLiteral("adults"), 1},
                     {QStringLiteral("children"), 0},
                     {QStringLiteral("coupon_id"), QStringLiteral("cpn-1002")}});
    ASSERT_EQ(quote.status, 200) << quote.text().toStdString();
    // The zero payment further down depends on this: the coupon has to bring the price to nothing.
    EXPECT_EQ(quote.data().value(QStringLiteral("payable_minor")).toInteger(), 0)
        << quote.text().toStdString();
    // Product, time and coupon are not sent again; the booking refers to them through the quote's
    // id.
    const RestAnswer booked =
        buyer->post(QStringLiteral("/api/v1/companion/bookings"),
                    {{QStringLiteral("quote_id"), quote.data().value(QStringLiteral("id"))},
                     {QStringLiteral("contact_name"), QStringLiteral("林女士")},
                     {QStringLiteral("contact_phone"), kCompleteAccount},
                     {QStringLiteral("notes"), QString()}});
    ASSERT_EQ(booked.status, 200) << booked.text().toStdString();
    const QString id = booked.data().value(QStringLiteral("id")).toString();
    // A missing id would read as an empty string and end up in the paths of the later requests.
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(status(id), QStringLiteral("MATCHING"));

    // The service person finds it under its date.
    ASSERT_TRUE(switchTo(kServicePerson)) << standin->output().toStdString();
    ASSERT_NE(openWorkbench(), nullptr) << standin->output().right(3000).toStdString();
    QWidget *date =
        driver->waitFor([] { return visible(QStringLiteral("companion-provider-date")); });
    ASSERT_NE(date, nullptr);
    driver->scrollIntoView(date);
    driver->click(date);
    QWidget *days =
        driver->waitFor([] { return visible(QStringLiteral("orvat-date-picker-days")); });
    ASSERT_NE(days, nullptr);
    days->setFocus();
    // One press for each day of addDays(3) above, so the two numbers must change together. This
    // counts on the picker starting on today's date.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(days, Qt::Key_Right);
    QAbstractButton *chosen =
        buttonIn(visible(QStringLiteral("orvat-date-picker")), QStringLiteral("确定"));
    ASSERT_NE(chosen, nullptr);
    driver->click(chosen);
    // The button is looked up again on each try. Until its name stops reading as all dates, the
    // choice has not taken effect.
    ASSERT_TRUE(driver->waitUntil([&] {
        QWidget *button = visible(QStringLiteral("companion-provider-date"));
        return button && button->accessibleName() != QStringLiteral("服务日期：全部日期");
    }));
    ASSERT_NE(visible(QStringLiteral("companion-provider-date-clear")), nullptr);
    QAbstractButton *open = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] { return (open = requestButton(kWalk)) != nullptr; }))
        << standin->output().right(3000).toStdString();
    // Hands over the lookup rather than the pointer, and takes the button anew from the result,
    // because the list may give a row's widget to another card as it scrolls.
    open = static_cast<QAbstractButton *>(inWindow([&] { return requestButton(kWalk); }));
    ASSERT_NE(open, nullptr);
    driver->snapshot(QStringLiteral("companion_order_open_requests"));
    ASSERT_NE(
        driver->clickUntil(open, [] { return visible(QStringLiteral("companion_request_page")); }),
        nullptr)
        << standin->output().right(3000).toStdString();

    // A claim button that shows but is still disabled counts as not found, so the wait goes on
    // until it can be clicked.
    auto *claim = qobject_cast<QPushButton *>(driver->waitFor([] {
        auto *button =
            qobject_cast<QPushButton *>(visible(QStringLiteral("companion-request-claim")));
        return button && button->isEnabled() ? button : nullptr;
    }));
    // Taken before the ASSERT, which would leave the test at once.
    if (!claim)
        driver->snapshot(QStringLiteral("companion_order_no_claim"));
    ASSERT_NE(claim, nullptr) << standin->output().right(3000).toStdString();
    driver->snapshot(QStringLiteral("companion_order_request"));
    driver->click(claim);
    ASSERT_TRUE(driver->waitUntil([&] {
        return labelText(QStringLiteral("companion-progress-headline")) ==
               QStringLiteral("已抢占，等待用户确认");
    })) << standin->output().right(3000).toStdString();
    // The card was picked by title and date, which another request could share; only the booking's
    // own status shows that the right one was claimed.
    ASSERT_EQ(status(id), QStringLiteral("CANDIDATE_HELD")) << "the buyer's booking was claimed";
    driver->snapshot(QStringLiteral("companion_order_claimed"));

    // The buyer accepts the candidate.
    const RestAnswer accepted =
        buyer->act(id, QStringLiteral("candidate-decisions"),
                   {{QStringLiteral("decision"), QStringLiteral("accept")}});
    ASSERT_EQ(accepted.status, 200) << accepted.text().toStdString();
    QWidget *refresh = visible(QStringLiteral("companion-progress-refresh"));
    ASSERT_NE(refresh, nullptr);
    driver->click(refresh);
    ASSERT_TRUE(driver->waitUntil([&] {
        return labelText(QStringLiteral("companion-progress-headline")) ==
               QStringLiteral("用户已确认，等待支付");
    })) << labelText(QStringLiteral("companion-progress-headline")).toStdString();
    // Checked only after the new headline shows, so it does not judge the page as it was before
    // the refresh.
    EXPECT_EQ(visible(QStringLiteral("companion-progress-withdraw")), nullptr)
        << "no withdrawing once the buyer accepted";
    driver->snapshot(QStringLiteral("companion_order_awaiting_payment"));

    // Nothing to pay: the buyer confirms the zero payment.
    const RestAnswer confirmed = buyer->act(id, QStringLiteral("confirm-zero-payment"));
    ASSERT_EQ(confirmed.status, 200) << confirmed.text().toStdString();
    ASSERT_EQ(status(id), QStringLiteral("BOOKED"));
    // The same button as before, so the progress page must stay open between the two refreshes.
    driver->click(refresh);
    ASSERT_TRUE(driver->waitUntil([&] {
        return labelText(QStringLiteral("companion-progress-headline")) ==
               QStringLiteral("预约已生效");
    }));

    // The start code the buyer's order shows.
    const QString startCode = buyer->code(id, QStringLiteral("start"));
    // Stops here on an empty or cut-off code, before it is typed into the dialog.
    ASSERT_EQ(startCode.size(), 6);
    QWidget *order = visible(QStringLiteral("companion-progress-order"));
    ASSERT_NE(order, nullptr);
    driver->click(order);
    CompanionBookingScreen booking(window.get());
    ASSERT_NO_FATAL_FAILURE(enterCode(QStringLiteral("start"), startCode));
    ASSERT_TRUE(driver->waitUntil([&] { return booking.shows(QStringLiteral("服务进行中")); }))
        << standin->output().right(3000).toStdString();
    EXPECT_EQ(status(id), QStringLiteral("IN_SERVICE"));
    driver->snapshot(QStringLiteral("companion_order_in_service"));

    // A message each way.
    QAbstractButton *chat = nullptr;
    ASSERT_TRUE(driver->waitUntil(
        [&] { return (chat = buttonIn(booking.page(), QStringLiteral("服务沟通"))) != nullptr; }));
    driver->scrollIntoView(chat);
    QWidget *messages =
        driver->clickUntil(chat, [] { return visible(QStringLiteral("companion-messages-page")); });
    ASSERT_NE(messages, nullptr);
    auto *list = qobject_cast<QListView *>(
        driver->waitFor([] { return visible(QStringLiteral("companion-messages-list")); }));
    ASSERT_NE(list, nullptr);
    auto *input =
        qobject_cast<QPlainTextEdit *>(visible(QStringLiteral("companion-message-input")));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return input->isEnabled(); }));
    driver->click(input);
    // Key clicks cannot produce Chinese characters, so the text arrives as an input method would
    // commit it. Return then sends it.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("我已到外滩观景台"));
    QCoreApplication::sendEvent(input, &commit);
    QTest::keyClick(input, Qt::Key_Return);
    // The newest message is row 0, and the service person's own lines begin with "我：". Only the
    // start is compared, as more text may follow.
    ASSERT_TRUE(driver->waitUntil([&] {
        return row(list, 0).startsWith(QStringLiteral("我：我已到外滩观景台"));
    })) << row(list, 0).toStdString();
    const RestAnswer answered =
        buyer->post(QStringLiteral("/api/v1/companion/bookings/%1/messages").arg(id),
                    {{QStringLiteral("text"), QStringLiteral("好的，马上过来")}});
    ASSERT_EQ(answered.status, 200) << answered.text().toStdString();
    // Set if any item carries the line, whatever its place in the list; an answer without items
    // leaves it false.
    bool fromBuyer = false;
    for (const QJsonValue item :
         buyer->get(QStringLiteral("/api/v1/companion/bookings/%1/messages").arg(id))
             .data()
             .value(QStringLiteral("items"))
             .toArray())
        fromBuyer |= item.toObject().value(QStringLiteral("text")).toString() ==
                     QStringLiteral("我已到外滩观景台");
    EXPECT_TRUE(fromBuyer) << "the buyer reads the service person's line";
    list->setFocus();
    // Makes the list read the reply that was posted over REST. It then takes row 0 and moves the
    // service person's own line to row 1.
    QTest::keyClick(list, Qt::Key_F5);
    ASSERT_TRUE(driver->waitUntil([&] {
        return row(list, 0).contains(QStringLiteral("好的，马上过来"));
    })) << row(list, 0).toStdString();
    // The reply must not carry the prefix that marks the window's own lines.
    EXPECT_FALSE(row(list, 0).startsWith(QStringLiteral("我："))) << row(list, 0).toStdString();
    // Waits until row 1 reaches below the viewport's top edge, so the snapshot can show it. A row
    // 40 pixels high at y = -40 has its bottom at -1 and fails; at y = 0 its bottom is 39. A
    // missing row gives an empty rectangle with bottom -1, so that waits too.
    ASSERT_TRUE(driver->waitUntil(
        [&] { return list->visualRect(list->model()->index(1, 0)).bottom() > 0; }));
    driver->snapshot(QStringLiteral("companion_order_messages"));
    back();
    // The end code is entered from the order page, so it must be back before enterCode looks for
    // the action.
    ASSERT_TRUE(driver->waitUntil([&] { return booking.page() != nullptr; }));

    // The end code the same way.
    const QString endCode = buyer->code(id, QStringLiteral("end"));
    ASSERT_EQ(endCode.size(), 6);
    ASSERT_NO_FATAL_FAILURE(enterCode(QStringLiteral("end"), endCode));
    ASSERT_TRUE(driver->waitUntil([&] {
        return status(id) == QStringLiteral("AWAITING_COMPLETION");
    })) << status(id).toStdString();
    // The server's status may change before the window does; the vanished action shows that the
    // page has caught up.
    ASSERT_TRUE(
        driver->waitUntil([&] { return booking.action(QStringLiteral("end")) == nullptr; }));
    driver->snapshot(QStringLiteral("companion_order_service_ended"));

    // The buyer confirms completion and reviews.
    const RestAnswer completed =
        buyer->act(id, QStringLiteral("fulfillment-events"),
                   {{QStringLiteral("action"), QStringLiteral("confirm_complete")}});
    ASSERT_EQ(completed.status, 200) << completed.text().toStdString();
    const RestAnswer reviewed =
        buyer->act(id, QStringLiteral("reviews"),
                   {{QStringLiteral("rating"), 5},
                    {QStringLiteral("content"), QStringLiteral("讲解细致，路线安排得很好")}});
    ASSERT_EQ(reviewed.status, 200) << reviewed.text().toStdString();
    EXPECT_EQ(status(id), QStringLiteral("COMPLETED"));

    // The service person's history lists the segment with its pay.
    ASSERT_NE(openWorkbench(), nullptr);
    ASSERT_NE(openWorkbenchLink(QStringLiteral("我的历史服务段"),
                                [] { return visible(QStringLiteral("companion-history-page")); }),
              nullptr);
    QWidget *segment = nullptr;
    // The title alone could match a segment from another order, so the pay must match too. The pay
    // is the full ¥144.00 although the buyer paid nothing: the coupon lowers the price, not the
    // reward. Every visible row needs both labels, as their texts are read directly.
    ASSERT_TRUE(scrollUntil(QStringLiteral("companion-history-list"), [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *candidate :
                 top->findChildren<QWidget *>(QStringLiteral("companion-history-row")))
                if (candidate->isVisible() &&
                    candidate->findChild<QLabel *>(QStringLiteral("companion-history-title"))
                            ->text() == kWalk &&
                    candidate->findChild<QLabel *>(QStringLiteral("companion-history-pay"))
                            ->text() == QStringLiteral("本段约定报酬 ¥144.00"))
                    segment = candidate;
        return segment != nullptr;
    })) << historyRows().join(QLatin1Char('\n')).toStdString();
    driver->snapshot(QStringLiteral("companion_order_history"));

    ASSERT_TRUE(switchTo(kCompleteAccount));
}

} // namespace
