/*
 * Checks the record of groups the user can no longer enter: how an ending is stored, when a
 * confirmation lifts it, and how the server's lists add or remove endings. The store under test
 * talks through the real network repository to a scripted server, so requests and their parameters
 * are checked too. Endings come from direct calls, from client events or from a membership sync. A
 * recurring rule is that an answer based on outdated knowledge must change nothing.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/messages/group_access_store.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/app/services/im/fake_im_chat_client.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kMine = QStringLiteral("/api/v1/me/chat-groups");

// An active group the user belongs to, as it appears in the list; changes replace whole top-level
// keys.
Json summary(qint64 id, const std::string &imGroupId, Json changes = Json::object())
{
    Json s = {{"id", id},
              {"group_status", "active"},
              {"my_status", "active"},
              {"provider_group_id", imGroupId}};
    s.update(changes);
    return s;
}

// By default this is the last page, with no further cursor.
Json page(Json items, bool hasMore = false, Json next = nullptr)
{
    return {{"items", std::move(items)}, {"has_more", hasMore}, {"next_cursor", std::move(next)}};
}

// A group that can be entered, so each test states only what differs. The id has spaces around it
// so that matching it to "@g" depends on trimming. Changing membership replaces the whole nested
// object.
ChatGroupDetail detail(Json changes = Json::object())
{
    Json d = {{"id", 12},
              {"status", "active"},
              {"can_enter_chat", true},
              {"provider_group_id", " @g "},
              {"membership", {{"status", "active"}}}};
    d.update(changes);
    return ChatGroupDetail::fromJson(d);
}

class GroupAccessStoreTest : public ImRestTest
{
protected:
    std::shared_ptr<FakeImChatClient> im = std::make_shared<FakeImChatClient>(clock);
    ProviderContainer container{{
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
        chatGroupRepositoryProvider.overrideWithValue(std::static_pointer_cast<ChatGroupRepository>(
            std::make_shared<NetworkChatGroupRepository>(
                client, std::make_shared<NetworkImageUploadRepository>(*client)))),
        imChatClientProvider.overrideWithValue(std::static_pointer_cast<ImChatClient>(im)),
        primaryPageCacheProvider.overrideWithValue(nullptr),
    }};
    // Keeps the store alive between calls; it is declared after the container it listens to, so it
    // goes first.
    ProviderSubscription held = container.listen(groupAccessProvider, [](const auto &...) {});

    GroupAccessStore &store() { return container.read(groupAccessProvider.notifier()); }
    // Null means that no ending is recorded for the group.
    GroupAccessEndRef entry(const QString &id)
    {
        return container.read(groupAccessProvider).value(id);
    }
};

TEST_F(GroupAccessStoreTest, EndingKeepsADissolvedGroupDissolved)
{
    store().end(QStringLiteral(" @g "), true);
    // A later, milder ending must not turn a dissolved group back into one that was merely left.
    // Both spellings of the id reach the same entry.
    store().end(QStringLiteral("@g"), false);
    ASSERT_TRUE(entry(QStringLiteral("@g")));
    EXPECT_TRUE(entry(QStringLiteral("@g"))->dissolved);
    store().end(QStringLiteral("@h"), false);
    EXPECT_FALSE(entry(QStringLiteral("@h"))->dissolved);
    store().end(QStringLiteral("  "), true);
    // The blank id is ignored, which leaves only "@g" and "@h".
    EXPECT_EQ(container.read(groupAccessProvider).size(), 2);

    // The IM client's endings arrive the same way.
    im->emitEvent(ImGroupAccessEnded{QStringLiteral("@k"), true});
    EXPECT_TRUE(entry(QStringLiteral("@k"))->dissolved);
}

TEST_F(GroupAccessStoreTest, ConfirmLiftsOnlyTheEndObserved)
{
    store().end(QStringLiteral("@g"), false);
    // Entries are compared by identity, not by content. The second end() stores an equal but new
    // entry, so a confirmation based on the older one is out of date and is refused.
    const GroupAccessEndRef observed = entry(QStringLiteral("@g"));
    store().end(QStringLiteral("@g"), false); // replaced meanwhile by an equal entry
    const quint64 generation = store().generation();
    EXPECT_FALSE(store().confirm(detail(), observed));
    EXPECT_EQ(store().generation(), generation) << "nothing changed";
    EXPECT_TRUE(entry(QStringLiteral("@g")));

    struct Case
    {
        const char *what;
        Json changes;
        // The state before the confirmation, followed by the result expected from confirm() and
        // the entry expected afterwards.
        bool dissolvedBefore;
        bool confirmed;
        bool endedAfter;
        bool dissolvedAfter;
    };
    for (const Case &c : {
             // Only this case lifts the ending. The others keep it, and a detail that reports the
             // group as dissolved also raises a plain ending to a dissolved one.
             Case{"enterable again", Json::object(), false, true, false, false},
             Case{"not enterable", {{"can_enter_chat", false}}, false, false, true, false},
             Case{"dissolved never comes back", Json::object(), true, false, true, true},
             Case{"the group is gone", {{"status", "dissolved"}}, false, false, true, true},
             Case{"no longer a member",
                  {{"membership", {{"status", "none"}}}},
                  false,
                  false,
                  true,
                  false},
         }) {
        SCOPED_TRACE(c.what);
        store().end(QStringLiteral("@g"), c.dissolvedBefore);
        // The entry is read just before the call, so it is current and only the detail decides the
        // result.
        EXPECT_EQ(store().confirm(detail(c.changes), entry(QStringLiteral("@g"))), c.confirmed);
        EXPECT_EQ(entry(QStringLiteral("@g")) != nullptr, c.endedAfter);
        if (c.endedAfter) {
            // Checked only where an entry is expected, since entry() is null otherwise.
            EXPECT_EQ(entry(QStringLiteral("@g"))->dissolved, c.dissolvedAfter);
        }
        // A fresh session for the next case.
        container.read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"),
                        QString::fromLatin1(c.what), SessionStore::Persist::No);
        // The case text goes into the session, so each one differs from the last; changing session
        // empties the record, and a dissolved group cannot leak into the next case.
        EXPECT_TRUE(container.read(groupAccessProvider).isEmpty());
    }
    // With no end and nothing expected, a confirmation passes and changes nothing.
    EXPECT_TRUE(store().confirm(detail(), nullptr));
    // A detail with a blank group id is refused even when no ending was expected.
    EXPECT_FALSE(store().confirm(detail({{"provider_group_id", " "}}), nullptr));
}

TEST_F(GroupAccessStoreTest, ReconcileAsksAboutVisibleEndedGroupsOnly)
{
    store().end(QStringLiteral("@g"), false);
    store().end(QStringLiteral("@hidden"), false);
    // Passed to reconcile() but already dissolved, so no answer could bring it back; "@hidden"
    // could come back but is not passed.
    store().end(QStringLiteral("@gone"), true);
    // The list supplies the numeric id 12 for "@g", which the detail request needs.
    server.on("GET", kMine, FakeReply::envelope(page({summary(12, " @g ")})));
    server.on("GET", "/api/v1/chat-groups/12",
              FakeReply::envelope({{"id", 12},
                                   {"status", "active"},
                                   {"can_enter_chat", true},
                                   {"provider_group_id", "@g"},
                                   {"membership", {{"status", "active"}}}}));
    runTask(store().reconcile({QStringLiteral("@g"), QStringLiteral("@gone")}));
    EXPECT_FALSE(entry(QStringLiteral("@g"))) << "back";
    EXPECT_TRUE(entry(QStringLiteral("@hidden")));
    EXPECT_TRUE(entry(QStringLiteral("@gone")));
    EXPECT_EQ(server.count("GET", kMine), 1);
    // The list gave the id with spaces; the detail request must carry it trimmed.
    EXPECT_EQ(server.requestsTo("GET", "/api/v1/chat-groups/12")
                  .first()
                  .query.queryItemValue("provider_group_id", QUrl::FullyDecoded),
              QStringLiteral("@g"));
}

TEST_F(GroupAccessStoreTest, AMembershipSyncEndsGroupsNoLongerListed)
{
    // The replies are used in order: this page promises more under cursor "2", and the next one
    // ends the list.
    server.enqueue("GET", kMine, FakeReply::envelope(page({summary(1, "@a")}, true, "2")));
    server.enqueue("GET", kMine,
                   FakeReply::envelope(page({summary(2, "@b", {{"my_status", "pending"}}),
                                             summary(3, "@c", {{"group_status", "disabled"}})})));
    store().end(QStringLiteral("@known-ended"), true);
    // "@a" is listed as active on both counts and stays. "@b" has a pending membership and "@c" is
    // a disabled group, so both end although the server lists them.
    runTask(store().synchronizeMemberships({QStringLiteral("@a"), QStringLiteral("@b"),
                                            QStringLiteral("@c"), QStringLiteral("@known-ended")}));
    EXPECT_FALSE(entry(QStringLiteral("@a")));
    EXPECT_TRUE(entry(QStringLiteral("@b")));
    EXPECT_TRUE(entry(QStringLiteral("@c")));
    // The sync would record a plain ending for an unlisted group; the dissolved mark must survive
    // it.
    EXPECT_TRUE(entry(QStringLiteral("@known-ended"))->dissolved) << "an existing end stays";
    const auto sent = server.requestsTo("GET", kMine);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].query.queryItemValue("limit"), QStringLiteral("100"));
    EXPECT_EQ(sent[0].query.queryItemValue("status"), QStringLiteral("active"));
    EXPECT_EQ(sent[1].query.queryItemValue("cursor"), QStringLiteral("2"));
}

TEST_F(GroupAccessStoreTest, AnIncompleteOrDisturbedSyncChangesNothing)
{
    struct Case
    {
        const char *what;
        QList<FakeReply> replies;
        // The number of list requests expected from both sync calls together.
        int requests;
    };
    const auto pageReply = [](Json p) { return FakeReply::envelope(std::move(p)); };
    for (const Case &c : {
             // The second page names cursor "2" again, so following it would loop; the sync stops
             // after two requests. Ending "@x" from such a partial list would be wrong.
             Case{"a repeated cursor",
                  {pageReply(page(Json::array(), true, "2")),
                   pageReply(page(Json::array(), true, "2"))},
                  2},
             Case{"more without a cursor", {pageReply(page(Json::array(), true, " "))}, 1},
             Case{"a failed page", {FakeReply::raw(500)}, 1},
         }) {
        SCOPED_TRACE(c.what);
        // The server's count runs on across the cases, so each case compares against its own
        // start.
        const int before = server.count("GET", kMine);
        for (const FakeReply &reply : c.replies)
            server.enqueue("GET", kMine, reply);
        TaskProbe<void> sync(store().synchronizeMemberships({QStringLiteral("@x")}));
        // Started while the first sync is still running, it joins that one. The request count
        // shows this: a second sync would need requests of its own.
        TaskProbe<void> shared(store().synchronizeMemberships({QStringLiteral("@y")}));
        ASSERT_TRUE(waitUntil([&] { return sync.done() && shared.done(); }));
        // A bad page ends the sync quietly and does not raise an error to the caller.
        EXPECT_FALSE(sync.failed());
        EXPECT_FALSE(entry(QStringLiteral("@x")));
        EXPECT_FALSE(entry(QStringLiteral("@y"))) << "a running sync is shared";
        EXPECT_EQ(server.count("GET", kMine) - before, c.requests);
    }

    // An end while the pages are read: the list may be stale, nothing changes.
    server.enqueue("GET", kMine, FakeReply::envelope(page(Json::array(), true, "2")));
    // Holding the second page keeps the sync open, so the ending below is certain to fall between
    // its start and its finish.
    server.enqueue("GET", kMine, FakeReply::held());
    TaskProbe<void> sync(store().synchronizeMemberships({QStringLiteral("@x")}));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    store().end(QStringLiteral("@other"), false);
    // The finished list is complete and empty, which would normally end "@x"; only the ending of
    // "@other" in the meantime prevents it.
    server.release(FakeReply::envelope(page(Json::array())));
    ASSERT_TRUE(waitUntil([&sync] { return sync.done(); }));
    EXPECT_FALSE(entry(QStringLiteral("@x")));

    // Nothing known, nothing asked.
    const int before = server.count("GET", kMine);
    // With no known groups there is nothing to compare, so the list is not requested.
    runTask(store().synchronizeMemberships({}));
    EXPECT_EQ(server.count("GET", kMine), before);
}

} // namespace
