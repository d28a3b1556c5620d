/*
 * Runs the notification repository through a client built by the app's factory against a fake
 * server, checking both directions: the query, body and headers that arrive there, and the values
 * decoded from its envelopes. Each test first queues a reply, then runs the repository's task to
 * its end with runTask or failureOf, then inspects the recorded request. A reply has to be queued
 * before the call that uses it up. The fixture builds clock, server, session and repository anew
 * for each test.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/notification/network_notification_repository.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kList = QStringLiteral("/api/v1/me/notifications");
const QString kReadState = QStringLiteral("/api/v1/me/notifications/read-state");
const QString kAnnouncements = QStringLiteral("/api/v1/announcements");

class NetworkNotificationRepositoryTest : public ::testing::Test
{
protected:
    // Members are constructed in the order of declaration, and this order is needed: the server
    // takes the clock, and build(), called by the initializer of repository, reads clock, server
    // and session. Moving repository up would let build() use members that do not exist yet.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    NetworkNotificationRepository repository{std::make_shared<NetworkClient>(build(), nullptr)};

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

TEST_F(NetworkNotificationRepositoryTest, ListsAlwaysAskForCaseDetailsAndSendOnlyARealCursor)
{
    // A missing cursor and an empty one must give the same query; only the text "41" adds a cursor
    // parameter. The raw query is compared as one string, so the order of the parameters counts
    // too.
    const struct
    {
        const char *what;
        std::optional<QString> cursor;
        QString query;
    } cases[] = {
        {"no cursor", std::nullopt, QStringLiteral("community_case_details=true")},
        {"an empty cursor", QString(), QStringLiteral("community_case_details=true")},
        {"a cursor", QStringLiteral("41"), QStringLiteral("community_case_details=true&cursor=41")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The reply is the same for each case, so the query is the only thing that varies. Both
        // cursors travel as text although the item ids are numbers.
        server.enqueue("GET", kList,
                       FakeReply::envelope({{"items", json::array({{{"id", 5}}})},
                                            {"next_cursor", "5"},
                                            {"has_more", true},
                                            {"unread_count", 3},
                                            {"read_through_cursor", "9"}}));
        const NotificationPage page = runTask(repository.fetchNotifications(c.cursor));
        // Has to be an ASSERT: the next line indexes items[0], which an empty list does not have.
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.items[0].id, 5);
        EXPECT_EQ(page.nextCursor, QStringLiteral("5"));
        EXPECT_TRUE(page.hasMore);
        EXPECT_EQ(page.unreadCount, 3);
        EXPECT_EQ(page.readThroughCursor, QStringLiteral("9"));
        // Requests pile up on the server over the loop, so last() picks the one this case sent.
        EXPECT_EQ(server.requestsTo("GET", kList).last().rawQuery, c.query);
    }

    // A single notification asks for the case details as well, and its data is the item itself,
    // with no items list around it.
    server.enqueue("GET", kList + QStringLiteral("/12"),
                   FakeReply::envelope({{"id", 12}, {"title", "安全提醒"}}));
    const NotificationItem one = runTask(repository.fetchNotification(12));
    EXPECT_EQ(one.id, 12);
    EXPECT_EQ(one.title, QStringLiteral("安全提醒"));
    EXPECT_EQ(server.requestsTo("GET", kList + QStringLiteral("/12")).last().rawQuery,
              QStringLiteral("community_case_details=true"));
}

TEST_F(NetworkNotificationRepositoryTest, ReadStateBodiesCarryOnlyWhatApplies)
{
    // Each change holds ids, the all flag and an optional cursor. An empty id list and a false
    // flag leave their keys out, so the default change sends {}. The cursor follows another rule
    // than in the list query: nullopt drops the key, but an empty string is written as "".
    const struct
    {
        const char *what;
        ReadStateChange change;
        std::string body; // exactly as sent, keys in order
    } cases[] = {
        {"nothing", {}, "{}"},
        {"ids", {{3, 4}, false, std::nullopt}, R"({"notification_ids":[3,4]})"},
        {"all", {{}, true, std::nullopt}, R"({"all":true})"},
        {"all through a cursor",
         {{}, true, QStringLiteral("88")},
         R"({"all":true,"read_through_cursor":"88"})"},
        {"a cursor alone", {{}, false, QStringLiteral("88")}, R"({"read_through_cursor":"88"})"},
        {"an empty cursor is still given", {{}, false, QString()}, R"({"read_through_cursor":""})"},
        {"everything",
         {{7}, true, QStringLiteral("9")},
         R"({"notification_ids":[7],"all":true,"read_through_cursor":"9"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One count comes as text and the other as a number; both must decode, giving {2, 1}.
        server.enqueue("PATCH", kReadState,
                       FakeReply::envelope({{"marked_count", "2"}, {"unread_count", 1}}));
        const ReadStateResult result = runTask(repository.markNotificationsRead(c.change));
        EXPECT_EQ(result, (ReadStateResult{2, 1}));
        const RecordedRequest sent = server.requestsTo("PATCH", kReadState).last();
        EXPECT_EQ(sent.body.toStdString(), c.body);
        // Cut to 16 characters, the length of "application/json", so that a parameter after the
        // media type, such as a charset, does not matter.
        EXPECT_EQ(sent.header("content-type").value_or("").left(16), "application/json");
    }
}

TEST_F(NetworkNotificationRepositoryTest, AStaleCursorArrivesAsTheServicesBusinessFailure)
{
    // The envelope carries a code other than 0 and null data. The code must reach the caller
    // unchanged in the exception, typed as business and not as a transport or decoding failure.
    server.enqueue("PATCH", kReadState,
                   FakeReply::envelope(nullptr, 40001, QStringLiteral("已读位置已过期")));
    const ApiException failure =
        failureOf<ApiException>(repository.markNotificationsRead({{}, true, QStringLiteral("3")}));
    EXPECT_EQ(failure.code(), 40001);
    EXPECT_EQ(failure.type(), ApiExceptionType::business);
}

TEST_F(NetworkNotificationRepositoryTest, AnnouncementsArePagedReadAndMarked)
{
    // The first row has no is_read and must come back unread. The third gives its id as text and
    // is_read as 1, which decode to 1 and true.
    server.enqueue("GET", kAnnouncements,
                   FakeReply::envelope({{"items", json::array({{{"id", 2}, {"title", "群聊升级"}},
                                                               "junk",
                                                               {{"id", "1"}, {"is_read", 1}}})},
                                        {"next_cursor", "1"},
                                        {"has_more", true}}));
    const auto page = runTask(repository.fetchAnnouncements(QString()));
    ASSERT_EQ(page.items.size(), 2) << "a row that is no object is skipped";
    EXPECT_EQ(page.items[0].title, QStringLiteral("群聊升级"));
    EXPECT_FALSE(page.items[0].isRead);
    EXPECT_EQ(page.items[1].id, 1);
    EXPECT_TRUE(page.items[1].isRead);
    EXPECT_EQ(page.nextCursor, QStringLiteral("1"));
    EXPECT_TRUE(page.hasMore);
    // An empty cursor is the only argument here, so the request must carry no query at all.
    EXPECT_EQ(server.requestsTo("GET", kAnnouncements).last().rawQuery, QString());

    // This reply serves only to let the second read finish; what is checked is that the cursor "1"
    // becomes the whole query.
    server.enqueue("GET", kAnnouncements, FakeReply::envelope({{"items", json::array()}}));
    runTask(repository.fetchAnnouncements(QStringLiteral("1")));
    EXPECT_EQ(server.requestsTo("GET", kAnnouncements).last().rawQuery, QStringLiteral("cursor=1"));

    // The answer says nothing about availability, so isAvailable below checks the default: a
    // detail counts as available unless told otherwise.
    server.enqueue("GET", kAnnouncements + QStringLiteral("/7"),
                   FakeReply::envelope({{"title", "桌面版上线"}, {"content", "正文"}}));
    const AnnouncementDetail detail = runTask(repository.fetchAnnouncement(7));
    EXPECT_EQ(detail.content, QStringLiteral("正文"));
    EXPECT_TRUE(detail.isAvailable);

    // Marking as read has no result to decode, so null data under a success code must not fail the
    // call.
    server.enqueue("PUT", kAnnouncements + QStringLiteral("/7/read"), FakeReply::envelope(nullptr));
    runTask(repository.markAnnouncementRead(7));
    const RecordedRequest put =
        server.requestsTo("PUT", kAnnouncements + QStringLiteral("/7/read")).last();
    EXPECT_TRUE(put.body.isEmpty());

    server.enqueue("GET", kAnnouncements + QStringLiteral("/8"),
                   FakeReply::envelope(nullptr, 40401, QStringLiteral("公告不存在")));
    EXPECT_EQ(failureOf<ApiException>(repository.fetchAnnouncement(8)).code(), 40401);
}

} // namespace
