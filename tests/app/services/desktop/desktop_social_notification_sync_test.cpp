/*
 * These tests cover the decoding of social events, their routes, the comparison of long decimal
 * numbers and the polling sync built on them. For the sync, scripted answers wait in a feed,
 * fetchFrom() hands them out in order, and a shared journal records fetches, refreshes and
 * notifications so that their order can be compared exactly. startAt() uses up the first poll to
 * set the cursor; after that a test polls by hand with pollOnce() or trigger(), or lets the
 * virtual clock reach the next interval. The cursor is checked next to the journal, because a
 * failed poll must leave it where it was.
 */
#include "app/core/errors/format_exception.h"
#include "app/services/desktop/desktop_social_event.h"
#include "app/services/desktop/desktop_social_notification_sync.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"

#include <deque>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Rethrowing is how the stored exception gets its type back. A FormatException answers with its
// own message and other standard exceptions with what(), so a test can tell "Invalid desktop
// cursor" from "network down".
QString formatFailureOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FormatException &format) {
        return format.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    }
}

nlohmann::json parse(const char *text)
{
    return nlohmann::json::parse(text);
}

TEST(DesktopSocialEventTest, DecodesOnlyKnownEventsWithPositiveSequencesOfAnyLength)
{
    struct Case
    {
        const char *item;
        bool valid;
        const char *sequence;
        const char *category;
        bool notify;
    };
    // Sequences stay text, so thirty digits survive unchanged and "0012" becomes "12". Number
    // forms are accepted when they are positive integers; 4.0 is refused although its value is
    // whole. Just a JSON true sets notify: the text "true" and the number 1 both read as false.
    // Event types are matched by exact case.
    const Case cases[] = {
        {R"({"sequence":7,"event_type":"friend.request","destination":"friend_requests","notify":true})",
         true, "7", "friend", true},
        {R"({"sequence":"0012","event_type":"friend.accepted","notify":"true"})", true, "12",
         "friend", false},
        {R"({"sequence":"123456789012345678901234567890","event_type":"group.admin","notify":1})",
         true, "123456789012345678901234567890", "group", false},
        {R"({"sequence":"3","event_type":"group.invitation"})", true, "3", "group", false},
        {R"({"sequence":"3","event_type":"group.application"})", true, "3", "group", false},
        {R"({"sequence":"3","event_type":"group.approved"})", true, "3", "group", false},
        {R"({"sequence":"3","event_type":"group.transfer"})", true, "3", "group", false},
        {R"({"sequence":"3","event_type":"group.member_joined"})", false, "", "", false},
        {R"({"sequence":"3","event_type":"FRIEND.REQUEST"})", false, "", "", false},
        {R"({"sequence":"3"})", false, "", "", false},
        {R"({"sequence":0,"event_type":"friend.request"})", false, "", "", false},
        {R"({"sequence":-4,"event_type":"friend.request"})", false, "", "", false},
        {R"({"sequence":4.0,"event_type":"friend.request"})", false, "", "", false},
        // Too long for an exact JSON number reading: only the text form is trusted.
        {R"({"sequence":123456789012345678901234,"event_type":"group.admin"})", false, "", "",
         false},
        {R"({"sequence":" 4","event_type":"friend.request"})", false, "", "", false},
        {R"({"sequence":"4a","event_type":"friend.request"})", false, "", "", false},
        {R"({"event_type":"friend.request"})", false, "", "", false},
        {R"("friend.request")", false, "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const nlohmann::json item = parse(c.item);
        // A refused row must throw a FormatException with this exact message. Another exception
        // type would escape the handler and fail the test. The remaining columns mean nothing for
        // such a row, so the loop moves on.
        if (!c.valid) {
            try {
                DesktopSocialEvent::fromJson(item);
                ADD_FAILURE() << "decoded";
            } catch (const FormatException &error) {
                EXPECT_EQ(error.message(), QStringLiteral("Invalid desktop event"));
            }
            continue;
        }
        const DesktopSocialEvent event = DesktopSocialEvent::fromJson(item);
        EXPECT_EQ(event.sequence, QString::fromLatin1(c.sequence));
        EXPECT_EQ(event.category(), QString::fromLatin1(c.category));
        EXPECT_EQ(event.notify, c.notify);
    }

    // The destination map holds exactly the two raw values, absent ones as null.
    const DesktopSocialEvent event = DesktopSocialEvent::fromJson(parse(
        R"({"sequence":"9","event_type":"group.approved","destination":"group_detail","group_id":"12","extra":1})"));
    // The unknown key "extra" is dropped, and the group id stays the text "12" rather than turning
    // into a number, since JSON equality tells the two apart.
    EXPECT_EQ(event.destination, parse(R"({"destination":"group_detail","group_id":"12"})"));
    // Missing keys must be present as null. An empty object would not compare equal.
    EXPECT_EQ(DesktopSocialEvent::fromJson(parse(R"({"sequence":"9","event_type":"group.admin"})"))
                  .destination,
              parse(R"({"destination":null,"group_id":null})"));
}

TEST(DesktopSocialEventTest, OneBadEventFailsTheWholePage)
{
    // A page without items is valid and empty, and a numeric cursor is turned into text.
    const DesktopSocialPage empty = DesktopSocialPage::fromJson(parse(R"({"next_cursor":5})"));
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_EQ(empty.nextCursor, QStringLiteral("5"));
    EXPECT_FALSE(empty.hasMore);
    // As with notify, the text "true" does not count as true, so such a page ends the paging.
    EXPECT_FALSE(DesktopSocialPage::fromJson(parse(R"({"has_more":"true"})")).hasMore);
    EXPECT_FALSE(DesktopSocialPage::fromJson(parse(R"({"next_cursor":null})")).nextCursor);

    // The first page has a good event followed by an unknown one, the second has an object where
    // the list belongs, and the third holds a null item. None may be read in part: the decoder
    // throws instead of returning the good event.
    for (
        const char *page : {
            R"({"items":[{"sequence":"1","event_type":"friend.request"},{"sequence":"2","event_type":"group.dissolved"}],"next_cursor":"2"})",
            R"({"items":{"sequence":"1","event_type":"friend.request"},"next_cursor":"1"})",
            R"({"items":[null],"next_cursor":"1"})",
        }) {
        SCOPED_TRACE(page);
        try {
            DesktopSocialPage::fromJson(parse(page));
            ADD_FAILURE() << "decoded";
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid desktop event"));
        }
    }
}

TEST(DesktopSocialEventTest, RoutesEachDestinationAndEverythingElseToMessages)
{
    struct Case
    {
        const char *destination;
        const char *location;
    };
    // A group id may be a number or text, and 12 gives the same route either way. Zero, negative,
    // fractional, non-numeric, missing and oversized ids fall back to the messages page, as do
    // unknown destinations and input that is not an object. The notices route ignores the group id
    // it is given.
    const Case cases[] = {
        {R"({"destination":"friend_requests"})", "/friends/requests"},
        {R"({"destination":"friend_requests_outgoing"})", "/friends/requests?tab=outgoing"},
        {R"({"destination":"group_invitations"})", "/chat-group-invitations?tab=incoming"},
        {R"({"destination":"group_notices","group_id":12})", "/chat-group-invitations"},
        {R"({"destination":"group_detail","group_id":12})", "/chat-groups/12"},
        {R"({"destination":"group_detail","group_id":"12"})", "/chat-groups/12"},
        {R"({"destination":"group_detail","group_id":"0"})", "/messages"},
        {R"({"destination":"group_detail","group_id":"-3"})", "/messages"},
        {R"({"destination":"group_detail","group_id":"abc"})", "/messages"},
        {R"({"destination":"group_detail","group_id":12.5})", "/messages"},
        {R"({"destination":"group_detail","group_id":"99999999999999999999999"})", "/messages"},
        {R"({"destination":"group_detail"})", "/messages"},
        {R"({"destination":"wallet"})", "/messages"},
        {R"({"destination":null})", "/messages"},
        {R"([])", "/messages"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(desktopSocialRoute(parse(c.destination)), QString::fromLatin1(c.location));
    }
}

TEST(DecimalTextTest, ComparesIntegersLongerThanAnyFixedWidthType)
{
    struct Case
    {
        const char *a;
        const char *b;
        int order;
    };
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer can hold, so the
    // second row fails for code that converts to a number first. Leading zeros and a plus sign do
    // not count, and -0 equals 0. Among negatives more digits mean a smaller value: -10 is below
    // -9.
    const Case cases[] = {
        {"9", "10", -1},
        {"18446744073709551616", "18446744073709551615", 1},
        {"00012345678901234567890", "12345678901234567890", 0},
        {"123456789012345678901", "123456789012345678902", -1},
        {"-5", "3", -1},
        {"-10", "-9", -1},
        {"+7", "7", 0},
        {"-0", "0", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 vs %2").arg(QLatin1String(c.a), QLatin1String(c.b)).toStdString());
        const auto a = decimal_text::canonical(QString::fromLatin1(c.a));
        const auto b = decimal_text::canonical(QString::fromLatin1(c.b));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(decimal_text::compare(*a, *b), c.order);
        // Swapping the sides must flip the sign, which catches a comparison that is right in one
        // direction only.
        EXPECT_EQ(decimal_text::compare(*b, *a), -c.order);
    }
    // The text "٣" is an Arabic-Indic digit. Unicode calls it a digit, but just ASCII digits may
    // pass. It is also why this loop reads UTF-8 where the table above could use Latin-1.
    for (const char *text : {"", "+", "-", "1 ", "1e3", "٣", "0x10"}) {
        EXPECT_FALSE(decimal_text::canonical(QString::fromUtf8(text))) << text;
    }
}

// What the poll did, in order: "fetch:<cursor or ->",
// "refresh:<destination>:<sequence>", "notify:<category>:<sequence>".
struct Journal
{
    QStringList events;
};

// One scripted answer of the feed.
struct Answer
{
    std::string page; // the envelope's data
    bool fail = false;
    std::chrono::milliseconds delay{0};
};

// The fixture fills this struct by position, so a change in the order of the fields has to be made
// there too.
struct Feed
{
    Journal *journal = nullptr;
    std::shared_ptr<VirtualClock> clock;
    // Taken from the front, one for each fetch. A fetch with nothing left throws, so an unplanned
    // extra request shows up as a failed poll.
    std::deque<Answer> answers;
    QStringList failingRefreshes; // destinations whose refresh fails
    bool failNotify = false;
    int summaries = 0; // refreshes of the message centre's counters
};

// The cursor and the token are taken by value because the coroutine may be suspended in the delay
// after its caller has moved on. The fetch is recorded before anything can fail, so failed
// requests appear in the journal as well.
QCoro::Task<DesktopSocialPage> fetchFrom(Feed *feed, std::optional<QString> cursor,
                                         CancellationToken cancel)
{
    feed->journal->events.append(QStringLiteral("fetch:") + cursor.value_or(QStringLiteral("-")));
    if (feed->answers.empty())
        throw std::runtime_error("no scripted page");
    // Copied, not referenced, since the next line removes the element and the answer is still
    // needed after the wait.
    const Answer answer = feed->answers.front();
    feed->answers.pop_front();
    // The wait takes the poll's token, so a cancelled poll ends here instead of sitting out the
    // delay.
    if (answer.delay > 0ms)
        co_await feed->clock->sleep(answer.delay, cancel);
    if (answer.fail)
        throw std::runtime_error("network down");
    // The page is decoded inside the fetch, so a bad event surfaces as a failed fetch and the sync
    // gets no part of the page.
    co_return DesktopSocialPage::fromJson(nlohmann::json::parse(answer.page));
}

QCoro::Task<> refreshFor(Feed *feed, DesktopSocialEvent event)
{
    // A destination that is null or not text is written as "?", so the journal entry keeps its
    // three parts.
    const QString destination =
        QString::fromStdString(event.destination.value("destination", nlohmann::json()).is_string()
                                   ? event.destination["destination"].get<std::string>()
                                   : std::string("?"));
    // Recorded before the scripted failure, so the journal shows the attempt and not its success.
    // notifyOf() does the same.
    feed->journal->events.append(QStringLiteral("refresh:%1:%2").arg(destination, event.sequence));
    if (feed->failingRefreshes.contains(destination))
        throw std::runtime_error("refresh failed");
    co_return;
}

// Summaries are counted apart from the journal, so the tests that compare the journal need not
// list one for every poll.
QCoro::Task<> summaryOf(Feed *feed)
{
    ++feed->summaries;
    co_return;
}

QCoro::Task<> notifyOf(Feed *feed, DesktopSocialEvent event)
{
    feed->journal->events.append(
        QStringLiteral("notify:%1:%2").arg(event.category(), event.sequence));
    if (feed->failNotify)
        throw std::runtime_error("notification failed");
    co_return;
}

// The sequence is written as text, the form the decoder accepts at any length. The group id is
// left out altogether unless one is given.
std::string event(int sequence, const char *type, const char *destination, bool notify,
                  const char *groupId = nullptr)
{
    nlohmann::json item = {{"sequence", std::to_string(sequence)},
                           {"event_type", type},
                           {"destination", destination},
                           {"notify", notify}};
    if (groupId)
        item["group_id"] = groupId;
    return item.dump();
}

// The items are already JSON text and are joined as they are. The cursor is put in quotes without
// escaping, so a test can pass "twenty" to get a malformed one. page({}, "20", true) gives
// {"items":[],"next_cursor":"20","has_more":true}.
std::string page(std::initializer_list<std::string> items, const std::string &next,
                 bool hasMore = false)
{
    std::string text = R"({"items":[)";
    bool first = true;
    for (const std::string &item : items) {
        if (!first)
            text += ",";
        text += item;
        first = false;
    }
    return text + R"(],"next_cursor":")" + next + R"(","has_more":)" +
           (hasMore ? "true" : "false") + "}";
}

class DesktopSocialNotificationSyncTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    Journal journal;
    Feed feed{&journal, clock, {}, {}, false, 0};
    // Read through isCurrent at the moment the sync asks, so a test can flip it in the middle of a
    // poll.
    bool current = true;
    // The actions hold plain pointers to the feed and to this fixture. Declared last, this
    // reference is released before the members they point to.
    std::shared_ptr<DesktopSocialNotificationSync> sync;

    void SetUp() override
    {
        DesktopSocialSyncActions actions;
        Feed *f = &feed;
        // The lambdas are not coroutines themselves. They pass the pointer on as an argument, so a
        // suspended fetch does not rely on a lambda's captures.
        actions.fetch = [f](std::optional<QString> cursor, CancellationToken cancel) {
            return fetchFrom(f, std::move(cursor), std::move(cancel));
        };
        actions.refreshForEvent = [f](DesktopSocialEvent e) { return refreshFor(f, std::move(e)); };
        actions.refreshSummary = [f] { return summaryOf(f); };
        actions.notify = [f](DesktopSocialEvent e) { return notifyOf(f, std::move(e)); };
        actions.isCurrent = [this] { return current; };
        sync = std::make_shared<DesktopSocialNotificationSync>(clock, std::move(actions));
    }

    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }

    // Starts the sync at the feed's position `start` (its first poll).
    void startAt(const std::string &start)
    {
        // The empty page makes its next_cursor the sync's cursor. The journal is then cleared, so
        // a test sees just its own polls, but the summary count keeps the one from this poll.
        feed.answers.push_back({page({}, start)});
        sync->start();
        advance(0ms);
        journal.events.clear();
    }

    // Runs one poll by hand and answers its failure text, empty on success.
    QString pollOnce()
    {
        // The probe watches the task while the clock runs the work that is due now. This suits
        // answers without a delay; with one, the poll would not be done and the check below would
        // fail.
        TaskProbe<void> probe(sync->trigger());
        advance(0ms);
        EXPECT_TRUE(probe.done());
        return probe.failed() ? formatFailureOf(probe.error()) : QString();
    }
};

TEST_F(DesktopSocialNotificationSyncTest, TheFirstPollOnlySetsTheStartingPointAndTheNextOneNotifies)
{
    // Event 4 asks to be notified, yet it was there before the first poll. Neither a refresh nor a
    // notification may follow, while the summary is still refreshed once.
    feed.answers.push_back({page({event(4, "friend.request", "friend_requests", true)}, "4")});
    sync->start();
    advance(0ms);
    EXPECT_EQ(journal.events, QStringList({"fetch:-"}));
    EXPECT_EQ(feed.summaries, 1);
    EXPECT_EQ(sync->cursor(), QStringLiteral("4"));

    feed.answers.push_back({page({event(5, "friend.request", "friend_requests", true)}, "5")});
    journal.events.clear();
    // The timer starts this poll, not a trigger. It fetches from 4, and the refresh comes before
    // the notification, so the data is asked for before the user is told.
    advance(DesktopSocialNotificationSync::kInterval);
    EXPECT_EQ(journal.events,
              QStringList({"fetch:4", "refresh:friend_requests:5", "notify:friend:5"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("5"));
}

TEST_F(DesktopSocialNotificationSyncTest,
       ThreeFriendAndTwoGroupEventsGiveOneNotificationPerCategory)
{
    startAt("10");
    feed.answers.push_back({page(
        {
            event(11, "friend.request", "friend_requests", true),
            event(12, "friend.accepted", "friend_requests_outgoing", true),
            event(13, "friend.request", "friend_requests", false),
            event(14, "group.invitation", "group_invitations", true),
            event(15, "group.approved", "group_detail", true, "12"),
        },
        "15")});
    EXPECT_EQ(pollOnce(), QString());
    // One refresh per destination with its latest event; the latest
    // notifying event per category, never the silent friend request 13.
    EXPECT_EQ(journal.events,
              QStringList({"fetch:10", "refresh:friend_requests:13",
                           "refresh:friend_requests_outgoing:12", "refresh:group_invitations:14",
                           "refresh:group_detail:15", "notify:friend:12", "notify:group:15"}));
}

TEST_F(DesktopSocialNotificationSyncTest,
       AMalformedCursorFailsThePollWithoutLoopingOrMovingTheCursor)
{
    struct Case
    {
        const char *why;
        std::string answer;
    };
    // The cursor stands at 20. More pages with a cursor that has not moved would repeat the same
    // request for ever, so that is refused. The last two rows mark the range an event may lie in:
    // above the old cursor and no higher than next_cursor, so with 21 as the next cursor both 20
    // and 22 are refused.
    const Case cases[] = {
        {"has_more with next_cursor equal to the cursor", page({}, "20", true)},
        {"next_cursor behind the cursor", page({}, "19")},
        {"next_cursor missing", R"({"items":[],"has_more":false})"},
        {"next_cursor not an integer", page({}, "twenty")},
        {"an event at the cursor",
         page({event(20, "friend.request", "friend_requests", true)}, "21")},
        {"an event beyond next_cursor",
         page({event(22, "friend.request", "friend_requests", true)}, "21")},
    };
    startAt("20");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        journal.events.clear();
        feed.answers.push_back({c.answer});
        EXPECT_EQ(pollOnce(), QStringLiteral("Invalid desktop cursor"));
        // A single fetch shows that the poll stopped at the bad page. The cursor is still 20
        // afterwards, so the next row can start from the same place without a new setup.
        EXPECT_EQ(journal.events, QStringList({"fetch:20"}));
        EXPECT_EQ(sync->cursor(), QStringLiteral("20"));
        EXPECT_TRUE(feed.answers.empty());
    }
}

TEST_F(DesktopSocialNotificationSyncTest, AnUnknownEventTypeFailsThePageAndTheNextTickRetriesIt)
{
    startAt("3");
    feed.answers.push_back(
        {page({event(4, "friend.request", "friend_requests", true),
               R"({"sequence":"5","event_type":"group.member_joined","notify":true})"},
              "5")});
    // Event 4 is valid, but the page is decoded as a whole, so it is neither refreshed nor
    // notified. With the cursor left at 3, a later poll asks for the same page again.
    EXPECT_EQ(pollOnce(), QStringLiteral("Invalid desktop event"));
    EXPECT_EQ(journal.events, QStringList({"fetch:3"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("3"));
}

TEST_F(DesktopSocialNotificationSyncTest,
       AFailedSecondPageNotifiesTheFirstPageOnceWhenTheRetrySucceeds)
{
    startAt("10");
    feed.answers.push_back(
        {page({event(11, "friend.request", "friend_requests", true)}, "11", true)});
    feed.answers.push_back({"", true});
    // The second request goes on from 11, so the position moves inside the poll, but it is kept
    // only if the poll succeeds. After the failure the cursor is still 10 and event 11 has caused
    // nothing.
    EXPECT_EQ(pollOnce(), QStringLiteral("network down"));
    EXPECT_EQ(journal.events, QStringList({"fetch:10", "fetch:11"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("10"));

    journal.events.clear();
    feed.answers.push_back(
        {page({event(11, "friend.request", "friend_requests", true)}, "11", true)});
    feed.answers.push_back(
        {page({event(12, "group.invitation", "group_invitations", true)}, "12")});
    // The retry starts from 10 again and reads both pages before acting, so event 11 is notified
    // here for the first time.
    advance(DesktopSocialNotificationSync::kInterval);
    EXPECT_EQ(journal.events,
              QStringList({"fetch:10", "fetch:11", "refresh:friend_requests:11",
                           "refresh:group_invitations:12", "notify:friend:11", "notify:group:12"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("12"));

    journal.events.clear();
    // An empty page that repeats the cursor is fine when no more pages are announced. The lone
    // fetch shows that event 11 does not come back.
    feed.answers.push_back({page({}, "12")});
    advance(DesktopSocialNotificationSync::kInterval);
    EXPECT_EQ(journal.events, QStringList({"fetch:12"}));
}

TEST_F(DesktopSocialNotificationSyncTest, ABacklogAtTheStartIsNeverNotifiedEvenAcrossTicks)
{
    // The feed answers a backlog of five pages: four this tick, one the next.
    for (int i = 1; i <= 5; ++i) {
        feed.answers.push_back({page({event(i, "friend.request", "friend_requests", true)},
                                     std::to_string(i), i < 5)});
    }
    // The first poll stops after four pages although the fourth announces another. It keeps the
    // cursor 4 and still treats what is left as backlog.
    sync->start();
    advance(0ms);
    EXPECT_EQ(journal.events, QStringList({"fetch:-", "fetch:1", "fetch:2", "fetch:3"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("4"));

    journal.events.clear();
    advance(DesktopSocialNotificationSync::kInterval);
    // Event 5 arrives on an ordinary tick but belongs to the same backlog, so there is a fetch and
    // nothing more.
    EXPECT_EQ(journal.events, QStringList({"fetch:4"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("5"));

    journal.events.clear();
    // The fifth page announced no further ones, which ended the backlog. Event 6 is therefore the
    // first to be refreshed and notified.
    feed.answers.push_back({page({event(6, "group.transfer", "group_detail", true, "8")}, "6")});
    advance(DesktopSocialNotificationSync::kInterval);
    EXPECT_EQ(journal.events, QStringList({"fetch:5", "refresh:group_detail:6", "notify:group:6"}));
}

TEST_F(DesktopSocialNotificationSyncTest, AtMostFourPagesATickThenTheNextTickGoesOn)
{
    startAt("0");
    for (int i = 1; i <= 5; ++i) {
        // Just event 2 asks for a notification, so the refresh and the notification must pick
        // different events.
        feed.answers.push_back({page({event(i, "friend.request", "friend_requests", i == 2)},
                                     std::to_string(i), i < 5)});
    }
    EXPECT_EQ(pollOnce(), QString());
    // Stopping at the page limit counts as success: the four pages read are acted on and the
    // cursor moves to 4. The refresh carries the latest event, 4, and the notification the latest
    // one that asked for it, 2.
    EXPECT_EQ(journal.events, QStringList({"fetch:0", "fetch:1", "fetch:2", "fetch:3",
                                           "refresh:friend_requests:4", "notify:friend:2"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("4"));
    journal.events.clear();
    EXPECT_EQ(pollOnce(), QString());
    EXPECT_EQ(journal.events, QStringList({"fetch:4", "refresh:friend_requests:5"}));
}

TEST_F(DesktopSocialNotificationSyncTest, CursorsLongerThanNineteenDigitsMoveOnAsDecimals)
{
    startAt("99999999999999999999");
    const std::string next = "100000000000000000001";
    // The page is written by hand because the event() helper takes an int, which cannot hold these
    // sequences.
    feed.answers.push_back(
        {R"({"items":[{"sequence":"100000000000000000000","event_type":"group.admin","destination":"group_detail","group_id":"3","notify":true},)"
         R"({"sequence":"100000000000000000001","event_type":"group.admin","destination":"group_notices","notify":false}],)"
         R"("next_cursor":")" +
         next + R"(","has_more":false})"});
    EXPECT_EQ(pollOnce(), QString());
    EXPECT_EQ(sync->cursor(), QString::fromStdString(next));
    // The later event, ending in 1, is silent, so the notification must carry the one before it.
    EXPECT_TRUE(journal.events.contains("notify:group:100000000000000000000"));

    // Shorter is smaller, whatever its leading digits.
    journal.events.clear();
    // The first page moves forward within the poll and the second falls back behind it, to the
    // position this test started from. The poll fails, so the progress of its first page is
    // dropped as well.
    feed.answers.push_back({page({}, "999999999999999999999", true)});
    feed.answers.push_back({page({}, "99999999999999999999")});
    EXPECT_EQ(pollOnce(), QStringLiteral("Invalid desktop cursor"));
    EXPECT_EQ(sync->cursor(), QString::fromStdString(next));
}

TEST_F(DesktopSocialNotificationSyncTest, OneFailingRefreshOrNotificationDoesNotStopTheOthers)
{
    startAt("0");
    feed.failingRefreshes = {QStringLiteral("friend_requests")};
    feed.failNotify = true;
    feed.answers.push_back({page({event(1, "friend.request", "friend_requests", true),
                                  event(2, "group.application", "group_notices", true)},
                                 "2")});
    // The poll reports success although a refresh and both notifications threw. The journal shows
    // that each was still tried, and the cursor moves past both events.
    EXPECT_EQ(pollOnce(), QString());
    EXPECT_EQ(journal.events,
              QStringList({"fetch:0", "refresh:friend_requests:1", "refresh:group_notices:2",
                           "notify:friend:1", "notify:group:2"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("2"));
}

TEST_F(DesktopSocialNotificationSyncTest, TicksDuringAPollJoinIt)
{
    startAt("0");
    // The answer takes longer than one interval, so the timer fires while the poll is running, and
    // it arrives within the five seconds that follow. A change to kInterval has to keep both true.
    feed.answers.push_back(
        {page({event(1, "friend.request", "friend_requests", true)}, "1"), false, 20s});
    TaskProbe<void> first(sync->trigger());
    TaskProbe<void> second(sync->trigger());
    advance(DesktopSocialNotificationSync::kInterval); // the timer's tick joins too
    EXPECT_FALSE(first.done());
    advance(5s);
    EXPECT_TRUE(first.done() && second.done());
    EXPECT_EQ(feed.summaries, 2); // the start's poll and the one all three joined
    // One fetch for three requests: a second would have found no answer left and would show up
    // here.
    EXPECT_EQ(journal.events,
              QStringList({"fetch:0", "refresh:friend_requests:1", "notify:friend:1"}));
}

TEST_F(DesktopSocialNotificationSyncTest, NothingHappensOnceDisposedOrNoLongerCurrent)
{
    startAt("0");
    feed.answers.push_back(
        {page({event(1, "friend.request", "friend_requests", true)}, "1"), false, 5s});
    TaskProbe<void> running(sync->trigger());
    advance(1s);
    current = false; // the session changed while the page was on its way
    // The page does arrive, but the sync asks isCurrent again before using it. The event is
    // dropped and the cursor stays at 0, so nothing from the old session is acted on.
    advance(5s);
    EXPECT_TRUE(running.done());
    EXPECT_EQ(journal.events, QStringList({"fetch:0"}));
    EXPECT_EQ(sync->cursor(), QStringLiteral("0"));
    journal.events.clear();
    const int summaries = feed.summaries;
    // While the session is not current the timer's tick does nothing at all, neither a fetch nor a
    // summary refresh.
    advance(DesktopSocialNotificationSync::kInterval);
    EXPECT_TRUE(journal.events.isEmpty());
    EXPECT_EQ(feed.summaries, summaries);

    // Set back to true so that what follows can be put down to dispose() alone.
    current = true;
    feed.answers.push_back({page({}, "1"), false, 5s});
    TaskProbe<void> cancelled(sync->trigger());
    advance(1s);
    sync->dispose();
    // No time passes here, though the answer is still four seconds away. The task can have ended
    // just because dispose() cancelled the wait, and it ends as a failure, not as a normal finish.
    advance(0ms);
    EXPECT_TRUE(cancelled.failed());
    journal.events.clear();
    // Two intervals leave room for a timer that was still running to tick. The journal staying
    // empty shows that dispose() stopped it.
    advance(DesktopSocialNotificationSync::kInterval * 2);
    EXPECT_TRUE(journal.events.isEmpty());
    EXPECT_EQ(sync->cursor(), QStringLiteral("0"));
}

} // namespace
