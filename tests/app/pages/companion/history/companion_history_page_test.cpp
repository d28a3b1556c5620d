// The service history pages against a loopback service: the list's rows with
// the segment's own state, the latest appeal and the reload on return; the
// detail's fields, notes and appeal cards, where its buttons lead, and the
// appeal itself: asked, sent once under one key, reported by snack bar or by
// the runner's banner.
#include "app/api/companion/companion_commands.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/companion/companion_async_view.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/companion_sections/companion_record_async.h"
#include "app/components/companion_sections/companion_record_field.h"
#include "app/pages/companion/history/companion_history_detail_page.h"
#include "app/pages/companion/history/companion_history_page.h"
#include "app/pages/companion/history/companion_history_providers.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// Base of the three fake endpoints: the list itself, "/<id>" below it for one segment, and
// "/<id>/appeals" for filing an appeal.
const QString kList = QStringLiteral("/api/v1/companion/provider/history");

// Builds one segment as the service would send it. The same shape answers both the list and the
// detail request, so a test needs to describe a segment just once. Without `extra` it is a
// completed segment with no appeals that allows one.
json segment(const char *id, json extra = json::object())
{
    // Times are UTC and pay is in minor units, while the pages show Beijing time and yuan: 01:00Z
    // is expected as 09:00, and 54400 as ¥544.00.
    json s = {{"id", id},
              {"booking_id", 1001},
              {"product_title", "迪士尼乐园一日同游"},
              {"status", "COMPLETED"},
              {"segment_status", "completed"},
              {"start_at", "2026-12-01T01:00:00Z"},
              {"end_at", "2026-12-01T09:00:00Z"},
              {"provider_income_minor", 54400},
              {"location_name", "上海迪士尼度假区"},
              {"service_started_at", "2026-12-01T01:05:00Z"},
              {"service_ended_at", "2026-12-01T08:55:00Z"},
              {"appeals", json::array()},
              {"allowed_actions", {"appeal"}}};
    // update() replaces whole top-level values. An `appeals` array in `extra` takes the place of
    // the default one and is not appended to it.
    s.update(extra);
    return s;
}

// What the loopback service knows. The handlers read it when a request arrives, so a change made
// between two requests shows in the second reply.
struct HistoryWorld
{
    // The first segment has one appeal in review ahead of a resolved one. In the second, `status`
    // and `segment_status` disagree and the actual times are null, so a page that read the wrong
    // field would show different text.
    json rows = json::array(
        {segment("as-1001",
                 {{"appeals",
                   {{{"id", "ha-2"}, {"status", "review_pending"}, {"reason", "加时未结算"}},
                    {{"id", "ha-1"},
                     {"status", "resolved"},
                     {"reason", "停车费"},
                     {"resolution", "已补发"}}}},
                  {"allowed_actions", {"appeal"}}}),
         segment("as-r-1003", {{"status", "COMPLETED"},
                               {"segment_status", "replaced"},
                               {"booking_id", 1003},
                               {"provider_income_minor", 20400},
                               {"service_started_at", nullptr},
                               {"service_ended_at", nullptr},
                               {"location_name", ""}})});
    // Detail replies by segment id; a missing one answers 404.
    std::map<std::string, json> details;
    // When set, this reply is returned as it stands and the stored segment is left alone, so a
    // refused appeal leaves the segment open to another.
    std::optional<FakeReply> appealReply; // none: success
};

// Runs the two history pages in a routed window against the loopback service. The constructor
// returns once the first load has ended, so tests can look at the page straight away.
class HistoryScreen : public test::RoutedPageScreen
{
public:
    explicit HistoryScreen(const QString &location,
                           const std::function<void(HistoryWorld &)> &prepare = {},
                           QSize size = QSize(420, 760))
        : world(std::make_shared<HistoryWorld>())
    {
        // The details are copies of the rows. An appeal filed later changes the detail reply but
        // not the row in the list reply.
        for (const json &row : world->rows)
            world->details[row["id"].get<std::string>()] = row;
        // Runs after the default details are filled in and before the handlers are registered, so
        // an entry added to `details` here gets its own GET and POST handlers. Clearing `rows`
        // here empties the list but leaves the details in place.
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                // The inner lambda keeps just the pointer to the text, which is enough because
                // string literals live as long as the program.
                const auto label = [](const char *text) {
                    return
                        [text](const RouteState &) { return new QLabel(QString::fromUtf8(text)); };
                };
                // The two places the detail's buttons lead to are plain labels, since the tests
                // look at the location reached and not at the page there.
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/provider/history"),
                          .builder =
                              [&c](const RouteState &) { return new CompanionHistoryPage(c); }},
                    Route{.path = QStringLiteral("/companion/provider/history/:assignment_id"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // The parameter is dereferenced unchecked: this builder runs for
                                  // a location that matched the pattern, and the pattern contains
                                  // `:assignment_id`.
                                  return new CompanionHistoryDetailPage(
                                      c, *state.pathParameter(QStringLiteral("assignment_id")));
                              }},
                    Route{.path =
                              QStringLiteral("/companion/bookings/:booking_id/disputes/:record_id"),
                          .builder = label("售后")},
                    Route{.path = QStringLiteral("/companion/benefits"), .builder = label("收益")},
                };
            },
            size);
        // The handlers hold their own share of the world. The inherited server outlives this
        // class's members, so a handler that used the `world` member could run after that member
        // was gone.
        std::shared_ptr<HistoryWorld> shared = world;
        open(location, [this, shared] {
            server.on("GET", kList, [shared](const RecordedRequest &) {
                return FakeReply::envelope({{"items", shared->rows}, {"next_cursor", nullptr}});
            });
            for (const auto &[id, detail] : shared->details) {
                // The id goes in unescaped, so "as/9" is registered as ".../history/as/9". The
                // escaped form the client sends is checked separately through `rawPath`.
                const QString path = kList + QLatin1Char('/') + QString::fromStdString(id);
                // The handlers run long after this loop has ended, so each captures its own copy
                // of the id to look its segment up with.
                const std::string key = id;
                server.on("GET", path, [shared, key](const RecordedRequest &) {
                    return FakeReply::envelope(shared->details.at(key));
                });
                server.on("POST", path + QStringLiteral("/appeals"),
                          [shared, key](const RecordedRequest &request) {
                              // Answers before anything is changed, so a failure reply has no
                              // effect on the next read of the segment.
                              if (shared->appealReply)
                                  return *shared->appealReply;
                              // A successful appeal is written into the stored segment. The page
                              // learns of it by reading the segment again, as the reply to the
                              // POST carries just the id and status.
                              json &d = shared->details.at(key);
                              const json filed = {{"id", "ha-9"},
                                                  {"status", "open"},
                                                  {"reason", request.jsonBody()["reason"]}};
                              // Goes to the front because the first appeal listed is the one the
                              // pages treat as the latest.
                              d["appeals"].insert(d["appeals"].begin(), filed);
                              // With the action withdrawn as well, the next read gives the page
                              // two reasons to leave out its appeal button: an open appeal and no
                              // permission.
                              d["allowed_actions"] = json::array();
                              return FakeReply::envelope({{"id", "ha-9"}, {"status", "open"}});
                          });
            }
        });
        // The wait depends on the page the location opened. The list is ready when its first page
        // is no longer loading. The detail is ready in any state but Loading, so a segment that
        // answers 404 ends the wait too.
        waitFor([this] {
            if (list())
                return !list()->list()->state().snapshot().firstPageLoading;
            return detail() &&
                   detail()->detailView()->showing() != CompanionAsyncView::Showing::Loading;
        });
        settle();
    }

    CompanionHistoryPage *list() const { return page<CompanionHistoryPage>(); }
    CompanionHistoryDetailPage *detail() const { return page<CompanionHistoryDetailPage>(); }
    // Returns the segment rows from top to bottom. Other widgets the list reports as rows are
    // skipped by the cast.
    QList<CompanionHistoryRow *> rows() const
    {
        QList<CompanionHistoryRow *> out;
        for (QWidget *w : list()->list()->rowWidgets())
            if (auto *row = qobject_cast<CompanionHistoryRow *>(w))
                out.append(row);
        // Sorted by position on screen, so that index 0 is the topmost row whatever order the list
        // keeps its widgets in.
        std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return out;
    }
    // The location at the top of the navigation stack, query included, or an empty string when the
    // stack is empty.
    QString top() const
    {
        // router() cannot be called on a const object; the cast lets this read-only helper stay
        // const.
        const QStringList locations =
            const_cast<HistoryScreen *>(this)->router().rootNavigator()->locations();
        return locations.isEmpty() ? QString() : locations.last();
    }
    // Needs the detail page to be open. The result may be null, which the helpers below check
    // before searching in it.
    QWidget *content() const { return detail()->detailView()->content(); }
    // Finds a record field by its label and returns its value. No content, no such field and an
    // empty value all give an empty string.
    QString field(const QString &label) const
    {
        if (!content())
            return {};
        for (auto *f : content()->findChildren<CompanionRecordField *>())
            if (f->label() == label)
                return f->value();
        return {};
    }
    // Compares the whole text of a label, not a part of it. Visibility is judged relative to the
    // detail page, so a label hidden inside the page does not count.
    bool shows(const QString &text) const
    {
        if (!content())
            return false;
        for (auto *label : content()->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(detail()))
                return true;
        return false;
    }
    // Looks a widget up by object name and type. Gives null when there is no match or no content,
    // so tests can also use it to assert that something is absent.
    template <typename W> W *find(const QString &key) const
    {
        return content() ? content()->findChild<W *>(key) : nullptr;
    }
    // Hidden dialogs are passed over, because one that has been closed may still be a child of the
    // window for a while.
    CompanionTextDialog *dialog()
    {
        for (auto *d : window().findChildren<CompanionTextDialog *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    QString snack() const
    {
        OrvatSnackBar *bar = OrvatSnackBar::current(detail());
        return bar ? bar->message() : QString();
    }
    // Presses the appeal button and answers the dialog with `reason`.
    void appeal(const QString &reason)
    {
        QPushButton *button = detail()->appealButton();
        // A failed ASSERT here leaves this helper but not the test that called it. The ASSERT
        // macros also require the helper to return void.
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(waitFor([this] { return dialog() != nullptr; }));
        CompanionTextDialog *d = dialog();
        d->setText(reason);
        // Counted before the click, so that the wait below ends on a new request and not on those
        // that loaded the page.
        const int before = server.requests().size();
        d->confirmButton()->click();
        ASSERT_TRUE(waitFor([&] { return server.requests().size() > before; }));
        // The runner is done and the segment read again after it.
        const QString id = detail()->segmentId();
        ASSERT_TRUE(waitFor([&] {
            // The runner being idle is not enough, as the re-read may not have gone out yet; the
            // last request must be a GET that follows the POST. The third check waits for its
            // reply. A failed appeal goes through the same wait, so the segment is expected to be
            // read again after a failure too.
            const auto &sent = server.requests();
            return !container().read(companionCommandsProvider).isLoading() &&
                   sent.last().method == "GET" &&
                   !container().read(companionHistoryDetailProvider(id)).isLoading();
        }));
        settle();
    }

    std::shared_ptr<HistoryWorld> world;
};

TEST(CompanionHistoryPage, RowsShowTheSegmentsOwnStatePayAndLatestAppeal)
{
    HistoryScreen screen(QStringLiteral("/companion/provider/history"));
    ASSERT_NE(screen.list(), nullptr);
    EXPECT_EQ(screen.list()->scaffold()->title(), QStringLiteral("我的服务记录"));
    EXPECT_EQ(screen.list()->refreshButton()->accessibleName(), QStringLiteral("刷新服务记录"));
    const QList<CompanionHistoryRow *> rows = screen.rows();
    ASSERT_EQ(rows.size(), 2);

    EXPECT_EQ(rows[0]->statusLabel(), QStringLiteral("服务已完成"));
    // 01:00Z to 09:00Z moved eight hours ahead gives 09:00 to 17:00.
    EXPECT_EQ(rows[0]->timeText(),
              QStringLiteral("2026-12-01 09:00（北京时间）\n至 2026-12-01 17:00（北京时间）"));
    EXPECT_EQ(rows[0]->payText(), QStringLiteral("本段约定报酬 ¥544.00"));
    // The row lists ha-2, in review, before ha-1, resolved, so the label must carry the state of
    // ha-2.
    EXPECT_EQ(rows[0]->appealText(), QStringLiteral("最近申诉：审核中")) << "the first listed";
    EXPECT_EQ(rows[0]->openButton()->text(), QStringLiteral("查看服务记录"));

    EXPECT_EQ(rows[1]->statusLabel(), QStringLiteral("本段已被替换"))
        << "the segment's state, not the completed order's";
    EXPECT_EQ(rows[1]->payText(), QStringLiteral("本段约定报酬 ¥204.00"));
    EXPECT_TRUE(rows[1]->appealText().isEmpty());
    EXPECT_LT(rows[1]->height(), rows[0]->height()) << "no appeal, no line for it";
    // The appeal label exists in every row and is hidden when there is nothing to say, which is
    // why it can be looked up here and asked whether it is visible.
    EXPECT_FALSE(rows[1]
                     ->findChild<QLabel *>(QStringLiteral("companion-history-appeal"))
                     ->isVisibleTo(rows[1]));
    EXPECT_EQ(rows[1]->accessibleName(), QStringLiteral("迪士尼乐园一日同游，本段已被替换"));

    test::saveSnapshots(screen.window(), QStringLiteral("companion_history_list"));
}

TEST(CompanionHistoryPage, EmptyAndRefreshAndBackReloadTheList)
{
    HistoryScreen empty(QStringLiteral("/companion/provider/history"),
                        [](HistoryWorld &w) { w.rows = json::array(); });
    EXPECT_EQ(empty.list()->list()->emptyText(), QStringLiteral("暂无历史服务记录"));
    EXPECT_TRUE(empty.rows().isEmpty());

    HistoryScreen screen(QStringLiteral("/companion/provider/history"));
    // Taken as a baseline, so the test does not depend on how many reads opening the page took.
    const int first = screen.server.count("GET", kList);
    screen.list()->refreshButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kList) > first; }));
    ASSERT_TRUE(screen.waitFor([&] { return screen.rows().size() == 2; }));
    // Checked after the rows are back: one press must cause exactly one read.
    EXPECT_EQ(screen.server.count("GET", kList), first + 1);

    // The rows are fetched anew because the refresh may have replaced the widgets.
    QPushButton *open = screen.rows().at(1)->openButton();
    open->click();
    open->click(); // the list's guard keeps the second tap
    ASSERT_TRUE(screen.waitFor([&] { return screen.detail() != nullptr; }));
    screen.settle();
    EXPECT_EQ(screen.top(), QStringLiteral("/companion/provider/history/as-r-1003"));
    ASSERT_NE(screen.detail(), nullptr);
    // Had both taps pushed a page, the stack would hold four locations.
    EXPECT_EQ(screen.router().rootNavigator()->locations().size(), 3);

    // Counted just before closing, so the wait can be met by the read on return alone.
    const int beforeBack = screen.server.count("GET", kList);
    screen.detail()->scaffold()->closePage();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kList) > beforeBack; }))
        << "read again on return";
    EXPECT_EQ(screen.top(), QStringLiteral("/companion/provider/history"));
}

TEST(CompanionHistoryDetailPage, ShowsTheSegmentItsTimesPayAndAppeals)
{
    // Tall enough to show every panel in the snapshots.
    HistoryScreen screen(QStringLiteral("/companion/provider/history/as-1001"), {},
                         QSize(420, 1480));
    ASSERT_NE(screen.detail(), nullptr);
    ASSERT_EQ(screen.detail()->detailView()->showing(), CompanionAsyncView::Showing::Data);
    EXPECT_EQ(screen.detail()->scaffold()->title(), QStringLiteral("服务记录详情"));
    EXPECT_EQ(screen.detail()->refreshButton()->accessibleName(),
              QStringLiteral("刷新服务记录详情"));
    EXPECT_TRUE(screen.shows(QStringLiteral("服务已完成")));
    EXPECT_TRUE(screen.shows(QStringLiteral("仅展示你本人承接的原服务记录")));
    EXPECT_EQ(screen.field(QStringLiteral("服务记录编号")), QStringLiteral("as-1001"));
    EXPECT_EQ(screen.field(QStringLiteral("关联预约编号")), QStringLiteral("1001"));
    EXPECT_EQ(screen.field(QStringLiteral("原服务地点")), QStringLiteral("上海迪士尼度假区"));
    EXPECT_EQ(screen.field(QStringLiteral("本段约定时间")),
              QStringLiteral("2026-12-01 09:00（北京时间）\n至 2026-12-01 17:00（北京时间）"));
    // The actual times come from their own fields and differ from the agreed ones by five minutes
    // at each end: 01:05Z is 09:05 and 08:55Z is 16:55. Mixing up the two pairs would fail here.
    EXPECT_EQ(screen.field(QStringLiteral("实际开始")),
              QStringLiteral("2026-12-01 09:05（北京时间）"));
    EXPECT_EQ(screen.field(QStringLiteral("本段实际结束")),
              QStringLiteral("2026-12-01 16:55（北京时间）"));
    EXPECT_FALSE(screen.find<QLabel>(QStringLiteral("companion-history-not-started")));
    EXPECT_TRUE(screen.shows(QStringLiteral("¥544.00")));

    // Two appeal cards, the one in review open: the note, and no appeal button
    // although the server lists the action.
    const auto cards =
        screen.content()->findChildren<QWidget *>(QStringLiteral("companion-history-appeal-card"));
    // Fatal, since both cards are indexed below. They follow the order of the reply: first ha-2,
    // which has no resolution, then ha-1, which has one.
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(screen.shows(QStringLiteral("申诉 ha-2")));
    EXPECT_TRUE(screen.shows(QStringLiteral("加时未结算")));
    EXPECT_FALSE(cards[0]->findChild<QWidget *>(QStringLiteral("companion-history-divider")))
        << "no resolution, no divider";
    EXPECT_TRUE(cards[1]->findChild<QWidget *>(QStringLiteral("companion-history-divider")));
    EXPECT_TRUE(screen.shows(QStringLiteral("已补发")));
    EXPECT_TRUE(screen.find<QLabel>(QStringLiteral("companion-history-open-appeal")));
    EXPECT_TRUE(screen.shows(QStringLiteral("本段已有待处理申诉，可刷新查看处理结果。")));
    EXPECT_EQ(screen.detail()->appealButton(), nullptr);
    screen.settle();
    // Saved before the button below is pressed, because that leaves the page.
    test::saveSnapshots(screen.window(), QStringLiteral("companion_history_detail"));

    // The button's object name ends in the appeal id, so this picks the resolved appeal and not
    // the one in review.
    auto *open = screen.find<QPushButton>(QStringLiteral("history-appeal-ha-1"));
    ASSERT_NE(open, nullptr);
    // Assistive technology hears the button and presses it like a click.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(open);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("查看申诉详情"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("申诉 ha-1"));
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(screen.waitFor([&] { return screen.top().contains(QStringLiteral("disputes")); }));
    // The path is made of the segment's booking id, 1001, and the appeal's own id. The segment id
    // as-1001 does not appear in it.
    EXPECT_EQ(screen.top(), QStringLiteral("/companion/bookings/1001/disputes/ha-1"));
}

TEST(CompanionHistoryDetailPage, ASegmentNeverStartedSaysSoAndLeadsToIncome)
{
    HistoryScreen screen(QStringLiteral("/companion/provider/history/as-r-1003"));
    ASSERT_EQ(screen.detail()->detailView()->showing(), CompanionAsyncView::Showing::Data);
    EXPECT_TRUE(screen.shows(QStringLiteral("本段已被替换")));
    // The reply has null for both actual times. Each field stays on the page with a sentence in
    // place of the time.
    EXPECT_EQ(screen.field(QStringLiteral("实际开始")), QStringLiteral("尚无开始服务记录"));
    EXPECT_EQ(screen.field(QStringLiteral("本段实际结束")), QStringLiteral("尚无结束服务记录"));
    EXPECT_TRUE(screen.shows(QStringLiteral("存在预约或占位记录，不代表已开始提供服务。")));
    EXPECT_TRUE(screen.field(QStringLiteral("原服务地点")).isEmpty()) << "no place, no row";
    EXPECT_TRUE(screen.shows(QStringLiteral("暂无本段申诉记录")));
    // This segment allows the action and has no appeal in progress, so the button is there, unlike
    // on as-1001.
    ASSERT_NE(screen.detail()->appealButton(), nullptr);
    EXPECT_EQ(screen.detail()->appealButton()->text(), QStringLiteral("本段服务与结算申诉"));
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_history_detail_replaced"));

    screen.find<QPushButton>(QStringLiteral("companion-history-income"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.top().contains(QStringLiteral("benefits")); }));
    // The tab travels in the query, which is part of the location even though the route's pattern
    // does not mention it.
    EXPECT_EQ(screen.top(), QStringLiteral("/companion/benefits?tab=income"));
}

TEST(CompanionHistoryDetailPage, AnAppealIsSentOnceAndTheSegmentReadAgain)
{
    HistoryScreen screen(QStringLiteral("/companion/provider/history/as-r-1003"));
    const QString path = kList + QStringLiteral("/as-r-1003");
    const int reads = screen.server.count("GET", path);

    // The spaces around the reason are deliberate: the body checked below must hold the text
    // without them.
    screen.appeal(QStringLiteral("  被替换前已到场等候，未结算等候时间  "));
    const auto sent = screen.server.requestsTo("POST", path + QStringLiteral("/appeals"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].jsonBody(), json({{"reason", "被替换前已到场等候，未结算等候时间"}}));
    // A missing header becomes an empty array here, so it fails the length check and does not
    // crash the test.
    EXPECT_EQ(sent[0].header("idempotency-key").value_or(QByteArray()).size(), 36);
    EXPECT_EQ(screen.snack(), QStringLiteral("申诉已提交，请查看本段处理进度"));
    EXPECT_GT(screen.server.count("GET", path), reads) << "the detail is read again";
    ASSERT_EQ(screen.detail()->detailView()->showing(), CompanionAsyncView::Showing::Data);
    // The fake service stored the new appeal and withdrew the action, so the missing button shows
    // that the page is using the second read.
    EXPECT_EQ(screen.detail()->appealButton(), nullptr) << "now one is open";
    EXPECT_TRUE(screen.shows(QStringLiteral("本段已有待处理申诉，可刷新查看处理结果。")));
}

TEST(CompanionHistoryDetailPage, AFailedAppealShowsTheBannerAndKeepsItsKey)
{
    HistoryScreen screen(
        QStringLiteral("/companion/provider/history/as-r-1003"), [](HistoryWorld &w) {
            // The handler returns this before it touches the segment, so the re-read brings back
            // the same data and the appeal button remains for a second try.
            w.appealReply =
                FakeReply::envelope(nullptr, 50000, QStringLiteral("服务暂时不可用"), 500);
        });
    const QString path = kList + QStringLiteral("/as-r-1003/appeals");
    screen.appeal(QStringLiteral("等候时间未结算"));
    EXPECT_TRUE(screen.snack().isEmpty());
    EXPECT_TRUE(screen.detail()->scaffold()->errorBanner()->isVisibleTo(screen.detail()));
    ASSERT_NE(screen.detail()->appealButton(), nullptr);

    screen.detail()->scaffold()->dismissButton()->click();
    screen.settle();
    screen.appeal(QStringLiteral("等候时间未结算"));
    const auto sent = screen.server.requestsTo("POST", path);
    // Fatal, because the comparison below indexes both requests.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"))
        << "the same reason again resends the same key";

    // Leaving the dialog sends nothing.
    screen.detail()->appealButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() != nullptr; }));
    screen.dialog()->backButton()->click();
    screen.settle();
    // Still the two from before: opening the dialog and going back has added none.
    EXPECT_EQ(screen.server.requestsTo("POST", path).size(), 2);
}

TEST(CompanionHistoryDetailPage, OneDialogAtATimeAndNoAppealWhileACommandRuns)
{
    // A held reply leaves the POST unanswered until release() is called, which keeps the command
    // running for as long as the test needs to look at the page.
    HistoryScreen screen(QStringLiteral("/companion/provider/history/as-r-1003"),
                         [](HistoryWorld &w) { w.appealReply = FakeReply::held(); });
    QPushButton *button = screen.detail()->appealButton();
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() != nullptr; }));
    // click() goes straight to the button even if the dialog covers it, so it is the page itself
    // that has to refuse a second dialog.
    button->click();
    screen.settle();
    // Counted by hand because dialog() stops at the first visible one and could not reveal a
    // second.
    int open = 0;
    for (auto *d : screen.window().findChildren<CompanionTextDialog *>())
        open += d->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 1);
    EXPECT_EQ(screen.dialog()->maxLength(), 1900);

    screen.dialog()->setText(QStringLiteral("等候时间未结算"));
    screen.dialog()->confirmButton()->click();
    const QString path = kList + QStringLiteral("/as-r-1003/appeals");
    // Once the service holds the request, the command is known to be under way and the busy state
    // can be checked.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_FALSE(button->isEnabled()) << "the runner is busy";
    EXPECT_TRUE(screen.detail()->scaffold()->progressBar()->isVisibleTo(screen.detail()));

    ASSERT_TRUE(screen.server.release(
        FakeReply::envelope(nullptr, 40001, QStringLiteral("请填写申诉说明"), 400)));
    ASSERT_TRUE(screen.waitFor(
        [&] { return !screen.container().read(companionCommandsProvider).isLoading(); }));
    screen.settle();
    // Asked for again instead of reusing `button`, as the page may have rebuilt its content when
    // it read the segment again.
    ASSERT_NE(screen.detail()->appealButton(), nullptr);
    EXPECT_TRUE(screen.detail()->appealButton()->isEnabled());
    EXPECT_EQ(screen.detail()->scaffold()->errorBannerText(), QStringLiteral("请填写申诉说明"));
    // Neither the second press nor the refusal has led to another request.
    EXPECT_EQ(screen.server.requestsTo("POST", path).size(), 1);
}

TEST(CompanionHistoryDetailPage, AnIdWithASlashIsOneSegmentAndFailuresOfferARetry)
{
    // Escaped, the id is "as%2F9" and fills the single `:assignment_id` part. With a bare slash
    // the location would have one part more and not fit the detail route.
    HistoryScreen screen(QStringLiteral("/companion/provider/history/") +
                             QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("as/9"))),
                         [](HistoryWorld &w) { w.details["as/9"] = segment("as/9"); });
    ASSERT_NE(screen.detail(), nullptr);
    EXPECT_EQ(screen.detail()->segmentId(), QStringLiteral("as/9"));
    ASSERT_EQ(screen.detail()->detailView()->showing(), CompanionAsyncView::Showing::Data);
    // Requests are looked up by the decoded path, which reads the same for an escaped and a bare
    // slash. That is why `rawPath` is compared as well.
    const auto reads = screen.server.requestsTo("GET", kList + QStringLiteral("/as/9"));
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads[0].rawPath, kList + QStringLiteral("/as%2F9"));

    screen.appeal(QStringLiteral("问题"));
    const auto sent = screen.server.requestsTo("POST", kList + QStringLiteral("/as/9/appeals"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].rawPath, kList + QStringLiteral("/as%2F9/appeals"));

    // No detail is stored under this id, so no handler is registered for it and the read fails.
    HistoryScreen missing(QStringLiteral("/companion/provider/history/gone"));
    // static_cast does not check the type at run time; this relies on the detail page building its
    // view as a CompanionRecordAsync.
    auto *view = static_cast<CompanionRecordAsync *>(missing.detail()->detailView());
    ASSERT_EQ(view->showing(), CompanionAsyncView::Showing::Error);
    EXPECT_EQ(view->errorTitle(), QStringLiteral("记录不存在或无权查看"));
    const int tries = missing.server.count("GET", kList + QStringLiteral("/gone"));
    view->retryButton()->click();
    // Both conditions are needed. The view may still show the first error just after the click,
    // and the request is counted before its reply has been shown.
    ASSERT_TRUE(missing.waitFor([&] {
        return missing.server.count("GET", kList + QStringLiteral("/gone")) > tries &&
               view->showing() == CompanionAsyncView::Showing::Error;
    }));
    EXPECT_EQ(missing.server.count("GET", kList + QStringLiteral("/gone")), tries + 1);
}

} // namespace
} // namespace orvat
