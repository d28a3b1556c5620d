// "我的举报" and "举报处理结果" against a loopback service: the cards and their
// paging by the button only, opening a result, the result's lines, rereading
// it, and what a refused list or an account switch leaves on screen.
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/my_reports/my_reports_page.h"
#include "app/pages/my_reports/my_reports_row_widget.h"
#include "app/pages/my_reports/report_result_page.h"
#include "app/session/session_store.h"
#include "app/utils/moderation_time.h"
#include "app/viewmodels/my_reports/my_reports_state.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

const QString kReports = QStringLiteral("/api/v1/me/reports");
const char *kCreated = "2026-03-08T01:02:03Z";
const char *kHandled = "2026-03-09T10:20:00Z";

// The reports the service holds for the signed-in user, newest first.
struct ReportsWorld
{
    // With the five records below, 3 gives a full first page and a second page of two.
    int pageSize = 3;
    int refusal = 0; // an HTTP status the list answers with instead
    // The list and the single records are answered from separate copies, so a test that changes
    // details leaves the cards as they were, and the other way round.
    json records = json::array();
    QHash<qint64, json> details;

    ReportsWorld()
    {
        const char *statuses[] = {"pending", "processing", "accepted", "rejected", "closed"};
        for (int i = 0; i < 5; ++i) {
            const qint64 id = 5 - i;
            json record = {{"id", id},
                           {"status", statuses[i]},
                           {"reason_code", i == 2 ? "copyright" : "spam"},
                           {"reason_note", ""},
                           {"decision_reason_note", ""},
                           {"created_at", kCreated},
                           {"handled_at", nullptr}};
            records.push_back(record);
            details.insert(id, record);
        }
    }

    FakeReply list(const RecordedRequest &request) const
    {
        // The envelope's code is built from the HTTP status: 403 gives 40301.
        if (refusal)
            return FakeReply::envelope(nullptr, qint64(refusal) * 100 + 1,
                                       QStringLiteral("暂无权限查看举报记录"), refusal);
        // The cursor is a plain offset into records. A first request has none, and the empty
        // string converts to 0. With five records, from = 0 sends ids 5, 4 and 3 with next_cursor
        // "3"; cursor=3 sends ids 2 and 1, and as 3 + 3 is not below 5, next_cursor is null and
        // has_more false.
        const int from = request.query.queryItemValue(QStringLiteral("cursor")).toInt();
        json items = json::array();
        for (int i = from; i < std::min(int(records.size()), from + pageSize); ++i)
            items.push_back(records[std::size_t(i)]);
        const bool more = from + pageSize < int(records.size());
        return FakeReply::envelope(
            {{"items", items},
             {"next_cursor", more ? json(std::to_string(from + pageSize)) : json(nullptr)},
             {"has_more", more}});
    }

    FakeReply detail(qint64 id) const
    {
        // An id without a record gets a 404, which is how a test brings up the failed result page.
        if (!details.contains(id))
            return FakeReply::envelope(nullptr, 40401, QStringLiteral("举报记录不存在"), 404);
        return FakeReply::envelope(details.value(id));
    }
};

class ReportsScreen : public test::RoutedPageScreen
{
public:
    explicit ReportsScreen(const QString &location,
                           const std::function<void(ReportsWorld &)> &prepare = {})
        : world(std::make_shared<ReportsWorld>())
    {
        // Runs before the screen is built and opened, so the page's first request already meets
        // the changed world.
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/mine/reports"),
                          .builder = [&c](const RouteState &) { return new MyReportsPage(c); }},
                    Route{
                        .path = QStringLiteral("/mine/reports/:report_id"),
                        .builder =
                            [&c](const RouteState &state) {
                                return new ReportResultPage(
                                    c,
                                    state.pathParameter(QStringLiteral("report_id"))->toLongLong());
                            }},
                };
            },
            QSize(390, 760));
        // The handlers read the world, which lives as long as the screen's base.
        std::shared_ptr<ReportsWorld> shared = world;
        open(location, [this, shared] {
            server.on("GET", kReports,
                      [shared](const RecordedRequest &request) { return shared->list(request); });
            // Covers more ids than the five default records, so that 7 and 9 have a handler too.
            // They answer 404 until a test inserts a record, and the lookup happens at request
            // time, so inserting one later is enough.
            for (qint64 id = 1; id <= 9; ++id)
                server.on("GET", kReports + QStringLiteral("/%1").arg(id),
                          [shared, id](const RecordedRequest &) { return shared->detail(id); });
        });
    }

    // Called from the derived destructor, while world and the base's server still exist.
    ~ReportsScreen() override { server.holdEverything(); }

    MyReportsPage *list() const { return page<MyReportsPage>(); }
    ReportResultPage *result() const { return page<ReportResultPage>(); }

    // Gives one "title=value" string per record card, leaving out the other row kinds. It is empty
    // while there is no list page, so a wait can poll it from the start.
    QStringList cards() const
    {
        QStringList out;
        if (!list())
            return out;
        for (MyReportsRowWidget *row : list()->rowWidgets())
            if (row->row().kind == MyReportsRow::Kind::record)
                out.append(row->settingRow()->title() + QLatin1Char('=') +
                           row->settingRow()->value());
        return out;
    }
    // Returns the first row of that kind or null, which lets it serve as a wait condition. Unlike
    // cards(), it uses list() unchecked, so the list page must be there.
    MyReportsRowWidget *rowOf(MyReportsRow::Kind kind) const
    {
        for (MyReportsRowWidget *row : list()->rowWidgets())
            if (row->row().kind == kind)
                return row;
        return nullptr;
    }
    MyReportsRowWidget *card(qint64 id) const
    {
        for (MyReportsRowWidget *row : list()->rowWidgets())
            if (row->row().kind == MyReportsRow::Kind::record && row->row().record.id == id)
                return row;
        return nullptr;
    }
    // Waits for loading to end, whichever way it ends. A failed read satisfies it too, so a test
    // that needs a record has to check shown() or the lines itself.
    bool resultShown()
    {
        return waitFor(
            [&] { return result() && result()->shown() != ReportResultPage::Shown::loading; });
    }

    std::shared_ptr<ReportsWorld> world;
};

TEST(MyReportsPage, CardsShowTheStatusAndPageByTheButtonOnly)
{
    ReportsScreen screen(QStringLiteral("/mine/reports"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.cards().size() == 3; }));
    // Pending (5) and processing (4) share one text, while accepted (3) has its own.
    EXPECT_EQ(screen.cards(),
              (QStringList{"举报编号 5=处理中", "举报编号 4=处理中", "举报编号 3=举报已处理"}));
    EXPECT_EQ(screen.server.requestsTo("GET", kReports).size(), 1) << "no paging on scroll";
    MyReportsRowWidget *more = screen.rowOf(MyReportsRow::Kind::more);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->moreButton()->text(), QStringLiteral("加载更多"));
    test::saveSnapshots(screen.window(), QStringLiteral("my_reports_list"));

    // The button has to hand back the next_cursor of the first page, hence the query cursor=3
    // below.
    QTest::mouseClick(more->moreButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.list()->state().records().size() == 5; }));
    const auto reads = screen.server.requestsTo("GET", kReports);
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[1].rawQuery, QStringLiteral("cursor=3"));
    EXPECT_FALSE(screen.list()->state().hasMore());
    // The wait above watches the state and not the widgets, so the rows get time to follow before
    // the button's row is looked up.
    screen.settle();
    EXPECT_EQ(screen.rowOf(MyReportsRow::Kind::more), nullptr);

    // The card is one button to assistive technology, named by its number.
    MyReportsRowWidget *first = screen.card(5);
    ASSERT_NE(first, nullptr);
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(first->settingRow());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("举报编号 5"));
    EXPECT_TRUE(card->text(QAccessible::Description).contains(QStringLiteral("处理中")));

    QTest::mouseClick(first->settingRow(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == QStringLiteral("/mine/reports/5"); }));
    ASSERT_TRUE(screen.resultShown());
    EXPECT_EQ(screen.result()->lines().first(), QStringLiteral("处理中"));
}

TEST(MyReportsPage, ARefusedListShowsItsTextAndRetriesFromTheStart)
{
    // The refusal is set before the page opens, so the very first read fails and there are no
    // earlier cards to keep.
    ReportsScreen screen(QStringLiteral("/mine/reports"), [](ReportsWorld &w) { w.refusal = 403; });
    ASSERT_TRUE(screen.waitFor([&] { return screen.rowOf(MyReportsRow::Kind::error); }));
    MyReportsRowWidget *error = screen.rowOf(MyReportsRow::Kind::error);
    EXPECT_EQ(error->errorLabel()->text(), QStringLiteral("暂无权限查看举报记录"));
    EXPECT_TRUE(screen.cards().isEmpty());
    EXPECT_EQ(screen.rowOf(MyReportsRow::Kind::empty), nullptr) << "an error is no empty list";

    // The handler reads the world on each request, so clearing the refusal is enough for the retry
    // to succeed.
    screen.world->refusal = 0;
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.cards().size() == 3; }));
    EXPECT_EQ(screen.rowOf(MyReportsRow::Kind::error), nullptr);
}

TEST(MyReportsPage, NoReportsReadsAsSuchAndAnotherAccountSeesOnlyTheNotice)
{
    ReportsScreen screen(QStringLiteral("/mine/reports"),
                         [](ReportsWorld &w) { w.records = json::array(); });
    ASSERT_TRUE(screen.waitFor([&] { return screen.rowOf(MyReportsRow::Kind::empty); }));
    EXPECT_EQ(screen.rowOf(MyReportsRow::Kind::empty)->status()->text(),
              QStringLiteral("暂无举报记录"));

    // Puts another user id into the session while the page stays open. The page must then drop its
    // rows for a single notice.
    screen.container()
        .read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"), SessionStore::Persist::No);
    ASSERT_TRUE(screen.waitFor([&] { return screen.rowOf(MyReportsRow::Kind::notice); }));
    EXPECT_EQ(screen.list()->rows().size(), 1u);
    EXPECT_EQ(screen.rowOf(MyReportsRow::Kind::notice)->status()->text(),
              QStringLiteral("登录状态已变更，请重新进入"));
    // Counted once the notice is up, so that the comparison covers reload() alone. Settling gives
    // a stray request time to reach the server before the second count.
    const qsizetype reads = screen.server.requestsTo("GET", kReports).size();
    screen.list()->reload();
    screen.settle();
    EXPECT_EQ(screen.server.requestsTo("GET", kReports).size(), reads);
}

TEST(ReportResultPage, TheLinesFollowWhatTheRecordHolds)
{
    // The expected times go through the app's own formatter, so the cases check which lines appear
    // and in what order, not how a time is written.
    const QString created = moderationTime(QDateTime::fromString(kCreated, Qt::ISODate));
    const QString handled = moderationTime(QDateTime::fromString(kHandled, Qt::ISODate));
    struct Case
    {
        const char *what;
        json record;
        QStringList lines;
    };
    // The first case fills every field and gets seven lines. The second leaves out both notes and
    // handled_at, so their lines must vanish rather than show up blank; its status closed and its
    // unknown reason code fall back to general texts.
    const Case cases[] = {
        {"accepted with a note",
         {{"id", 7},
          {"status", "accepted"},
          {"reason_code", "copyright"},
          {"reason_note", "未经授权转载"},
          {"decision_reason_note", "已删除违规内容"},
          {"created_at", kCreated},
          {"handled_at", kHandled}},
         {"举报已处理", "举报编号：7", "举报原因：侵犯版权", "未经授权转载", "提交时间：" + created,
          "处理时间：" + handled, "平台说明：已删除违规内容"}},
        {"unhandled, unknown reason, no notes",
         {{"id", 7}, {"status", "closed"}, {"reason_code", "made_up"}, {"created_at", kCreated}},
         {"状态待更新", "举报编号：7", "举报原因：其他原因", "提交时间：" + created}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen and world for each case, so nothing read for one can show in the next. Id 7
        // is not among the default records and comes from the case.
        ReportsScreen screen(QStringLiteral("/mine/reports/7"),
                             [&](ReportsWorld &w) { w.details.insert(7, c.record); });
        ASSERT_TRUE(screen.resultShown());
        EXPECT_EQ(screen.result()->lines(), c.lines);
        if (QLatin1String(c.what) == QLatin1String("accepted with a note"))
            test::saveSnapshots(screen.window(), QStringLiteral("report_result"));
    }
}

TEST(ReportResultPage, RetryAndRefreshReadTheRecordAgain)
{
    // Id 9 has a handler but no record yet, so opening it ends in the failed state.
    ReportsScreen screen(QStringLiteral("/mine/reports/9"));
    ASSERT_TRUE(screen.resultShown());
    EXPECT_EQ(screen.result()->shown(), ReportResultPage::Shown::failed);
    EXPECT_EQ(screen.window().findChild<QLabel *>(QStringLiteral("report-result-failure"))->text(),
              QStringLiteral("暂时无法查看该举报记录"));
    test::saveSnapshots(screen.window(), QStringLiteral("report_result_failed"));

    // The record holds just an id and a status, so the page also has to cope without the reason,
    // notes and times.
    screen.world->details.insert(9, {{"id", 9}, {"status", "pending"}});
    QTest::mouseClick(screen.result()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.result()->shown() == ReportResultPage::Shown::record; }));
    EXPECT_EQ(screen.result()->lines().first(), QStringLiteral("处理中"));

    screen.world->details.insert(
        9, {{"id", 9}, {"status", "accepted"}, {"decision_reason_note", "已处理"}});
    QTest::mouseClick(screen.result()->refreshButton(), Qt::LeftButton);
    // Shown::record may already hold with the old record, so the wait also asks for the new first
    // line. Without that it could pass before the refresh is answered.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.result()->shown() == ReportResultPage::Shown::record &&
               screen.result()->lines().first() == QStringLiteral("举报已处理");
    }));
    EXPECT_EQ(screen.result()->lines().last(), QStringLiteral("平台说明：已处理"));
    // One read each for opening, retry and refresh. A higher count would mean that the page reads
    // on its own.
    EXPECT_EQ(screen.server.requestsTo("GET", kReports + QStringLiteral("/9")).size(), 3);
}

TEST(MyReportsRowWidget, ACardIsAsTallAsItsContentAlsoWhenBuiltOffScreen)
{
    // A page pushed while its navigator is covered builds its rows off screen.
    for (const bool shown : {true, false}) {
        QWidget parent;
        if (shown)
            parent.show();
        MyReportsRowWidget row(&parent);
        MyReportsRow record{.key = QStringLiteral("5"), .kind = MyReportsRow::Kind::record};
        record.record.id = 5;
        record.text = QStringLiteral("处理中");
        row.bind(record);
        // Measured straight after bind(), with no event loop turn in between, so the height must
        // not depend on a later layout pass. 390 is the width the screens in these tests use.
        EXPECT_GE(row.heightForWidth(390), 44) << (shown ? "on screen" : "off screen");
    }
}

} // namespace
} // namespace orvat
