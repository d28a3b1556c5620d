// The service person's schedule through the real app and a real stand-in:
// the buyer 13800000001 (REST) books the museum visit six Beijing days ahead
// and the control has 13800000004 claim it, the buyer accept and pay; the
// service person (this window) opens "我的排期" from the workbench, declares
// the day before to the day after in the range sheet, and that day lists
// both the declared "可接单" range and the order's "已有预约" slot with its
// title. The declared range is removed again, so later claims take any day.
// Runs after the earlier roads and leaves the complete account signed in.
#include "companion_service_road.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kMuseum = QStringLiteral("上海博物馆讲解陪同");

class CompanionScheduleRoad : public CompanionServiceRoad
{
protected:
    // Both calendars name their day cells by prefix and ISO date, so "range-day-" with 9 March
    // 2025 gives "range-day-2025-03-09".
    static QString key(const QString &prefix, QDate day)
    {
        return prefix + day.toString(QStringLiteral("yyyy-MM-dd"));
    }

    // Clicks the day cell `prefix` + `day`, turning to the next month with
    // `next` while it is not on show.
    bool clickDay(const QString &prefix, QDate day, const QString &next)
    {
        // Three looks cover the month on show and the two after it. A date a week ahead needs one
        // turn at most: if today is the 28th, a day early next month is found on the second look.
        for (int turn = 0; turn < 3; ++turn) {
            // The two-second wait gives a freshly turned month time to lay out its cells. A day
            // that is not on show costs that whole wait before the month is turned.
            if (QWidget *cell = driver->waitFor([&] { return visible(key(prefix, day)); }, 2000)) {
                driver->scrollIntoView(cell);
                driver->click(cell);
                return true;
            }
            QWidget *forward = visible(next);
            if (!forward)
                return false;
            driver->click(forward);
        }
        return false;
    }

    // The slot cards the day list shows, by object name.
    static QStringList slotNames()
    {
        QStringList names;
        QWidget *list = visible(QStringLiteral("calendar-day-list"));
        if (!list)
            return names;
        // The pattern also matches the time and line labels inside a card, as their names share
        // the card's prefix, so those two names are dropped below.
        for (QWidget *card : list->findChildren<QWidget *>(
                 QRegularExpression(QStringLiteral("^calendar-slot-[0-9a-z-]+$"))))
            if (card->isVisible() && card->objectName() != QStringLiteral("calendar-slot-time") &&
                card->objectName() != QStringLiteral("calendar-slot-line"))
                names.append(card->objectName());
        return names;
    }

    // Lists each named widget of the day list, hidden ones included, where slotNames gives only
    // shown cards. It also takes a snapshot. The test calls it only in streamed failure messages,
    // which gtest evaluates only when the assertion fails.
    QString dayListNames() const
    {
        driver->snapshot(QStringLiteral("companion_schedule_day_list"));
        QStringList names;
        if (QWidget *list = visible(QStringLiteral("calendar-day-list")))
            for (QWidget *w : list->findChildren<QWidget *>())
                if (!w->objectName().isEmpty())
                    names << w->objectName() + (w->isVisible() ? "" : "(hidden)");
        return names.join(QLatin1Char(' '));
    }

    // The stand-in's days of the service person around `day`, for a failure.
    QString calendarAnswer(QDate day)
    {
        CompanionAccount servicePerson(standin->origin(), *driver);
        if (!servicePerson.signIn(kServicePerson, kTestSmsCode))
            return QStringLiteral("(no session)");
        // Days begin at Beijing midnight, which is 16:00 UTC the day before. For 10 March the
        // query runs from 8 March 16:00Z to 11 March 16:00Z, three whole Beijing days. Writing the
        // times in UTC ends them in Z and keeps the plus sign of "+08:00" out of the query string.
        const QTimeZone beijing(8 * 3600);
        return servicePerson
            .get(QStringLiteral("/api/v2/companion/provider/calendar?from=%1&to=%2")
                     .arg(QDateTime(day.addDays(-1), QTime(0, 0), beijing)
                              .toUTC()
                              .toString(Qt::ISODate),
                          QDateTime(day.addDays(2), QTime(0, 0), beijing)
                              .toUTC()
                              .toString(Qt::ISODate)))
            .text();
    }

    // Gives an empty text when the card or its line label is not there, so a comparison fails with
    // a readable message instead of a null access.
    static QString slotLine(const QString &slot)
    {
        QWidget *card = visible(slot);
        auto *line =
            card ? card->findChild<QLabel *>(QStringLiteral("calendar-slot-line")) : nullptr;
        return line ? line->text() : QString();
    }
};

TEST_F(CompanionScheduleRoad, ADeclaredRangeAndAnOwnOrderShowOnTheirDay)
{
    // The date is counted on Beijing's clock, whatever zone the machine is in. At 20:00 UTC on 1
    // March it is already 2 March there, so the visit falls on 8 March.
    const QDate day =
        QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600)).date().addDays(6);
    // The ISO text of this time carries its +08:00 offset, so the quote request names the same
    // instant on any machine.
    const QDateTime start(day, QTime(10, 0), QTimeZone(8 * 3600));
    const RestAnswer quote = buyer->post(QStringLiteral("/api/v1/companion/quotes"),
                                         {{QStringLiteral("product_id"), QStringLiteral("p-301")},
                                          {QStringLiteral("start_at"), start.toString(Qt::ISODate)},
                                          {QStringLiteral("adults"), 2},
                                          {QStringLiteral("children"), 0}});
    ASSERT_EQ(quote.status, 200) << quote.text().toStdString();
    // The booking names the quote only by id; the product, start and number of people were given
    // with the quote, so the quote has to come first.
    const RestAnswer booked =
        buyer->post(QStringLiteral("/api/v1/companion/bookings"),
                    {{QStringLiteral("quote_id"), quote.data().value(QStringLiteral("id"))},
                     {QStringLiteral("contact_name"), QStringLiteral("林女士")},
                     {QStringLiteral("contact_phone"), kCompleteAccount},
                     {QStringLiteral("notes"), QString()}});
    ASSERT_EQ(booked.status, 200) << booked.text().toStdString();
    const QString id = booked.data().value(QStringLiteral("id")).toString();
    const QString base = QStringLiteral("/control/companion/bookings/%1").arg(id);
    // The order of the steps matters: claiming leads to a held candidate, accepting leads to
    // awaiting payment, and only then can the order be paid. Checking each answer stops the test
    // at the step that was refused.
    for (const char *action : {"claim", "accept"}) {
        const auto [code, body] =
            control(base + QStringLiteral("/act"),
                    {{QStringLiteral("action"), QString::fromLatin1(action)}});
        ASSERT_EQ(code, 200) << action << ' ' << body.toStdString();
    }
    const auto [paid, payBody] = control(base + QStringLiteral("/pay"), {});
    ASSERT_EQ(paid, 200) << payBody.toStdString();
    // Read back through the buyer's own session, so the window is only turned to the schedule once
    // the order really stands as booked.
    ASSERT_EQ(buyer->booking(id).value(QStringLiteral("status")).toString(),
              QStringLiteral("BOOKED"));

    // The window changes accounts after the order is booked, so the service person's calendar is
    // first opened with that order already in the world.
    ASSERT_TRUE(switchTo(kServicePerson)) << standin->output().toStdString();
    ASSERT_NE(openWorkbench(), nullptr) << standin->output().right(3000).toStdString();
    QWidget *tool =
        driver->waitFor([] { return visible(QStringLiteral("companion-provider-tool-calendar")); });
    ASSERT_NE(tool, nullptr);
    driver->scrollIntoView(tool);
    ASSERT_NE(
        driver->clickUntil(tool, [] { return visible(QStringLiteral("companion_calendar_page")); }),
        nullptr);
    // Being shown is not enough here: a click on a disabled button would do nothing, and the range
    // sheet would not open.
    QWidget *add = driver->waitFor([] {
        QWidget *button = visible(QStringLiteral("calendar-add"));
        return button && button->isEnabled() ? button : nullptr;
    });
    ASSERT_NE(add, nullptr) << standin->output().right(3000).toStdString();
    ASSERT_NE(driver->waitFor([] { return visible(QStringLiteral("calendar-grid")); }), nullptr);
    driver->snapshot(QStringLiteral("companion_schedule_month"));

    // The day before to the day after.
    driver->click(add);
    ASSERT_NE(driver->waitFor([] { return visible(QStringLiteral("companion-date-range-sheet")); }),
              nullptr);
    // The earlier day is picked first because clickDay only turns forward. Were the later day
    // picked first and the month turned for it, the earlier one could be out of reach.
    ASSERT_TRUE(
        clickDay(QStringLiteral("range-day-"), day.addDays(-1), QStringLiteral("range-next")));
    ASSERT_TRUE(
        clickDay(QStringLiteral("range-day-"), day.addDays(1), QStringLiteral("range-next")));
    auto *confirm = qobject_cast<QAbstractButton *>(visible(QStringLiteral("range-confirm")));
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return confirm->isEnabled(); }))
        << labelText(QStringLiteral("range-status")).toStdString();
    // Both ends count: for a visit on the 10th, the 9th, 10th and 11th make three days.
    EXPECT_EQ(labelText(QStringLiteral("range-status")),
              QStringLiteral("已选 3 天 · 含首尾日期，全天可接"));
    // The picture once the sheet has slid all the way in.
    QWidget *sheet = visible(QStringLiteral("companion-date-range-sheet"));
    ASSERT_NE(sheet, nullptr);
    // The result is not asserted, as only the picture depends on it. The sheet is measured against
    // its own top-level window, which need not be the main one, and the snapshot is taken of that
    // same window.
    driver->waitUntil([&] {
        QWidget *top = sheet->window();
        return top->rect().contains(QRect(sheet->mapTo(top, QPoint()), sheet->size()));
    });
    WindowDriver(sheet->window()).snapshot(QStringLiteral("companion_schedule_range_sheet"));
    driver->click(confirm);
    ASSERT_TRUE(driver->waitUntil(
        [] { return visible(QStringLiteral("companion-date-range-sheet")) == nullptr; }));

    // The new range shows once the month is read again; then the day holds
    // the declared range and the order's slot.
    ASSERT_TRUE(driver->waitUntil([] {
        // Only an all-digit id matches, so the button counted here is a declared range's; a name
        // such as calendar-remove-booking- followed by an order id does not fit the pattern.
        QWidget *list = visible(QStringLiteral("calendar-day-list"));
        return list && !list->findChildren<QWidget *>(
                                QRegularExpression(QStringLiteral("^calendar-remove-[0-9]+$")))
                            .isEmpty();
    })) << dayListNames().toStdString();
    // Month and day are written without leading zeros, so 9 March reads "3月9日". The closing 日
    // keeps the prefix check below from taking the 1st for the 11th.
    const QString title = QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    ASSERT_TRUE(clickDay(QStringLiteral("calendar-day-"), day, QStringLiteral("calendar-next")));
    ASSERT_TRUE(driver->waitUntil([&] {
        return labelText(QStringLiteral("calendar-day-title")).startsWith(title);
    })) << labelText(QStringLiteral("calendar-day-title")).toStdString();
    const QString reserved = QStringLiteral("calendar-slot-booking-") + id;
    QString declared;
    ASSERT_TRUE(driver->waitUntil([&] {
        const QStringList names = slotNames();
        // Cleared on each poll, so a name from an earlier look cannot survive once the list has
        // been rebuilt.
        declared.clear();
        // The id of the new range is not known beforehand, so its card is found by elimination: a
        // slot that is neither a booking nor a hold.
        for (const QString &name : names)
            if (!name.startsWith(QStringLiteral("calendar-slot-booking-")) &&
                !name.startsWith(QStringLiteral("calendar-slot-hold-")))
                declared = name;
        // Both cards have to be there in the same look, which rules out a half-filled list.
        return names.contains(reserved) && !declared.isEmpty();
    })) << slotNames().join(QLatin1Char(' ')).toStdString()
        << "\n"
        << calendarAnswer(day).toStdString() << "\n"
        << dayListNames().toStdString();
    EXPECT_EQ(slotLine(reserved), kMuseum);
    EXPECT_EQ(slotLine(declared), QStringLiteral("可接新预约"));
    EXPECT_EQ(visible(QStringLiteral("calendar-remove-booking-") + id), nullptr)
        << "an order's slot is not the person's to remove";
    driver->snapshot(QStringLiteral("companion_schedule_day"));

    // The declared range goes again.
    const QString rangeId = declared.mid(QStringLiteral("calendar-slot-").size());
    // The card and its remove button share the range's id: "calendar-slot-7" leaves "7", and the
    // button is "calendar-remove-7".
    QWidget *remove = visible(QStringLiteral("calendar-remove-") + rangeId);
    ASSERT_NE(remove, nullptr);
    driver->scrollIntoView(remove);
    driver->click(remove);
    // The click on remove only opens a question. The button that agrees is searched for in all
    // windows, not just in the day list.
    QWidget *agree =
        driver->waitFor([] { return WindowDriver::buttonAnywhere(QStringLiteral("确认移除")); });
    ASSERT_NE(agree, nullptr);
    driver->click(agree);
    // Waits until the range has gone and the order's slot is on show in the same look, so a list
    // that is briefly empty while it reloads does not pass.
    ASSERT_TRUE(driver->waitUntil([&] {
        const QStringList names = slotNames();
        return !names.contains(declared) && names.contains(reserved);
    })) << slotNames().join(QLatin1Char(' ')).toStdString();

    ASSERT_TRUE(switchTo(kCompleteAccount));
}

} // namespace
