// The schedule page against a loopback service, on 16 December 2026 in
// Beijing: the month's request, its grid and dots, one day's entries, the
// incomplete month, moving between months, adding a range through the sheet
// and removing one, and how failures read.
#include "app/api/companion/companion_commands.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/pages/companion/calendar/companion_calendar_grid.h"
#include "app/pages/companion/calendar/companion_calendar_page.h"
#include "app/pages/companion/calendar/companion_date_range_sheet.h"
#include "framework/async/spawn.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// The month is read through v2, while adding and removing go through v1. kRemove has the id r1
// built in, so r1 is the one entry with a removal handler.
const QString kMonth = QStringLiteral("/api/v2/companion/provider/calendar");
const QString kAdd = QStringLiteral("/api/v1/companion/provider/calendar/date-ranges");
const QString kRemove = QStringLiteral("/api/v1/companion/provider/calendar/r1");
const QString kPage = QStringLiteral("/companion/provider/calendar");

// The month's reply, with instants in UTC that the page shows eight hours later. In Beijing r1
// runs from 1 December 00:00 to 4 December 00:00, s1 is 18:00 to 19:00 and h1 12:00 to 13:00 on
// the 16th, and n1 goes from 23:00 on the 20th to 01:00 on the 21st. s1 comes before h1 here, so a
// page that kept the reply's order would fail the sorting check. The null next_cursor marks the
// month as complete.
json december()
{
    return {{"items",
             {{{"id", "r1"},
               {"version", 3},
               {"kind", "available"},
               {"start_at", "2026-11-30T16:00:00Z"},
               {"end_at", "2026-12-03T16:00:00Z"},
               {"product_title", ""},
               {"booking_id", nullptr}},
              {{"id", "s1"},
               {"version", 1},
               {"kind", "reserved"},
               {"start_at", "2026-12-16T10:00:00Z"},
               {"end_at", "2026-12-16T11:00:00Z"},
               {"product_title", ""},
               {"booking_id", "1009"}},
              {{"id", "h1"},
               {"version", 1},
               {"kind", "locked"},
               {"start_at", "2026-12-16T04:00:00Z"},
               {"end_at", "2026-12-16T05:00:00Z"},
               {"product_title", ""},
               {"booking_id", nullptr}},
              {{"id", "n1"},
               {"version", 2},
               {"kind", "reserved"},
               {"start_at", "2026-12-20T15:00:00Z"},
               {"end_at", "2026-12-20T17:00:00Z"},
               {"product_title", "上海迪士尼一日陪玩"},
               {"booking_id", "1008"}}}},
            {"next_cursor", nullptr}};
}

// What the month handler answers with. It is read anew at each request, so a test can change it
// after the page has opened and the next read sees the change.
struct CalendarWorld
{
    json month = december();
    bool failMonth = false;
};

// Opens the schedule page on stubbed endpoints and finds its parts by object name, a fixed prefix
// plus a date or entry id, as in calendar-day-2026-12-16 or calendar-slot-h1. Renaming a widget in
// the page therefore breaks the lookups here. Each call searches the current widgets and gives
// null for what is not there, which tests use to check that a day or button is absent.
class CalendarScreen : public test::RoutedPageScreen
{
public:
    // prepare edits the world before anything is built, so it shapes the first reply. beforeOpen
    // is called after the handlers are registered and can already use the container. The wait at
    // the end is over once the month has left Loading, whether it shows data or an error, so tests
    // can look at the page straight away.
    explicit CalendarScreen(const std::function<void(CalendarWorld &)> &prepare = {},
                            QSize size = QSize(420, 820),
                            const std::function<void(CalendarScreen &)> &beforeOpen = {})
        : world(std::make_shared<CalendarWorld>())
    {
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = kPage,
                          .builder =
                              [&c](const RouteState &) { return new CompanionCalendarPage(c); }},
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id"),
                          .builder = [](const RouteState &) { return new QLabel("订单"); }},
                };
            },
            size);
        // The month handler holds its own share of the world. The world member is destroyed before
        // the inherited server, so a handler that reached it through this could be left with a
        // dead object.
        std::shared_ptr<CalendarWorld> shared = world;
        open(kPage, [this, shared, beforeOpen] {
            // The query is ignored: whichever month is asked for, the December entries come back.
            // Tests of other months therefore check the request and the grid, not the entries.
            server.on("GET", kMonth, [shared](const RecordedRequest &) {
                if (shared->failMonth)
                    return FakeReply::envelope(nullptr, 50001, "排期读取失败", 500);
                return FakeReply::envelope(shared->month);
            });
            server.on("POST", kAdd,
                      [](const RecordedRequest &) { return FakeReply::envelope(json::object()); });
            server.on("DELETE", kRemove,
                      [](const RecordedRequest &) { return FakeReply::envelope(json::object()); });
            if (beforeOpen)
                beforeOpen(*this);
        });
        waitFor([this] {
            return page() && page()->monthView()->showing() != CompanionAsyncView::Showing::Loading;
        });
    }

    CompanionCalendarPage *page() const
    {
        return test::RoutedPageScreen::page<CompanionCalendarPage>();
    }
    CompanionDayCell *day(const char *date) const
    {
        return page()->findChild<CompanionDayCell *>(QStringLiteral("calendar-day-") +
                                                     QString::fromLatin1(date));
    }
    // ASSERT_NE leaves only this helper, so after a missing cell the calling test goes on with the
    // failure recorded.
    void tap(const char *date)
    {
        CompanionDayCell *cell = day(date);
        ASSERT_NE(cell, nullptr) << date;
        QTest::mouseClick(cell, Qt::LeftButton);
        settle();
    }
    QWidget *slot(const QString &id) const
    {
        return page()->findChild<QWidget *>(QStringLiteral("calendar-slot-") + id);
    }
    // The texts of a shown entry card: its time, its badge, its line.
    QStringList slotTexts(const QString &id) const
    {
        QStringList texts;
        QWidget *card = slot(id);
        if (!card)
            return texts;
        for (const char *name : {"calendar-slot-time", "calendar-slot-line"})
            if (auto *label = card->findChild<QLabel *>(QString::fromLatin1(name)))
                texts << label->text();
        // The loop gathers the time and then the line; index 1 puts the badge between them, which
        // needs the time label to be there.
        if (auto *badge = card->findChild<CompanionBadge *>())
            texts.insert(1, badge->label());
        return texts;
    }
    // Gives the ids in the order findChildren walks the tree, which is what lets a test check the
    // sorting of the cards. The time and line labels share the prefix and are left out, so an
    // entry id starting with "time" or "line" would be dropped too. Cutting 14 characters, the
    // length of the prefix, turns calendar-slot-h1 into h1.
    QStringList slotIds() const
    {
        QStringList ids;
        for (QWidget *widget : page()->findChildren<QWidget *>()) {
            const QString name = widget->objectName();
            if (name.startsWith(QLatin1String("calendar-slot-")) && widget->isVisibleTo(page()) &&
                !name.startsWith(QLatin1String("calendar-slot-time")) &&
                !name.startsWith(QLatin1String("calendar-slot-line")))
                ids << name.mid(14);
        }
        return ids;
    }
    // Compares the label's whole text and asks for visibility relative to the page, so a label
    // inside a hidden parent does not count.
    bool shows(const QString &text) const
    {
        for (QLabel *label : page()->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(page()))
                return true;
        return false;
    }
    QString dayTitle() const
    {
        auto *title = page()->findChild<QLabel *>(QStringLiteral("calendar-day-title"));
        return title ? title->text() : QString();
    }
    QList<RecordedRequest> monthReads() const { return server.requestsTo("GET", kMonth); }
    OrvatAlertDialog *dialog()
    {
        for (OrvatAlertDialog *d : window().findChildren<OrvatAlertDialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    QString dialogTitle()
    {
        OrvatAlertDialog *d = dialog();
        auto *title = d ? qobject_cast<QLabel *>(d->titleWidget()) : nullptr;
        return title ? title->text() : QString();
    }
    QString dialogText()
    {
        OrvatAlertDialog *d = dialog();
        auto *text = d ? qobject_cast<QLabel *>(d->contentWidget()) : nullptr;
        return text ? text->text() : QString();
    }
    // Waits for a dialog and clicks the action whose text is exactly label. False means that no
    // dialog came or that no action has that text, so callers have to check the result.
    bool press(const QString &label)
    {
        if (!waitFor([this] { return dialog() != nullptr; }))
            return false;
        for (QWidget *action : dialog()->actions()) {
            auto *button = qobject_cast<QAbstractButton *>(action);
            if (button && button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                settle();
                return true;
            }
        }
        return false;
    }
    CompanionDateRangeSheet *sheet()
    {
        const auto sheets = window().findChildren<CompanionDateRangeSheet *>();
        for (CompanionDateRangeSheet *s : sheets)
            if (s->isVisible())
                return s;
        return nullptr;
    }
    // Picks the range in the open sheet and confirms it.
    void pick(const char *start, const char *end)
    {
        ASSERT_TRUE(waitFor([this] { return sheet() != nullptr; }));
        // The first click sets the start and the second the end, so the order matters. Both cells
        // have to be in the month the sheet is showing at that moment.
        for (const char *date : {start, end}) {
            auto *cell = sheet()->findChild<CompanionDayCell *>(QStringLiteral("range-day-") +
                                                                QString::fromLatin1(date));
            ASSERT_NE(cell, nullptr) << date;
            QTest::mouseClick(cell, Qt::LeftButton);
        }
        QTest::mouseClick(sheet()->confirmButton(), Qt::LeftButton);
        settle();
    }
    bool runnerHasError() { return container().read(companionCommandsProvider).hasError(); }

    std::shared_ptr<CalendarWorld> world;
};

// One walk through a single opened page: the later checks depend on the day tapped last, so a
// block can only move together with its tap.
TEST(CompanionCalendarPageTest, TheMonthShowsItsDotsAndEachDaysEntriesInBeijingTime)
{
    CalendarScreen screen;
    CompanionCalendarPage *page = screen.page();
    EXPECT_EQ(page->scaffold()->title(), QStringLiteral("我的排期"));
    EXPECT_EQ(page->refreshButton()->accessibleName(), QStringLiteral("刷新排期"));
    ASSERT_EQ(screen.monthReads().size(), 1);
    const QUrlQuery query = screen.monthReads().first().query;
    // December in Beijing starts on the 1st at 00:00, which is 30 November 16:00 UTC, and its end
    // is 1 January 00:00, which is 31 December 16:00 UTC. A first read carries no cursor.
    EXPECT_EQ(query.queryItemValue("from", QUrl::FullyDecoded),
              QStringLiteral("2026-11-30T16:00:00.000Z"));
    EXPECT_EQ(query.queryItemValue("to", QUrl::FullyDecoded),
              QStringLiteral("2026-12-31T16:00:00.000Z"));
    EXPECT_FALSE(query.hasQueryItem("cursor"));

    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("calendar-month"))->text(),
              QStringLiteral("2026年12月"));
    // One cell for each day of the month: 1 December 2026 is a Tuesday, so 31 days spread over
    // five weeks, and the neighbouring months' days in the outer rows get no cell.
    EXPECT_EQ(page->grid()->cells().size(), 31);
    EXPECT_EQ(page->grid()->rowCount(), 5);
    EXPECT_FALSE(screen.day("2026-11-30"));
    EXPECT_EQ(screen.day("2026-12-09")->accessibleName(), QStringLiteral("2026年12月9日"));

    // Today is selected, its entries by start; taken slots without a title
    // cannot be removed, one of an order opens it.
    EXPECT_EQ(page->selectedDay(), QDate(2026, 12, 16));
    EXPECT_TRUE(screen.day("2026-12-16")->isChecked());
    EXPECT_EQ(screen.dayTitle(), QStringLiteral("12月16日（周三）"));
    EXPECT_EQ(screen.slotIds(), QStringList({QStringLiteral("h1"), QStringLiteral("s1")}));
    EXPECT_EQ(screen.slotTexts(QStringLiteral("h1")),
              QStringList({QStringLiteral("12:00 – 13:00"), QStringLiteral("已有预约"),
                           QStringLiteral("系统预约占用，不能从排期中移除")}));
    // These buttons must not exist at all, not just be hidden. h1 has no booking_id and so nothing
    // to open, while s1 has 1009 and gets the open button alone.
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("calendar-remove-h1")));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("calendar-open-h1")));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("calendar-remove-s1")));
    ASSERT_TRUE(page->findChild<QWidget *>(QStringLiteral("calendar-open-s1")));
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("calendar-open-s1"))->accessibleName(),
              QStringLiteral("查看预约"));

    // The dots: 1 to 3 December declared, not the 4th; taken slots on the
    // 16th and on both days of the overnight one.
    struct Dots
    {
        const char *day;
        bool available;
        bool reserved;
    };
    // r1 ends at 16:00 UTC on the 3rd, which is 00:00 on the 4th in Beijing, and as the end is
    // exclusive the 4th gets no dot. n1 lasts until 01:00 on the 21st, so the 20th and the 21st
    // both have one and the 22nd has none.
    for (const Dots &d : {Dots{"2026-12-01", true, false}, Dots{"2026-12-03", true, false},
                          Dots{"2026-12-04", false, false}, Dots{"2026-12-16", false, true},
                          Dots{"2026-12-20", false, true}, Dots{"2026-12-21", false, true},
                          Dots{"2026-12-22", false, false}}) {
        EXPECT_EQ(screen.day(d.day)->look().available, d.available) << d.day;
        EXPECT_EQ(screen.day(d.day)->look().reserved, d.reserved) << d.day;
    }

    screen.tap("2026-12-02");
    EXPECT_EQ(page->selectedDay(), QDate(2026, 12, 2));
    EXPECT_FALSE(screen.day("2026-12-16")->isChecked());
    EXPECT_EQ(screen.dayTitle(), QStringLiteral("12月2日（周三）"));
    // The exclusive end, midnight of the 4th, is shown as the 3rd, the last full day. Whole days
    // read as a date range instead of clock times.
    EXPECT_EQ(screen.slotTexts(QStringLiteral("r1")),
              QStringList({QStringLiteral("2026年12月1日 至 2026年12月3日（全天）"),
                           QStringLiteral("可接单"), QStringLiteral("可接新预约")}));
    auto *remove = page->findChild<QPushButton *>(QStringLiteral("calendar-remove-r1"));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(screen.shows(QStringLiteral("所有时段均按北京时间显示。空白日期为未设置。可用声明与"
                                            "已有预约可能重叠，已有预约及锁定时段不能重复接单。")));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("calendar-incomplete"))->isVisible());
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_calendar_page"));

    screen.tap("2026-12-04");
    EXPECT_TRUE(screen.slotIds().isEmpty());
    EXPECT_TRUE(screen.shows(QStringLiteral("当天暂无排期")));
    EXPECT_TRUE(screen.shows(
        QStringLiteral("未设置可接日期或已全部移除时，默认全天可接；有设置时按所选日期接单。")));

    // The text follows the entry, not the tapped day: the end carries its date because it falls on
    // another day than the start, even when that later day is the selected one.
    screen.tap("2026-12-21");
    EXPECT_EQ(screen.slotTexts(QStringLiteral("n1")),
              QStringList({QStringLiteral("23:00 – 12月21日 01:00"), QStringLiteral("已有预约"),
                           QStringLiteral("上海迪士尼一日陪玩")}));

    // "查看预约" opens the order.
    screen.tap("2026-12-16");
    QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("calendar-open-s1")),
                      Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == QStringLiteral("/companion/bookings/1009"); }));
}

// The same entries as december() with a next_cursor added, which is enough to make the month
// incomplete. The page does not follow the cursor, and a day without entries, such as the 4th,
// must not be presented as free, since a taken slot may be among the records not read.
TEST(CompanionCalendarPageTest, AnIncompleteMonthSaysSoAndDoesNotCallADayFree)
{
    CalendarScreen screen([](CalendarWorld &w) { w.month["next_cursor"] = "c2"; });
    CompanionCalendarPage *page = screen.page();
    ASSERT_TRUE(screen.waitFor([&] {
        return page->findChild<QWidget *>(QStringLiteral("calendar-incomplete"))->isVisible();
    }));
    EXPECT_TRUE(screen.shows(QStringLiteral("本月排期尚未完整显示")));
    EXPECT_TRUE(screen.shows(QStringLiteral(
        "记录较多，未显示的时段也可能已有预约。请在服务订单中核对安排，联系平台处理剩余排期。")));
    screen.tap("2026-12-04");
    EXPECT_TRUE(screen.shows(QStringLiteral("当前已加载记录中未找到当天时段")));
    EXPECT_TRUE(screen.shows(QStringLiteral("记录未完整显示，不能据此确认时段空闲。")));
    EXPECT_FALSE(screen.shows(QStringLiteral("当天暂无排期")));
    EXPECT_EQ(screen.monthReads().size(), 1) << "only the first page is read";
    test::saveSnapshots(screen.window(), QStringLiteral("companion_calendar_incomplete"));
}

TEST(CompanionCalendarPageTest, MonthsMoveByTheirFirstDayAndEachIsReadForItsOwnRange)
{
    CalendarScreen screen;
    CompanionCalendarPage *page = screen.page();
    auto *next = page->findChild<QAbstractButton *>(QStringLiteral("calendar-next"));
    auto *previous = page->findChild<QAbstractButton *>(QStringLiteral("calendar-previous"));
    EXPECT_EQ(next->accessibleName(), QStringLiteral("下一月"));
    EXPECT_EQ(previous->accessibleName(), QStringLiteral("上一月"));

    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.monthReads().size() == 2 && page->grid(); }));
    EXPECT_EQ(page->shownMonth(), QDate(2027, 1, 1));
    EXPECT_EQ(page->selectedDay(), QDate(2027, 1, 1));
    // January in Beijing runs from 31 December 16:00 UTC to 31 January 16:00 UTC. Its start is the
    // instant at which December's range ends, so no gap opens between months.
    const QUrlQuery january = screen.monthReads().last().query;
    EXPECT_EQ(january.queryItemValue("from", QUrl::FullyDecoded),
              QStringLiteral("2026-12-31T16:00:00.000Z"));
    EXPECT_EQ(january.queryItemValue("to", QUrl::FullyDecoded),
              QStringLiteral("2027-01-31T16:00:00.000Z"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.day("2027-01-01") != nullptr; }));
    EXPECT_EQ(screen.dayTitle(), QStringLiteral("1月1日（周五）"));
    EXPECT_FALSE(screen.day("2026-12-31")) << "only days of the shown month";

    // Two clicks without a wait go from January over December to November, so the second has to
    // count from the month just chosen, loaded or not.
    QTest::mouseClick(previous, Qt::LeftButton);
    QTest::mouseClick(previous, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.day("2026-11-01") != nullptr; }));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("calendar-month"))->text(),
              QStringLiteral("2026年11月"));
    EXPECT_EQ(page->selectedDay(), QDate(2026, 11, 1));

    // The refresh reads the shown month again.
    const qsizetype before = screen.monthReads().size();
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.monthReads().size() == before + 1; }));
    // 1 November 00:00 in Beijing is 31 October 16:00 UTC: the refresh keeps to the month on
    // screen and does not return to today's.
    EXPECT_EQ(screen.monthReads().last().query.queryItemValue("from", QUrl::FullyDecoded),
              QStringLiteral("2026-10-31T16:00:00.000Z"));
}

TEST(CompanionCalendarPageTest, ArrowKeysMoveTheFocusAndEnterSelects)
{
    CalendarScreen screen;
    screen.day("2026-12-16")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), screen.day("2026-12-17"));
    // Down goes one week on, from 17 to 24 and then to 31. Another week would be 38, past the last
    // day, so the focus stays on the 31st.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), screen.day("2026-12-24"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), screen.day("2026-12-31")) << "stays in the month";
    // From the 31st to the 30th. The focus has now moved several times while the 16th is still
    // selected; only the key press that follows selects the focused day.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(screen.page()->selectedDay(), QDate(2026, 12, 16)) << "moving does not select";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    screen.settle();
    EXPECT_EQ(screen.page()->selectedDay(), QDate(2026, 12, 30));
    // Read through the accessibility interface, as a screen reader would: the dot of a taken day
    // has to be available there as text.
    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(screen.day("2026-12-30"));
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("2026年12月30日"));
    EXPECT_TRUE(cell->state().checked);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(screen.day("2026-12-16"))
                  ->text(QAccessible::Description),
              QStringLiteral("已有预约"));
}

TEST(CompanionCalendarPageTest, AddingARangeOpensOneSheetAndJumpsToItsStart)
{
    CalendarScreen screen;
    CompanionCalendarPage *page = screen.page();
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("设置可接时段"));
    // The second click comes before the sheet has been waited for and must not open another. The
    // count below includes hidden sheets, so an extra one would be noticed even if it were not yet
    // visible.
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.sheet() != nullptr; }));
    screen.settle();
    EXPECT_EQ(screen.window().findChildren<CompanionDateRangeSheet *>().size(), 1);
    CompanionDateRangeSheet *sheet = screen.sheet();
    EXPECT_EQ(sheet->choice().first(), QDate(2026, 12, 16));
    EXPECT_EQ(sheet->choice().last(), QDate(2027, 12, 16));
    screen.advance(std::chrono::milliseconds(400)); // the sheet has slid in
    test::saveSnapshots(screen.window(), QStringLiteral("companion_calendar_range_sheet"));

    // Into January, whose month is read after the add.
    QTest::mouseClick(sheet->nextButton(), Qt::LeftButton);
    // The sheet has to be turned to January before this, or pick would not find the cells.
    screen.pick("2027-01-03", "2027-01-05");
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.requestsTo("POST", kAdd).size() == 1; }));
    const RecordedRequest add = screen.server.requestsTo("POST", kAdd).first();
    // The add sends plain calendar dates, unlike the month read with its UTC instants. The
    // comparison is byte for byte, so field order and spacing count too.
    EXPECT_EQ(add.body, QByteArray(R"({"start_date":"2027-01-03","end_date":"2027-01-05"})"));
    EXPECT_TRUE(add.header("idempotency-key").has_value());
    ASSERT_TRUE(screen.waitFor([&] { return page->shownMonth() == QDate(2027, 1, 1); }));
    EXPECT_EQ(page->selectedDay(), QDate(2027, 1, 3));
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.monthReads().last().query.queryItemValue("from", QUrl::FullyDecoded) ==
                   QStringLiteral("2026-12-31T16:00:00.000Z") &&
               screen.day("2027-01-03") != nullptr;
    }));
    EXPECT_FALSE(screen.dialog());

    // A day before today opens the sheet on today.
    QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("calendar-previous")),
                      Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.day("2026-12-02") != nullptr; }));
    screen.tap("2026-12-02");
    screen.advance(std::chrono::milliseconds(600));
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.sheet() != nullptr; }));
    // 2 December lies before the first day the sheet offers, 16 December, so the starting day is
    // raised to that bound.
    EXPECT_EQ(screen.sheet()->choice().initial(), QDate(2026, 12, 16));
    QTest::mouseClick(screen.sheet()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.sheet() == nullptr; }));
    EXPECT_EQ(screen.server.requestsTo("POST", kAdd).size(), 1)
        << "a cancelled sheet sends nothing";
}

TEST(CompanionCalendarPageTest, RemovingAsksFirstAndSendsTheVersionInTheBody)
{
    CalendarScreen screen;
    CompanionCalendarPage *page = screen.page();
    screen.tap("2026-12-02");
    // Looked up at each use, so the test does not rely on the card outliving the dialog.
    auto removeButton = [&] {
        return page->findChild<QPushButton *>(QStringLiteral("calendar-remove-r1"));
    };
    QTest::mouseClick(removeButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() != nullptr; }));
    EXPECT_EQ(screen.dialogTitle(), QStringLiteral("移除此日期范围？"));
    EXPECT_TRUE(screen.dialogText().contains(
        QStringLiteral("将移除2026年12月1日 至 2026年12月3日（全天）的整段可接日期，"
                       "已有预约不受影响。全部可接时段移除后，恢复全天可接。")));
    ASSERT_TRUE(screen.press(QStringLiteral("保留")));
    EXPECT_TRUE(screen.server.requestsTo("DELETE", kRemove).isEmpty());

    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() == nullptr; }));
    screen.advance(std::chrono::milliseconds(600));
    QTest::mouseClick(removeButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.press(QStringLiteral("确认移除")));
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.server.requestsTo("DELETE", kRemove).size() == 1; }));
    // 3 is the version r1 has in december(), so the page passes on what it read and does not make
    // up a number.
    EXPECT_EQ(screen.server.requestsTo("DELETE", kRemove).first().body,
              QByteArray(R"({"expected_version":3})"));
    // The removal is followed by a second read. The stub still returns r1, so this checks the
    // reading and the kept day, not that the card is gone.
    ASSERT_TRUE(screen.waitFor([&] { return screen.monthReads().size() == 2; }));
    EXPECT_EQ(page->selectedDay(), QDate(2026, 12, 2)) << "the day stays";
}

// A queued reply is used ahead of the registered handler, and only once: the first removal fails
// and the repeated one gets the handler's success.
TEST(CompanionCalendarPageTest, FailuresShowInTheSchedulesOwnDialogAndRetryWithTheSameKey)
{
    CalendarScreen screen;
    CompanionCalendarPage *page = screen.page();
    // The channel text for 50304, never the scaffold's banner.
    screen.server.enqueue("POST", kAdd, FakeReply::envelope(nullptr, 50304, "渠道维护", 503));
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    screen.pick("2026-12-18", "2026-12-19");
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() != nullptr; }));
    EXPECT_EQ(screen.dialogTitle(), QStringLiteral("排期操作未完成"));
    EXPECT_TRUE(screen.dialogText().contains(
        QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。")));
    // The page moves the error into its own dialog and clears it, because the runner comes from
    // the container and would otherwise keep it after the dialog is closed.
    EXPECT_FALSE(screen.runnerHasError()) << "cleared from the runner";
    EXPECT_FALSE(page->scaffold()->errorBanner()->isVisible());
    screen.advance(std::chrono::milliseconds(300));
    test::saveSnapshots(screen.window(), QStringLiteral("companion_calendar_error"));
    ASSERT_TRUE(screen.press(QStringLiteral("知道了")));
    // A successful add would have selected the 18th and read the month again; a failed one does
    // neither.
    EXPECT_EQ(page->selectedDay(), QDate(2026, 12, 16)) << "nothing moved";
    EXPECT_EQ(screen.monthReads().size(), 1);

    // An outcome not known: confirming the same removal again resends its key.
    screen.tap("2026-12-02");
    screen.server.enqueue("DELETE", kRemove, FakeReply::raw(502));
    screen.advance(std::chrono::milliseconds(600));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("calendar-remove-r1")),
                      Qt::LeftButton);
    ASSERT_TRUE(screen.press(QStringLiteral("确认移除")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "排期操作未完成"; }));
    ASSERT_TRUE(screen.press(QStringLiteral("知道了")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() == nullptr; }));
    screen.advance(std::chrono::milliseconds(600));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("calendar-remove-r1")),
                      Qt::LeftButton);
    ASSERT_TRUE(screen.press(QStringLiteral("确认移除")));
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.server.requestsTo("DELETE", kRemove).size() == 2; }));
    const auto removals = screen.server.requestsTo("DELETE", kRemove);
    // With the same key a service can recognise the second request as a repeat of the first. A new
    // key would make it look like a separate removal.
    EXPECT_EQ(removals[0].header("idempotency-key"), removals[1].header("idempotency-key"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.monthReads().size() == 2; }));
}

TEST(CompanionCalendarPageTest, AnErrorLeftByAnotherPageIsClearedAndALoadFailureRetries)
{
    CalendarScreen screen(
        [](CalendarWorld &w) { w.failMonth = true; }, QSize(420, 820),
        [](CalendarScreen &s) {
            // The co_return is not reached, but its presence makes the lambda a coroutine, so the
            // exception is kept in the task and comes out when the task is awaited, not at the
            // call.
            auto failing = [](QString) -> QCoro::Task<> {
                throw std::runtime_error("earlier");
                co_return;
            };
            // The runner and the callable are passed as parameters because those are stored in the
            // coroutine's frame. Captures would live in the lambda object, a temporary that is
            // gone after this statement even if the coroutine is still suspended.
            spawn(
                [](CompanionCommands *runner,
                   std::function<QCoro::Task<>(QString)> run) -> QCoro::Task<> {
                    co_await runner->execute(QStringLiteral("earlier"), std::nullopt,
                                             std::move(run));
                }(&s.container().read(companionCommandsProvider.notifier()), failing),
                QStringLiteral("test"));
            // Confirms that the error is there first; without it the check after opening would
            // pass with nothing having been cleared.
            EXPECT_TRUE(s.waitFor([&s] { return s.runnerHasError(); }));
        });
    ASSERT_TRUE(screen.waitFor([&] { return !screen.runnerHasError(); }));
    CompanionAsync *view = screen.page()->monthView();
    ASSERT_TRUE(
        screen.waitFor([&] { return view->showing() == CompanionAsyncView::Showing::Error; }));
    EXPECT_FALSE(view->errorText().isEmpty());
    // The handler looks at the shared world on each request, so the retry gets the month where the
    // first read got a 500.
    screen.world->failMonth = false;
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(
        screen.waitFor([&] { return view->showing() == CompanionAsyncView::Showing::Data; }));
    EXPECT_TRUE(screen.page()->grid());
}

} // namespace
} // namespace orvat
