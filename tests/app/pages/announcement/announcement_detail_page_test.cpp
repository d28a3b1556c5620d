/*
 * Exercises the announcement detail page against a fake REST server: loading, marking as read,
 * lowering the unread counter, and the terminal and failure states. AnnouncementScreen opens
 * announcement 5 and also reads the message centre's counter from the same container, so a test
 * can see the effect of a mark outside the page. Held replies fix the order of events: a test
 * keeps a GET or PUT open, changes something, then releases it. Request counts show that a mark is
 * sent once or not at all.
 */
#include "app/components/notification/notification_states.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/announcement/announcement_detail_page.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/run_task.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat::test {
namespace {

// The id 5 is shared by these paths, the fixture and the location that the screen opens.
const QString kDetail = QStringLiteral("/api/v1/announcements/5");
const QString kRead = QStringLiteral("/api/v1/announcements/5/read");
const QString kSummary = QStringLiteral("/api/v1/message-center/summary");

// An unread, available announcement. Left as it is, it makes the page send a mark, so tests that
// expect none change is_read or is_available.
nlohmann::json announcement()
{
    return {{"id", 5},
            {"title", "城市漫步季开启"},
            {"summary", "带上相机，记录你眼中的城市。"},
            {"content", "即日起发布带话题的动态即可参与。"},
            {"cover_url", ""},
            {"is_read", false},
            {"published_at", "2025-03-07T04:00:00Z"},
            {"announcement_type", "activity"},
            {"lifecycle_state", "active"},
            {"is_available", true}};
}

// Only the announcement count varies; it is the one counter these tests read back.
nlohmann::json counters(int announcements)
{
    return {{"system_message_unread_count", 1},
            {"announcement_unread_count", announcements},
            {"incoming_friend_request_count", 0},
            {"group_notification_count", 0}};
}

class AnnouncementScreen : public RoutedPageScreen
{
public:
    // Takes the server script by reference and uses it while opening, so the replies need not
    // outlive the constructor call.
    explicit AnnouncementScreen(const std::function<void(FakeRestServer &)> &prepare)
    {
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/announcements/:announcement_id"),
                          .builder =
                              [&c](const RouteState &state) {
                                  return new AnnouncementDetailPage(
                                      c, state.pathParameter(QStringLiteral("announcement_id"))
                                             ->toLongLong());
                              }},
                };
            },
            QSize(390, 760));
        open(AppRoutes::announcementDetailPath(5), [&] { prepare(server); });
    }

    AnnouncementDetailPage *detail() const { return page<AnnouncementDetailPage>(); }
    // Waits through the time when the page does not exist yet, then for the wanted state.
    bool shows(AnnouncementDetailPage::Shown shown)
    {
        return waitFor([&] { return detail() && detail()->shown() == shown; });
    }
    // Loads the message centre's counters as the tab bar would.
    qint64 loadedUnread()
    {
        // Runs the provider's future to completion, so the counters are in the container when this
        // returns. A later mark needs them there to have something to lower.
        const MessageCenterSummary summary =
            runTask(container().read(messageCenterSummaryProvider.future()).result());
        return summary.announcementUnreadCount;
    }
    // Reads the counter as it stands, without waiting for a load. An empty result means no summary
    // is visible, which differs from a count of zero.
    std::optional<qint64> shownUnread()
    {
        const auto summary = container().read(visibleMessageCenterSummaryProvider);
        return summary ? std::optional<qint64>(summary->announcementUnreadCount) : std::nullopt;
    }
};

TEST(AnnouncementDetailPage, AnUnreadAnnouncementIsMarkedOnceAndLowersTheCounter)
{
    AnnouncementScreen screen([](FakeRestServer &server) {
        server.enqueue("GET", kSummary, FakeReply::envelope(counters(3)));
        // The second summary request stays open on purpose. While it hangs, a drop from 3 to 2 can
        // only come from the page's local change, not from a reloaded count.
        server.enqueue("GET", kSummary, FakeReply::held());
        server.on("PUT", kRead, FakeReply::envelope({{"id", 5}, {"is_read", true}}));
        // The counters load first, as they do behind the tab bar.
        server.enqueue("GET", kDetail, FakeReply::held());
        nlohmann::json read = announcement();
        read["is_read"] = true;
        server.on("GET", kDetail, FakeReply::envelope(read));
    });
    // Must come before the release: the counter has to start at 3 for the mark to lower it to 2.
    EXPECT_EQ(screen.loadedUnread(), 3);
    ASSERT_TRUE(screen.server.release("GET", kDetail, FakeReply::envelope(announcement())));
    ASSERT_TRUE(screen.shows(AnnouncementDetailPage::Shown::announcement));
    AnnouncementDetailPage *page = screen.detail();
    EXPECT_TRUE(page->showsUnreadMarker());
    EXPECT_EQ(page->texts(),
              (QStringList{QStringLiteral("Sorvane 活动通知"), QStringLiteral("城市漫步季开启"),
                           QStringLiteral("带上相机，记录你眼中的城市。"),
                           QStringLiteral("发布时间：2025.03.07"),
                           QStringLiteral("即日起发布带话题的动态即可参与。")}));
    // 3 less the one announcement just read; the wait covers the round trip of the PUT.
    ASSERT_TRUE(screen.waitFor([&] { return screen.shownUnread() == 2; }));
    EXPECT_EQ(screen.server.count("PUT", kRead), 1);
    // The detail reply was released above, so the one request still held is the summary reload.
    EXPECT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }))
        << "and the counters reload silently";
    saveSnapshots(screen.window(), QStringLiteral("announcement_detail"));

    // F5 and a pull load it again; the page never marks twice.
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kDetail) >= 2; }));
    // The marker goes once the reloaded announcement, now with is_read true, has been shown.
    ASSERT_TRUE(screen.waitFor([&] { return !page->showsUnreadMarker(); }));
    // The count is taken now, rather than assumed to be 2, so the next wait proves that refresh()
    // itself sent a request.
    const int loads = screen.server.count("GET", kDetail);
    page->refresh();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kDetail) > loads; }));
    // Leaves time for a second mark to be sent before the counts below are taken as final.
    screen.settle();
    EXPECT_EQ(screen.server.count("PUT", kRead), 1);
    // Still 2: the reloads must not lower the counter again for the same announcement.
    EXPECT_EQ(screen.shownUnread(), 2);
}

TEST(AnnouncementDetailPage, AReadAnnouncementSendsNothingAndShowsNoMarker)
{
    AnnouncementScreen screen([](FakeRestServer &server) {
        nlohmann::json read = announcement();
        read["is_read"] = true;
        // A type that contains "activity" without being equal to it, to show that the heading
        // depends on an exact match.
        read["announcement_type"] = "announcement.activity.published";
        // A missing publication time shows as "--" after the label, and the line itself stays.
        read["published_at"] = nullptr;
        server.on("GET", kDetail, FakeReply::envelope(read));
        // The mark is answered here although none is expected; if the page did send one, it would
        // show up in the count.
        server.on("PUT", kRead, FakeReply::envelope({{"id", 5}}));
    });
    ASSERT_TRUE(screen.shows(AnnouncementDetailPage::Shown::announcement));
    screen.settle();
    EXPECT_FALSE(screen.detail()->showsUnreadMarker());
    EXPECT_EQ(screen.server.count("PUT", kRead), 0);
    const QStringList texts = screen.detail()->texts();
    // value(0) gives an empty string for an empty list, so a page without texts fails the
    // comparison instead of stopping the run.
    EXPECT_EQ(texts.value(0), QStringLiteral("Sorvane 官方公告"))
        << "only the type \"activity\" reads as an activity";
    EXPECT_TRUE(texts.contains(QStringLiteral("发布时间：--")));
}

TEST(AnnouncementDetailPage, AnAnnouncementNoLongerShownExplainsWhyAndIsNeverMarked)
{
    struct Case
    {
        const char *lifecycle;
        QString headline;
        QString explanation;
    };
    // Each known lifecycle has its own wording. Matching is case-sensitive, so "Expired" gets the
    // same general text as the unknown "archived".
    const Case cases[] = {
        {"withdrawn", QStringLiteral("公告已撤回"), QStringLiteral("该公告已由平台撤回，正文不再展示。")},
        {"activity_ended", QStringLiteral("活动已结束"),
         QStringLiteral("本次活动已经结束，请关注后续活动。")},
        {"expired", QStringLiteral("公告已过期"), QStringLiteral("该公告已经超过有效展示时间。")},
        {"Expired", QStringLiteral("公告暂不可用"), QStringLiteral("该公告当前无法展示。")},
        {"archived", QStringLiteral("公告暂不可用"), QStringLiteral("该公告当前无法展示。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lifecycle);
        AnnouncementScreen screen([&c](FakeRestServer &server) {
            nlohmann::json gone = announcement();
            // This flag is what puts the page in its terminal state; the lifecycle then only picks
            // the wording.
            gone["is_available"] = false;
            gone["lifecycle_state"] = c.lifecycle;
            server.on("GET", kDetail, FakeReply::envelope(gone));
            server.on("PUT", kRead, FakeReply::envelope({{"id", 5}}));
        });
        ASSERT_TRUE(screen.shows(AnnouncementDetailPage::Shown::terminal));
        screen.settle();
        // Exact equality also proves that neither the title nor the content is shown beside the
        // explanation.
        EXPECT_EQ(screen.detail()->texts(), (QStringList{c.headline, c.explanation}));
        EXPECT_EQ(screen.server.count("PUT", kRead), 0);
        if (QString::fromLatin1(c.lifecycle) == QStringLiteral("withdrawn"))
            saveSnapshots(screen.window(), QStringLiteral("announcement_withdrawn"));
    }
    // Available, it shows whatever its lifecycle says.
    AnnouncementScreen available([](FakeRestServer &server) {
        nlohmann::json shown = announcement();
        shown["lifecycle_state"] = "withdrawn";
        server.on("GET", kDetail, FakeReply::envelope(shown));
        server.on("PUT", kRead, FakeReply::envelope({{"id", 5}}));
    });
    ASSERT_TRUE(available.shows(AnnouncementDetailPage::Shown::announcement));
    // Being shown normally, the announcement is also marked, unlike the withdrawn case in the
    // loop.
    ASSERT_TRUE(available.waitFor([&] { return available.server.count("PUT", kRead) == 1; }));
}

// The mark's reply arrives after its reason has gone, either because the session was cleared or
// because the page was popped. In both cases it must not touch the counter or reload it.
TEST(AnnouncementDetailPage, AMarkThatEndsUnderAnotherSessionOrAfterThePageLowersNothing)
{
    for (const bool signOut : {true, false}) {
        SCOPED_TRACE(signOut ? "signed out meanwhile" : "page closed meanwhile");
        AnnouncementScreen screen([](FakeRestServer &server) {
            // A standing reply, so a wrong reload would be answered at once and raise the request
            // count.
            server.on("GET", kSummary, FakeReply::envelope(counters(3)));
            server.on("PUT", kRead, FakeReply::held());
            server.on("GET", kDetail, FakeReply::envelope(announcement()));
        });
        EXPECT_EQ(screen.loadedUnread(), 3);
        ASSERT_TRUE(screen.shows(AnnouncementDetailPage::Shown::announcement));
        // The held request is the PUT, so from here the mark is in flight and its reply can be
        // timed.
        ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
        const int summaries = screen.server.count("GET", kSummary);
        if (signOut) {
            screen.container().read(sessionStoreProvider.notifier()).clear();
        } else {
            runTask(screen.router().pop());
            // Waits until the page object is gone, so that the reply really arrives after it.
            ASSERT_TRUE(screen.waitFor([&] { return !screen.detail(); }));
        }
        screen.settle();
        screen.server.release("PUT", kRead, FakeReply::envelope({{"id", 5}, {"is_read", true}}));
        // Two rounds: the reply has to arrive first, and a reload that it set off would need time
        // to reach the server.
        screen.settle();
        screen.settle();
        EXPECT_EQ(screen.server.count("GET", kSummary), summaries) << "no reload either";
        // After a sign-out only the request count is checked. With the session still there, the
        // counter must keep its 3.
        if (!signOut) {
            EXPECT_EQ(screen.shownUnread(), 3);
        }
    }
}

TEST(AnnouncementDetailPage, AFailedLoadOffersAReload)
{
    AnnouncementScreen screen([](FakeRestServer &server) {
        server.enqueue("GET", kDetail,
                       FakeReply::envelope(nullptr, 40001, QStringLiteral("参数错误"), 400));
        nlohmann::json read = announcement();
        read["is_read"] = true;
        // The reply for the retry also carries a cover address, so the page is loaded with an
        // image this time.
        read["cover_url"] = server.origin().toStdString() + "/cover.png";
        server.enqueue("GET", kDetail, FakeReply::envelope(read));
    });
    ASSERT_TRUE(screen.shows(AnnouncementDetailPage::Shown::failure));
    NotificationErrorState *error = screen.detail()->errorState();
    // The message is the page's own text, not the one in the error reply.
    EXPECT_EQ(error->message(), QStringLiteral("公告暂时加载失败"));
    EXPECT_EQ(error->retryButton()->text(), QStringLiteral("重新加载"));
    saveSnapshots(screen.window(), QStringLiteral("announcement_failure"));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.shows(AnnouncementDetailPage::Shown::announcement));
    // Exactly the failed load and the one that the click started.
    EXPECT_EQ(screen.server.count("GET", kDetail), 2);
}

} // namespace
} // namespace orvat::test
