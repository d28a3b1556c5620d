// A group chat's pinned messages over the service: loading them (an older
// answer never wins), pinning and unpinning from the menu and the list with
// the pin version and a fresh key, the limit of 10, recalled pins vanishing,
// version conflicts, stepping through the banner and jumping to a pinned
// message, also one the page has not loaded yet.

#include "app/viewmodels/conversation/conversation_menu_entries.h"
#include "conversation_page_world.h"

#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Chat group 7 matches the detail openGroup serves. The bare path takes GET, POST and the DELETE
// that unpins everything; a single unpin appends the pin id, as in /p1.
const QString kPins = QStringLiteral("/api/v1/chat-groups/7/message-pins");

// An empty preview_text, the default, stands for a service answer without a preview. The pinning
// test relies on it to check that previews already held are kept.
nlohmann::json pinJson(const std::string &id, const std::string &messageId, qint64 sequence,
                       const std::string &preview = "")
{
    return {{"id", id},
            {"provider_message_id", messageId},
            {"provider_message_sequence", sequence},
            {"sender_im_user_id", "u7"},
            {"sender_display_name", "小林"},
            {"message_kind", "text"},
            {"preview_text", preview}};
}

// pin_version is what a later change must send back in If-Match: pins loaded at version 8 lead to
// the header "8" in quotes.
nlohmann::json pinsJson(const nlohmann::json &items, qint64 version)
{
    return {{"items", items}, {"pin_version", version}};
}

// `count` pins p1.. on messages m1.. with sequences 1..
nlohmann::json manyPins(int count, qint64 version)
{
    // Starts as an explicit array so that a count of 0 would still serialize as [] and not as
    // null.
    nlohmann::json items = nlohmann::json::array();
    for (int i = 1; i <= count; ++i) {
        items.push_back(pinJson("p" + std::to_string(i), "m" + std::to_string(i), i,
                                "第" + std::to_string(i) + "条"));
    }
    return pinsJson(items, version);
}

// Gives ids in the order the page holds them. Pins that were never loaded and a loaded empty list
// both give an empty result, so a test that must tell them apart has to look at state itself.
QStringList pinIds(const ConversationPageState &page)
{
    QStringList ids;
    if (page.pins().state) {
        for (const GroupPinnedMessage &pin : page.pins().state->items)
            ids << pin.id;
    }
    return ids;
}

class ConversationPagePinsTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture for each test, but the loops below reopen the group in one
    // world. Its request log keeps growing there, so such tests compare counts with a baseline.
    ConversationPageWorld world;

    // Copies the helper's message, sets the sender and sequence on the copy and wraps it again.
    // The sender u7 is the one pinJson names.
    ImMessagePtr groupMessage(const QString &id, int minute, qint64 sequence,
                              const QString &text = QStringLiteral("hi"))
    {
        ImMessage m = *chatMessage(world.group, id, minute, false, text);
        m.senderImUserId = QStringLiteral("u7");
        m.sequence = sequence;
        return makeImMessage(std::move(m));
    }

    // A group the viewer holds in `role`, with these pins and messages m1 to m3 listed.
    ConversationPageState &openGroup(const std::string &role, const nlohmann::json &pins)
    {
        // The detail and the pins have to be registered before world.openGroup(), since opening
        // the group already starts loads that use them. The role goes into the membership part,
        // which decides whether pin entries are offered.
        nlohmann::json detail = groupDetailJson(7, world.group.targetId);
        detail["membership"]["role"] = role;
        world.server.on("GET", QStringLiteral("/api/v1/chat-groups/7"),
                        FakeReply::envelope(detail));
        world.server.on("GET", kPins, FakeReply::envelope(pins));
        world.fake->messages = {groupMessage(QStringLiteral("m1"), 1, 1),
                                groupMessage(QStringLiteral("m2"), 2, 2),
                                groupMessage(QStringLiteral("m3"), 3, 3)};
        ConversationPageState &page = world.openGroup();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and would not
        // compile in a function that returns a reference. A failed setup is reported, yet the test
        // runs on.
        EXPECT_TRUE(world.settle(page));
        // Loads the pins explicitly and waits, so callers can use page.pins().state right away.
        EXPECT_TRUE(runTask(page.refreshGroupMessagePin()).has_value());
        // The group context's own pin load may still be answering.
        EXPECT_TRUE(until([&] { return world.networkQuiet(); }));
        return page;
    }
    // Runs pending events before each look at the condition; without that, queued answers would
    // not reach the page while the test waits.
    bool until(const std::function<bool()> &done)
    {
        return waitUntil([&] {
            drainEvents();
            return done();
        });
    }
    // Matches by prefix, so a POST, a DELETE of one pin and a DELETE of the whole list count
    // alike, while loads are left out.
    int writes() const
    {
        int n = 0;
        for (const RecordedRequest &r : world.server.requests()) {
            if (r.path.startsWith(kPins) && r.method != "GET")
                ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(ConversationPagePinsTest, ARefreshKeepsTheShownPinAndAnOlderAnswerNeverWins)
{
    ConversationPageState &page = openGroup(
        "member",
        pinsJson({pinJson("p1", "m1", 1), pinJson("p2", "m2", 2), pinJson("p3", "m3", 3)}, 5));
    // Moves the banner off the first pin, p1, so a refresh that fell back to the start would be
    // noticed.
    page.cyclePinnedMessage();
    ASSERT_EQ(page.pins().displayed()->id, QStringLiteral("p2"));

    // The same pins in another order: still p2.
    world.server.on(
        "GET", kPins,
        FakeReply::envelope(
            pinsJson({pinJson("p3", "m3", 3), pinJson("p2", "m2", 2), pinJson("p1", "m1", 1)}, 5)));
    ASSERT_TRUE(runTask(page.refreshGroupMessagePin()).has_value());
    // The version is still 5 here, so an answer of equal version is taken over, order included.
    // Only a lower one is dropped, as the next step shows.
    EXPECT_EQ(pinIds(page), (QStringList{"p3", "p2", "p1"}));
    EXPECT_EQ(page.pins().displayed()->id, QStringLiteral("p2"));
    EXPECT_EQ(page.pins().displayedIndex(), 1);

    // An answer with a lower version is dropped; the held pins are the result.
    world.server.on("GET", kPins, FakeReply::envelope(pinsJson({pinJson("p9", "m9", 9)}, 4)));
    // A dropped answer still counts as a successful refresh: the result has a value, the held
    // version 5, and p9 never shows up. A failed load, further down, gives no value.
    const std::optional<GroupMessagePinState> kept = runTask(page.refreshGroupMessagePin());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->pinVersion, 5);
    EXPECT_EQ(pinIds(page), (QStringList{"p3", "p2", "p1"}));

    // A failed load changes nothing.
    world.server.on("GET", kPins, FakeReply::envelope(nullptr, 50000, QStringLiteral("坏了"), 500));
    EXPECT_FALSE(runTask(page.refreshGroupMessagePin()).has_value());
    EXPECT_EQ(pinIds(page), (QStringList{"p3", "p2", "p1"}));
}

TEST_F(ConversationPagePinsTest, OnlyOwnersAndAdministratorsAreOfferedThePinEntry)
{
    const auto labelsFor = [](const ConversationPageState &page, const ImMessagePtr &message) {
        QStringList labels;
        for (const ConversationMenuEntry &entry : page.messageActions(message))
            labels << entry.label;
        return labels;
    };
    // With manyPins(1, 1) only m1 is pinned, so m1 asks for the unpin entry and m2 for the pin
    // entry. The role is compared after trimming but with case: " owner" still manages pins,
    // "Owner" does not.
    struct Case
    {
        std::string role;
        const char *message;
        const char *entry; // nullptr: neither pin entry
    } cases[] = {
        {"owner", "m1", "取消置顶"}, {"owner", "m2", "置顶"},  {"admin", "m2", "置顶"},
        {"member", "m1", nullptr},   {" owner", "m2", "置顶"}, {"Owner", "m2", nullptr},
    };
    for (const Case &c : cases) {
        ConversationPageState &page = openGroup(c.role, manyPins(1, 1));
        const QString id = QString::fromLatin1(c.message);
        // Taken from the page's own list, as a menu would; stays null if the id is not listed,
        // which the assertion below catches.
        ImMessagePtr message;
        for (const ImMessagePtr &m : page.messages()) {
            if (m->providerMessageId == id)
                message = m;
        }
        ASSERT_TRUE(message) << c.role << c.message;
        const QStringList labels = labelsFor(page, message);
        // Members must still get other entries. Otherwise a missing pin entry could simply mean an
        // empty menu.
        ASSERT_FALSE(labels.isEmpty()) << c.role << c.message;
        const bool pinEntry =
            labels.contains(QStringLiteral("置顶")) || labels.contains(QStringLiteral("取消置顶"));
        if (c.entry) {
            // Besides being present, the pin entry has to come last in the menu.
            EXPECT_EQ(labels.last(), QString::fromUtf8(c.entry)) << c.role << c.message;
        } else {
            EXPECT_FALSE(pinEntry) << c.role << c.message;
        }
    }
}

TEST_F(ConversationPagePinsTest,
       PinningSendsTheVersionAFreshKeyAndA120UnitPreviewAndShowsTheFirstPin)
{
    ConversationPageState &page = openGroup("owner", manyPins(2, 8));
    // Puts the banner on index 1, so that index 0 after pinning proves it went back to the front.
    page.cyclePinnedMessage();
    ASSERT_EQ(page.pins().displayedIndex(), 1);
    ToastLog toasts(page);
    // One unit over the limit: 121 go in and 120 must be sent.
    const QString text = QString(121, QLatin1Char('x'));
    ImMessage long_ = *groupMessage(QStringLiteral("m3"), 3, 3, text);
    long_.random = 77;
    const ImMessagePtr message = makeImMessage(long_);
    // The answer puts p3 first at version 9 and carries no previews, so any preview seen
    // afterwards came from the page.
    world.server.on(
        "POST", kPins,
        FakeReply::envelope(
            pinsJson({pinJson("p3", "m3", 3), pinJson("p1", "m1", 1), pinJson("p2", "m2", 2)}, 9)));
    // The reload's preview for p3 is a single x, so it cannot be mistaken for the 120 units the
    // page cut itself.
    world.server.on(
        "GET", kPins,
        FakeReply::envelope(pinsJson(
            {pinJson("p3", "m3", 3, "x"), pinJson("p1", "m1", 1), pinJson("p2", "m2", 2)}, 9)));

    // Opening the group has already sent loads, so the later reload is measured from here.
    const int loads = world.server.count("GET", kPins);
    runTask(page.toggleMessagePin(message));

    const QList<RecordedRequest> posts = world.server.requestsTo("POST", kPins);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].header("if-match"), QByteArray("\"8\""));
    const QByteArray key = posts[0].header("idempotency-key").value_or(QByteArray());
    // A missing header becomes an empty string, which parses to a null QUuid, so this fails for an
    // absent key as well as for a malformed one.
    EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(key)).isNull());
    const nlohmann::json body = posts[0].jsonBody();
    EXPECT_EQ(body["preview_text"], std::string(120, 'x'));
    EXPECT_EQ(body["provider_message_id"], "m3");
    EXPECT_EQ(body["provider_message_sequence"], 3);
    EXPECT_EQ(body["provider_message_random"], 77);
    EXPECT_EQ(body["provider_group_id"], world.group.targetId.toStdString());
    EXPECT_EQ(body["message_kind"], "text");

    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("消息已置顶")});
    EXPECT_EQ(page.pins().displayedIndex(), 0);
    EXPECT_EQ(page.pins().displayed()->id, QStringLiteral("p3"));
    // The answer lacked previews the page knew: the local one and the held ones stay.
    EXPECT_EQ(page.pins().displayed()->previewText, QString(120, QLatin1Char('x')));
    EXPECT_EQ(page.pins().state->items.at(1).previewText, QStringLiteral("第1条"));
    EXPECT_FALSE(page.pins().mutationRunning);
    // A reload follows without being waited for.
    EXPECT_TRUE(until([&] { return world.server.count("GET", kPins) == loads + 1; }));

    // Unpinning the same message from the menu is another key.
    world.server.on("DELETE", kPins + QStringLiteral("/p3"), FakeReply::envelope(manyPins(2, 10)));
    // The same call now unpins, because m3 is among the held pins. The path uses the pin id p3,
    // not the message id, and If-Match carries 9, the version from the POST answer.
    runTask(page.toggleMessagePin(message));
    const QList<RecordedRequest> deletes = world.server.requestsTo("DELETE", kPins + "/p3");
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].header("if-match"), QByteArray("\"9\""));
    EXPECT_NE(deletes[0].header("idempotency-key"), posts[0].header("idempotency-key"));
    EXPECT_EQ(toasts.texts.last(), QStringLiteral("已取消置顶"));
}

TEST_F(ConversationPagePinsTest, AnEleventhPinIsRefusedWithoutARequestWhileUnpinningStillWorks)
{
    ConversationPageState &page = openGroup("owner", manyPins(10, 3));
    ToastLog toasts(page);
    // Not among the page's messages m1 to m3; the toggle works on the message it is handed.
    const ImMessagePtr eleventh = groupMessage(QStringLiteral("m11"), 11, 11);

    runTask(page.toggleMessagePin(eleventh));
    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("置顶消息已达 10 条，请先取消其他置顶")});
    EXPECT_EQ(writes(), 0);
    // The refusal must not leave the running flag set, or it would look as if a change were still
    // under way.
    EXPECT_FALSE(page.pins().mutationRunning);

    world.server.on("DELETE", kPins + QStringLiteral("/p1"), FakeReply::envelope(manyPins(9, 4)));
    // The first message is m1, pinned as p1, so this toggle removes a pin. The limit applies to
    // adding only and must not block the way back below 10.
    runTask(page.toggleMessagePin(page.messages().first()));
    EXPECT_EQ(world.server.count("DELETE", kPins + QStringLiteral("/p1")), 1);
    EXPECT_EQ(toasts.texts.last(), QStringLiteral("已取消置顶"));
}

TEST_F(ConversationPagePinsTest, ARecalledPinnedMessageLeavesBannerAndListAtOnce)
{
    ConversationPageState &page =
        openGroup("member", pinsJson({pinJson("p1", "m1", 1), pinJson("p2", "m2", 2)}, 5));
    // Shows p2, the pin about to vanish, so the banner has to find another one.
    page.cyclePinnedMessage();
    ASSERT_EQ(page.pins().displayed()->id, QStringLiteral("p2"));
    // The service still lists the pin for a while.
    world.server.on(
        "GET", kPins,
        FakeReply::envelope(pinsJson({pinJson("p1", "m1", 1), pinJson("p2", "m2", 2)}, 5)));

    const int loads = world.server.count("GET", kPins);
    // The recall names the message, m2; the page has to find the pin p2 through its message id.
    world.fake->emitEvent(ImMessageRecalled{QStringLiteral("m2"), world.group});
    drainEvents();
    EXPECT_EQ(pinIds(page), QStringList{"p1"});
    EXPECT_EQ(page.pins().displayed()->id, QStringLiteral("p1"));
    // Dropping the pin locally does not change the version. It stays 5 until the service answers
    // with another.
    EXPECT_EQ(page.pins().state->pinVersion, 5);
    // It asked the service again, and the recalled pin stays out of that answer too.
    ASSERT_TRUE(until([&] { return world.server.count("GET", kPins) == loads + 1; }));
    // Lets the answer reach the page before the list is checked; the wait above only shows that
    // the request arrived.
    drainEvents();
    EXPECT_EQ(pinIds(page), QStringList{"p1"});

    // A recall of a message nobody pinned asks nothing.
    world.fake->emitEvent(ImMessageRecalled{QStringLiteral("m3"), world.group});
    drainEvents();
    EXPECT_EQ(world.server.count("GET", kPins), loads + 1);
}

TEST_F(ConversationPagePinsTest, FailuresOfAChangeSayWhatHappenedAndAConflictReloadsFirst)
{
    // reloads is the number of loads expected by the time the unpin task ends: one for a version
    // conflict, none for another error, whose service text is shown as it is.
    struct Case
    {
        const char *name;
        FakeReply reply;
        QString toast;
        int reloads;
    } cases[] = {
        {"a stale version (412)",
         FakeReply::envelope(nullptr, 41200, QStringLiteral("版本不一致"), 412),
         QStringLiteral("置顶状态已更新，请重试"), 1},
        {"a conflict (409)", FakeReply::envelope(nullptr, 40900, QStringLiteral("冲突"), 409),
         QStringLiteral("置顶状态已更新，请重试"), 1},
        {"another service error",
         FakeReply::envelope(nullptr, 40300, QStringLiteral("没有权限"), 403),
         QStringLiteral("没有权限"), 0},
    };
    for (const Case &c : cases) {
        ConversationPageState &page = openGroup("owner", manyPins(2, 5));
        ToastLog toasts(page);
        world.server.enqueue("DELETE", kPins + QStringLiteral("/p1"), c.reply);
        // The service now holds one pin where the page holds two, so the list length tells whether
        // a reload was applied.
        world.server.on("GET", kPins, FakeReply::envelope(manyPins(1, 6)));
        const int loads = world.server.count("GET", kPins);

        // From the list.
        runTask(page.unpinPinnedEntry(page.pins().state->items.first()));

        EXPECT_EQ(toasts.texts, QStringList{c.toast}) << c.name;
        // Checked without waiting: after a conflict the reload is part of the task, unlike the one
        // after a successful pin, which runs on its own.
        EXPECT_EQ(world.server.count("GET", kPins) - loads, c.reloads) << c.name;
        EXPECT_EQ(pinIds(page).size(), c.reloads ? 1 : 2) << c.name;
        EXPECT_FALSE(page.pins().mutationRunning) << c.name;
    }
}

TEST_F(ConversationPagePinsTest, UnpinningAllNeedsAManagerAndPinsAndAnswersWithTheNewState)
{
    ConversationPageState &member = openGroup("member", manyPins(3, 5));
    EXPECT_FALSE(member.beginUnpinAllConfirmation());

    ConversationPageState &page = openGroup("owner", manyPins(3, 5));
    ToastLog toasts(page);
    // Hands back the pins and version the user is asked about. The same state is later passed to
    // unpinAll, so its version 5 is the one sent.
    const std::optional<GroupMessagePinState> asked = page.beginUnpinAllConfirmation();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->items.size(), 3);
    // One dialog at a time.
    EXPECT_FALSE(page.beginUnpinAllConfirmation());
    // Closing the dialog lifts the block on asking again; the last check below therefore fails for
    // lack of pins, not because a dialog is open.
    page.unpinAllConfirmationClosed();

    world.server.on("DELETE", kPins, FakeReply::envelope(pinsJson(nlohmann::json::array(), 6)));
    const int loads = world.server.count("GET", kPins);
    runTask(page.unpinAll(*asked));
    // One request on the list path removes all three pins, not one request per pin.
    const QList<RecordedRequest> sent = world.server.requestsTo("DELETE", kPins);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("if-match"), QByteArray("\"5\""));
    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("已取消全部置顶")});
    EXPECT_FALSE(page.pins().displayed());
    EXPECT_EQ(page.pins().state->pinVersion, 6);
    // Nothing left to unpin; no reload either.
    EXPECT_FALSE(page.beginUnpinAllConfirmation());
    drainEvents();
    EXPECT_EQ(world.server.count("GET", kPins), loads);
}

TEST_F(ConversationPagePinsTest, TappingTheBannerStepsThroughThePinsAndJumpsToEachRow)
{
    ConversationPageState &page = openGroup("member", manyPins(3, 1));
    page.setHasScrollPosition(true);
    QSignalSpy rows(&page, &ConversationPageState::revealRow);
    QStringList shown;
    // Four taps on three pins cover the wrap: from p1 to p2, p3, back to p1 and on to p2.
    for (int i = 0; i < 4; ++i) {
        page.cyclePinnedMessage();
        shown << page.pins().displayed()->id;
    }
    drainEvents();
    EXPECT_EQ(shown, (QStringList{"p2", "p3", "p1", "p2"}));
    QList<int> revealed;
    for (const QList<QVariant> &args : rows)
        revealed << args.at(0).toInt();
    // Pins p1 to p3 sit on m1 to m3 in rows 0 to 2, so the shown p2, p3, p1, p2 give rows 1, 2, 0,
    // 1.
    EXPECT_EQ(revealed, (QList<int>{1, 2, 0, 1}));
    // Every jump was to a listed row: nothing was fetched.
    EXPECT_TRUE(world.client->sequenceLookups.isEmpty());
}

TEST_F(ConversationPagePinsTest, LocatingAnUnloadedPinFetchesItOnceInsertsItAndScrollsToItsRow)
{
    nlohmann::json pins = manyPins(3, 1);
    pins["items"].push_back(pinJson("p0", "m0", 40, "老消息"));
    ConversationPageState &page = openGroup("member", pins);
    page.setHasScrollPosition(true);
    QSignalSpy rows(&page, &ConversationPageState::revealRow);
    // m0 is 30 minutes before the start but has sequence 40, above the others' 1 to 3. Sorted by
    // sequence it would land last, so its place at the front shows that time decides.
    world.client->sequenced = QHash<qint64, ImMessagePtr>{
        {40, groupMessage(QStringLiteral("m0"), -30, 40, QStringLiteral("老消息"))}};
    // Holds the answer back, which keeps the first fetch open long enough for the second tap to
    // fall into it.
    world.fake->hangNext(QStringLiteral("loadGroupMessagesBySequence"));
    const GroupPinnedMessage old = page.pins().state->items.last();

    // Spawned and not run to its end, since the task cannot finish before releaseHung().
    spawn(page.locatePinnedMessage(old), QStringLiteral("test"));
    ASSERT_TRUE(until([&] { return world.client->sequenceLookups.size() == 1; }));
    // A second tap while the first fetch runs does nothing.
    spawn(page.locatePinnedMessage(old), QStringLiteral("test"));
    drainEvents();
    EXPECT_EQ(world.client->sequenceLookups.size(), 1);
    EXPECT_EQ(world.client->sequenceLookups.first(), QList<qint64>{40});

    world.fake->releaseHung();
    ASSERT_TRUE(until([&] { return !rows.isEmpty(); }));
    // In time order: before the three loaded messages.
    EXPECT_EQ(idsOf(page.messages()), (QStringList{"m0", "m1", "m2", "m3"}));
    EXPECT_EQ(rows.first().at(0).toInt(), 0);
    // The mark that a pin is being located must be cleared, or the next tap would be ignored like
    // the second one.
    EXPECT_TRUE(page.pins().locating.isEmpty());

    // Now it is listed: a tap jumps without a fetch.
    spawn(page.locatePinnedMessage(old), QStringLiteral("test"));
    drainEvents();
    EXPECT_EQ(world.client->sequenceLookups.size(), 1);
    EXPECT_EQ(rows.size(), 2);
}

TEST_F(ConversationPagePinsTest, APinThatCannotBeFetchedSaysSo)
{
    ConversationPageState &page = openGroup("member", manyPins(1, 1));
    page.setHasScrollPosition(true);
    ToastLog toasts(page);
    // The lookup itself succeeds but finds no message, which is a different path from the failing
    // lookup further down.
    world.client->sequenced = QHash<qint64, ImMessagePtr>{};

    GroupPinnedMessage gone;
    gone.id = QStringLiteral("px");
    gone.providerMessageId = QStringLiteral("mx");
    gone.providerMessageSequence = 99;
    runTask(page.locatePinnedMessage(gone));
    GroupPinnedMessage noSequence = gone;
    // Without a sequence there is nothing to look up, so the page reports the pin as gone straight
    // away.
    noSequence.providerMessageSequence.reset();
    runTask(page.locatePinnedMessage(noSequence));
    world.fake->failNext(QStringLiteral("loadGroupMessagesBySequence"),
                         ImClientException(QStringLiteral("群消息加载失败")));
    runTask(page.locatePinnedMessage(gone));

    EXPECT_EQ(toasts.texts, (QStringList{QStringLiteral("该置顶消息已不可查看"),
                                         QStringLiteral("该置顶消息已不可查看"),
                                         QStringLiteral("群消息加载失败")}));
    // Three attempts but two lookups: the one without a sequence never reached the client. The
    // failed lookup shows the client's own text, and the message list is unchanged throughout.
    EXPECT_EQ(world.client->sequenceLookups.size(), 2);
    EXPECT_EQ(idsOf(page.messages()), (QStringList{"m1", "m2", "m3"}));
}
