// Bookmark groups on the stand-in: the seeded groups, the command protocol
// (every answer recorded by operation id, stale revisions refused), the
// bookmark status, and the control that loses a command's answer, driven over
// plain HTTP and through the app's own controller.
#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/api/client/http_client_factory.h"
#include "app/core/text/bookmark_group_name.h"
#include "app/models/bookmark_group/bookmark_page.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "content/content_seed.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
// Creating, renaming, deleting and reordering groups and moving a bookmark all go to this one
// path; `kind` in the body tells them apart.
const QString kCommands = QStringLiteral("/api/v1/me/bookmark-groups/commands");
const QString kLose = QStringLiteral("/control/bookmark-groups/lose-next-answer");

json move(const std::string &operationId, qint64 revision, const std::string &postId, json target)
{
    return {{"operation_id", operationId},
            {"expected_revision", revision},
            {"kind", "move_bookmark"},
            {"group_id", nullptr},
            {"name", nullptr},
            {"ordered_ids", nullptr},
            {"post_id", postId},
            {"target_group_id", target}};
}

// Makes a well-formed id from a small number by padding it to twelve digits: uuid(1) ends in
// 000000000001. The same number gives the same operation, whose recorded answer is repeated, so a
// test needs a new number for each new command.
std::string uuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1")
        .arg(n, 12, 10, QLatin1Char('0'))
        .toStdString();
}

// Gives the tests the demo account, whose groups are seeded as 旅行, 美食 and 稍后再看 in this order.
// Several tests rely on those positions in the list.
class StandinBookmarkGroups : public StandinFixture
{
protected:
    SignedIn session;

    void SetUp() override
    {
        // Set before the base SetUp(), which starts the server: the controls exist only in test
        // mode, and a later change takes effect only with restart().
        testMode = true;
        StandinFixture::SetUp();
        session = signIn(kCompletePhone);
    }

    // Asks the service anew on each call, so after a command it shows the new revision and counts.
    json groups() { return http->get(kGroups, session.accessToken).data(); }
    HttpResult command(const json &body)
    {
        return http->json("POST", kCommands, body, session.accessToken);
    }
    json status(qint64 postId)
    {
        return http
            ->get(QStringLiteral("/api/v1/me/bookmarks/%1/status").arg(postId), session.accessToken)
            .data();
    }
    // Finds the id of a group by its exact name, as the service gives out the ids. When there is
    // none the test is marked as failed but goes on with an empty id.
    std::string groupId(const char *name)
    {
        // Held in a variable because the loop walks through a part of it; a temporary from
        // groups() would be gone before the first step.
        const json data = groups();
        for (const json &group : data["groups"]) {
            if (group["name"] == name)
                return group["id"];
        }
        ADD_FAILURE() << "no group " << name;
        return {};
    }
};

TEST_F(StandinBookmarkGroups, TheDemoAccountHasThreeGroupsAndTheNewcomerNone)
{
    const json data = groups();
    // What the app's strict decoder accepts.
    const BookmarkGroupsSnapshot snapshot = BookmarkGroupsSnapshot::fromJson(data);
    // Stops the test on another size, as the lines below index into the list.
    ASSERT_EQ(snapshot.groups.size(), 3);
    EXPECT_EQ(snapshot.groups[0].name, QStringLiteral("旅行"));
    // Two viewable bookmarks, one of a deleted post and one of a held post.
    EXPECT_EQ(snapshot.groups[0].count, 4);
    EXPECT_EQ(snapshot.groups[1].name, QStringLiteral("美食"));
    EXPECT_EQ(snapshot.groups[1].count, 1);
    EXPECT_EQ(snapshot.groups[2].name, QStringLiteral("稍后再看"));
    EXPECT_EQ(snapshot.groups[2].count, 0);
    EXPECT_EQ(data["management_notice"], nullptr);
    EXPECT_EQ(data["group_limit"], 20);
    // Every bookmark counts, also those of posts no list shows.
    const qint64 userId = world().users.byPhone(kCompletePhone)->id;
    // One page of up to 100 has to hold the whole list for the sum below to come out.
    const qsizetype listed = world().content.posts.bookmarked(userId, {}, 100).items.size();
    // The groups count 4 + 1 + 0 = 5 bookmarks, two of which are of posts that no list shows. That
    // leaves 3 grouped ones in the list, and the rest of it is ungrouped.
    EXPECT_EQ(*snapshot.ungroupedCount + 3, listed);
    // A held post is missing from the lists but keeps its place in the first group.
    EXPECT_EQ(world().content.bookmarkGroups.groupOf(userId, standin::kDemoHeldPostId),
              QString::fromStdString(data["groups"][0]["id"].get<std::string>()));

    const qint64 newcomer = world().users.byPhone(kNewcomerPhone)->id;
    EXPECT_TRUE(world().content.bookmarkGroups.view(newcomer).groups.isEmpty());
}

// An accepted command raises the revision by one, so the commands here name revision, revision + 1
// and revision + 2 in turn. The repeated one in between raises nothing.
TEST_F(StandinBookmarkGroups, AMoveIsAppliedOnceAndItsAnswerRecorded)
{
    const qint64 revision = groups()["revision"];
    const std::string later = groupId("稍后再看");
    const HttpResult moved = command(move(uuid(1), revision, "20", later));
    ASSERT_EQ(moved.status, 200) << moved.body.toStdString();
    const BookmarkGroupOperation outcome = BookmarkGroupOperation::fromJson(moved.data());
    EXPECT_EQ(outcome.state, BookmarkOperationState::succeeded);
    EXPECT_EQ(outcome.kind, QStringLiteral("move_bookmark"));
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->revision, revision + 1);
    // The third group is 稍后再看, which was seeded empty.
    EXPECT_EQ(outcome.result->groups[2].count, 1);
    EXPECT_EQ(status(20), (json{{"post_id", "20"}, {"bookmarked", true}, {"group_id", later}}));

    // The same operation again: the first answer, nothing applied twice.
    const HttpResult again = command(move(uuid(1), revision, "20", nullptr));
    // The repeat carries another target and a revision that is stale by now, yet neither has an
    // effect: a known operation id is answered from the record.
    EXPECT_EQ(again.data(), moved.data());
    EXPECT_EQ(groups()["revision"], revision + 1);
    // The record can also be read by operation id, which is how a client learns the outcome of a
    // command whose answer it did not get.
    const HttpResult lookup = http->get(QStringLiteral("/api/v1/membership/operations/") +
                                            QString::fromStdString(uuid(1)),
                                        session.accessToken);
    EXPECT_EQ(lookup.data(), moved.data());
    // An id that no command has used. The answer is a state the client's model can decode, not an
    // HTTP error.
    const json unknown = http->get(QStringLiteral("/api/v1/membership/operations/") +
                                       QString::fromStdString(uuid(9)),
                                   session.accessToken)
                             .data();
    EXPECT_EQ(unknown["state"], "not_found");
    EXPECT_EQ(BookmarkGroupOperation::fromJson(unknown).state, BookmarkOperationState::notFound);

    // Out of every group, then un-bookmarked: the relation goes with it.
    ASSERT_EQ(command(move(uuid(2), revision + 1, "20", nullptr)).data()["state"], "succeeded");
    EXPECT_EQ(status(20)["group_id"], nullptr);
    // Puts the bookmark back into a group first, so that removing it has a relation to take away.
    ASSERT_EQ(command(move(uuid(3), revision + 2, "20", later)).data()["state"], "succeeded");
    ASSERT_EQ(http->del(QStringLiteral("/api/v1/posts/20/bookmark"), session.accessToken).status,
              200);
    EXPECT_EQ(status(20), (json{{"post_id", "20"}, {"bookmarked", false}, {"group_id", nullptr}}));
    ASSERT_EQ(http->json("PUT", QStringLiteral("/api/v1/posts/20/bookmark"), json::object(),
                         session.accessToken)
                  .status,
              200);
    EXPECT_EQ(status(20)["group_id"], nullptr) << "a new bookmark starts in no group";
}

// Two kinds of failure: a well-formed command that cannot be applied is answered with 200, the
// state "rejected" and a symbol, while a malformed body gets 400 and leaves no record.
TEST_F(StandinBookmarkGroups, CommandsThatCannotBeAppliedAreRejectedOrRefused)
{
    const qint64 revision = groups()["revision"];
    const std::string travel = groupId("旅行");
    const struct
    {
        const char *name;
        json body;
        // What the app can tell the cases apart by, since the HTTP status is 200 for the whole
        // table. Only the first row names an old revision, so the others fail for the reason in
        // their name.
        const char *symbol;
    } rejected[] = {
        {"a stale revision", move(uuid(11), revision - 1, "20", travel), "version_conflict"},
        {"a post not bookmarked", move(uuid(12), revision, "1", travel), "bookmark_not_found"},
        {"an unknown group", move(uuid(13), revision, "20", "bkg-999"), "group_not_found"},
        {"another kind",
         [&] {
             // Starts from a complete command and changes the kind alone, which keeps the body
             // well-formed.
             json body = move(uuid(14), revision, "20", nullptr);
             body["kind"] = "merge_groups";
             return body;
         }(),
         "unsupported_command"},
    };
    for (const auto &c : rejected) {
        const HttpResult answer = command(c.body);
        ASSERT_EQ(answer.status, 200) << c.name;
        EXPECT_EQ(answer.data()["state"], "rejected") << c.name;
        EXPECT_EQ(answer.data()["error_symbol"], c.symbol) << c.name;
    }
    // Rejections do not raise the revision, which is also why the rows could be built in advance
    // from one value.
    EXPECT_EQ(groups()["revision"], revision);

    // The field is null in a move anyway, but it still has to be present.
    json missing = move(uuid(15), revision, "20", travel);
    missing.erase("ordered_ids");
    json extra = move(uuid(16), revision, "20", travel);
    extra["note"] = "x";
    json badId = move("not-a-uuid", revision, "20", travel);
    json textRevision = move(uuid(17), revision, "20", travel);
    // The right number in the wrong type: text is not converted.
    textRevision["expected_revision"] = std::to_string(revision);
    for (const json &body : {missing, extra, badId, textRevision}) {
        const HttpResult refused = command(body);
        EXPECT_EQ(refused.status, 400) << body.dump();
    }
    EXPECT_EQ(http->get(QStringLiteral("/api/v1/membership/operations/") +
                            QString::fromStdString(uuid(15)),
                        session.accessToken)
                  .data()["state"],
              "not_found")
        << "a refused request is not recorded";
}

TEST_F(StandinBookmarkGroups, ALostAnswerLeavesTheAppsMoveUncertainUntilChecked)
{
    // Only for tests, and only on this machine.
    const HttpResult set =
        http->json("PUT", kLose, {{"phone", kCompletePhone.toStdString()}, {"lose", true}});
    ASSERT_EQ(set.status, 200) << set.body.toStdString();

    // Declared ahead of the client and the container, which use its store, so that it is destroyed
    // after them.
    FakeSession fake(AuthTokenSnapshot{session.accessToken, session.refreshToken,
                                       QStringLiteral("entry_home"), session.userId});
    AppClientOptions options;
    options.clock = clock;
    options.baseUrl = server->apiBaseUrl();
    auto client = std::make_shared<NetworkClient>(
        HttpClientFactory::buildAppClient(QStringLiteral("device-1"), fake.store(), options),
        nullptr);
    ProviderContainer container({
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{session.accessToken, session.refreshToken,
                              QStringLiteral("entry_home"), session.userId}),
        bookmarkGroupRepositoryProvider.overrideWith([client](Ref &) {
            // The lambda has to return a pointer to the interface, as that is the type its
            // provider deals in.
            return std::static_pointer_cast<BookmarkGroupRepository>(
                std::make_shared<NetworkBookmarkGroupRepository>(client));
        }),
    });
    // The subscription stays open until the end of the test; `controller` below is a plain
    // reference and keeps nothing alive by itself.
    auto held = container.listen(bookmarkGroupControllerProvider, [](const auto &...) {});
    BookmarkGroupController &controller =
        container.read(bookmarkGroupControllerProvider.notifier());
    // Has to run before the move, since the snapshot supplies the revision and the group ids.
    runTask(controller.reload());
    ASSERT_TRUE(controller.snapshot());
    const qint64 revision = controller.snapshot()->revision;
    const QString food = controller.snapshot()->groups[1].id;

    // False although the move was made: without an answer the controller cannot report success, so
    // it keeps the operation as pending.
    EXPECT_FALSE(runTask(controller.move(std::nullopt, QStringLiteral("20"), food)));
    ASSERT_TRUE(controller.pending());
    EXPECT_EQ(controller.errorMessage(), QStringLiteral("结果待确认，请核对原操作，暂勿重复提交"));
    EXPECT_EQ(status(20)["group_id"], food.toStdString()) << "applied all the same";

    // Finds the recorded success and clears the pending operation. The revision is one higher and
    // 美食 goes from 1 to 2, so the move was applied exactly once.
    EXPECT_TRUE(runTask(controller.checkOperation()));
    EXPECT_FALSE(controller.pending());
    EXPECT_EQ(controller.successMessage(), QStringLiteral("已保存"));
    EXPECT_EQ(controller.snapshot()->revision, revision + 1);
    EXPECT_EQ(controller.snapshot()->groups[1].count, 2);

    // Without --test the control is not there.
    testMode = false;
    // Brings the server up again with the changed mode; setting the flag alone does nothing to the
    // one that is running.
    restart();
    EXPECT_EQ(
        http->json("PUT", kLose, {{"phone", kCompletePhone.toStdString()}, {"lose", true}}).status,
        404);
}

// Builds a command about groups on top of move(), so that it has the same complete set of fields.
// The post id given to move() is only a filler and is set to null at the end. A caller passes
// nullptr for what a kind does not use, such as the name in a delete.
json groupCommand(int n, qint64 revision, const char *kind, json groupId, json name,
                  json orderedIds = nullptr)
{
    json body = move(uuid(n), revision, "0", nullptr);
    body["kind"] = kind;
    body["group_id"] = std::move(groupId);
    body["name"] = std::move(name);
    body["ordered_ids"] = std::move(orderedIds);
    body["post_id"] = nullptr;
    return body;
}

// First creates a group called Trip, then checks that names and orders that break a rule are
// rejected, and lastly renames, reorders and fills up to the limit. The order matters: the
// conflict and rename rows need Trip to be there.
TEST_F(StandinBookmarkGroups, GroupCommandsFollowTheNameRulesAndTheRevision)
{
    qint64 revision = groups()["revision"];
    // Raised before each command so that it gets a fresh operation id; a reused one would be
    // answered from the record and not carried out.
    int n = 100;
    // Sends a command and takes over the new revision if it succeeded, so that the next command
    // can name it. After a rejection the old one is still current and is kept.
    const auto send = [&](const json &body) {
        const HttpResult answer = command(body);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const json data = answer.data();
        if (data["state"] == "succeeded")
            revision = data["result"]["revision"];
        return data;
    };
    const json created = send(groupCommand(++n, revision, "create_group", nullptr, "  Trip  "));
    ASSERT_EQ(created["state"], "succeeded") << created.dump();
    EXPECT_EQ(created["result"]["groups"].back()["name"], "Trip") << "stored trimmed";
    const std::string trip = created["result"]["groups"].back()["id"];

    // The table is built before its first row is sent, so the rows share one revision; this works
    // because none of them is meant to succeed. Names are compared trimmed and without regard to
    // case, which is why " 全部收藏 " counts as the reserved name and "TRIP" as the existing Trip. An
    // order has to name all four groups, and the last row gives just one.
    const struct
    {
        const char *name;
        json body;
        const char *symbol;
    } refused[] = {
        {"another case of a name", groupCommand(++n, revision, "create_group", nullptr, "TRIP"),
         "bookmark_group_name_conflict"},
        {"a system name", groupCommand(++n, revision, "create_group", nullptr, " 全部收藏 "),
         "bookmark_group_name_reserved"},
        {"21 characters",
         groupCommand(++n, revision, "create_group", nullptr, std::string(21, 'a')),
         "bookmark_group_name_too_long"},
        {"a line feed inside", groupCommand(++n, revision, "create_group", nullptr, "a\nb"),
         "bookmark_group_name_invalid"},
        {"only spaces", groupCommand(++n, revision, "create_group", nullptr, "   "),
         "bookmark_group_name_empty"},
        {"a stale revision", groupCommand(++n, revision - 1, "create_group", nullptr, "新"),
         "version_conflict"},
        {"a rename to another's name", groupCommand(++n, revision, "rename_group", trip, "美食"),
         "bookmark_group_name_conflict"},
        {"a rename of an unknown group",
         groupCommand(++n, revision, "rename_group", "bkg-999", "新"), "group_not_found"},
        {"a delete of an unknown group",
         groupCommand(++n, revision, "delete_group", "bkg-999", nullptr), "group_not_found"},
        {"an order missing a group",
         groupCommand(++n, revision, "reorder_groups", nullptr, nullptr, json::array({trip})),
         "invalid_group_order"},
    };
    for (const auto &c : refused) {
        const json data = send(c.body);
        EXPECT_EQ(data["state"], "rejected") << c.name;
        EXPECT_EQ(data["error_symbol"], c.symbol) << c.name;
    }

    // Its own name in another case is a rename like any other.
    EXPECT_EQ(send(groupCommand(++n, revision, "rename_group", trip, "TRIP"))["state"],
              "succeeded");
    json order = json::array();
    const json before = groups();
    // Inserting at the front reverses the list: 旅行, 美食, 稍后再看, TRIP becomes TRIP, 稍后再看, 美食, 旅行. The
    // newest group must therefore come first in the answer.
    for (const json &group : before["groups"])
        order.insert(order.begin(), group["id"]);
    const json reordered =
        send(groupCommand(++n, revision, "reorder_groups", nullptr, nullptr, order));
    ASSERT_EQ(reordered["state"], "succeeded") << reordered.dump();
    EXPECT_EQ(reordered["result"]["groups"][0]["name"], "TRIP");
    // Still four ids long, but the first stands there twice and one group is missing, so checking
    // the length alone would not catch it.
    json repeated = order;
    repeated[1] = repeated[0];
    EXPECT_EQ(send(groupCommand(++n, revision, "reorder_groups", nullptr, nullptr,
                                repeated))["error_symbol"],
              "invalid_group_order");

    // Up to 20 groups; the 21st is refused.
    while (groups()["groups"].size() < 20) {
        // On a line of its own because n is used twice below, for the id and for the name, and C++
        // does not fix the order in which arguments are evaluated.
        ++n;
        // Must be an ASSERT: with a refusal the number of groups would stay below 20 and the loop
        // would not end.
        ASSERT_EQ(send(groupCommand(n, revision, "create_group", nullptr,
                                    "组" + std::to_string(n)))["state"],
                  "succeeded");
    }
    EXPECT_EQ(
        send(groupCommand(++n, revision, "create_group", nullptr, "再来一个"))["error_symbol"],
        "bookmark_group_limit_reached");
}

// One rule on both sides: the stand-in takes two names for the same group
// exactly when the client's keys of them are equal (full case folding in Form C).
TEST_F(StandinBookmarkGroups, TheServiceFoldsNamesAsTheClientKeysThem)
{
    qint64 revision = groups()["revision"];
    int n = 500;
    const struct
    {
        const char *first;
        const char *second;
        // The expected result for both sides, the client's keys and the service's answer. ß folds
        // to "ss", so Straße and STRASSE are one name; İ folds to an i with a combining dot, which
        // is how the second spelling is written. The last pair shows that folding does not drop
        // accents: Rose and Rosé are two names.
        bool same;
    } pairs[] = {
        {"Straße", "STRASSE", true},
        {"ﬁsh", "FISH", true},                               // a ligature unfolds to two letters
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},                        // final sigma
        {"\u212Bngstr\u00F6m", "\u00E5NGSTRO\u0308M", true}, // sign, precomposed, combining
        {"İstanbul", "i\u0307stanbul", true},
        {"Rose", "Ros\u00E9", false},
    };
    // The groups created here stay, so no first name may fold to an earlier one. Seven are added
    // to the three seeded groups, which makes ten and keeps clear of the limit of 20.
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.first);
        const QString first = QString::fromUtf8(p.first);
        const QString second = QString::fromUtf8(p.second);
        EXPECT_EQ(BookmarkGroupName::parse(first).key() == BookmarkGroupName::parse(second).key(),
                  p.same)
            << "the client's keys";
        const json created =
            command(groupCommand(++n, revision, "create_group", nullptr, first.toStdString()))
                .data();
        // The second half of the round needs this group and its revision, so the test stops if it
        // could not be created.
        ASSERT_EQ(created["state"], "succeeded") << created.dump();
        revision = created["result"]["revision"];
        const json again =
            command(groupCommand(++n, revision, "create_group", nullptr, second.toStdString()))
                .data();
        if (p.same) {
            EXPECT_EQ(again["state"], "rejected") << again.dump();
            EXPECT_EQ(again["error_symbol"], "bookmark_group_name_conflict");
        } else {
            ASSERT_EQ(again["state"], "succeeded") << again.dump();
            // The second group was created as well, so the revision has moved again; after a
            // conflict it has not.
            revision = again["result"]["revision"];
        }
    }
}

// Deleting a group takes away the relation and keeps the bookmarks: they are counted as ungrouped
// afterwards.
TEST_F(StandinBookmarkGroups, DeletingAGroupLeavesItsBookmarksUngrouped)
{
    const json before = groups();
    const std::string travel = groupId("旅行");
    const HttpResult deleted =
        command(groupCommand(200, before["revision"], "delete_group", travel, nullptr));
    ASSERT_EQ(deleted.data()["state"], "succeeded");
    const json after = deleted.data()["result"];
    EXPECT_EQ(after["groups"].size(), 2u);
    // The ungrouped count grows by the full count of 旅行, which is 4, including the two bookmarks
    // whose posts no list shows.
    EXPECT_EQ(after["ungrouped_count"].get<qint64>(),
              before["ungrouped_count"].get<qint64>() + before["groups"][0]["count"].get<qint64>());
    // The held post was in the deleted group and must not keep pointing to it.
    EXPECT_EQ(status(standin::kDemoHeldPostId)["group_id"], nullptr);
}

TEST_F(StandinBookmarkGroups, ListsFilterByGroupAndSetUnavailableBookmarksApart)
{
    const std::string travel = groupId("旅行");
    // Fetches the first page of either list. An empty group leaves the filter out and gives the
    // whole list, while the word "ungrouped" goes in the same parameter as a group's id.
    const auto list = [&](const QString &path, const std::string &group) {
        QString query = path + QStringLiteral("?limit=20");
        if (!group.empty())
            query += QStringLiteral("&group_id=") + QString::fromStdString(group);
        const HttpResult answer = http->get(query, session.accessToken);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.data();
    };
    const QString posts = QStringLiteral("/api/v1/me/bookmarks");
    const QString unavailable = QStringLiteral("/api/v1/me/bookmarks/unavailable");

    // The 4 bookmarks counted for 旅行 are split between the two lists: 2 with posts that can be
    // viewed and 2 without.
    const json inTravel = list(posts, travel);
    EXPECT_EQ(inTravel["items"].size(), 2u);
    const json gone = list(unavailable, travel);
    ASSERT_EQ(gone["items"].size(), 2u);
    for (const json &item : gone["items"]) {
        EXPECT_EQ(item["unavailable"], true);
        EXPECT_EQ(item["group_id"], travel);
    }
    // The app reads both lists strictly.
    EXPECT_NO_THROW(bookmarkPageFromJson(gone, &UnavailableBookmark::fromJson));

    // "ungrouped" holds exactly what no group holds.
    const json all = list(posts, "");
    const json ungrouped = list(posts, "ungrouped");
    // Items of this list carry a numeric `id`, which status() takes as it is; the unavailable ones
    // name their post by `post_id`, a string.
    for (const json &item : ungrouped["items"])
        EXPECT_EQ(status(item["id"].get<qint64>())["group_id"], nullptr);
    // Both unavailable bookmarks belong to 旅行, so none is left for this filter.
    EXPECT_EQ(list(unavailable, "ungrouped")["items"].size(), 0u);
    // The full list has three more: two from 旅行 and one from 美食.
    EXPECT_GT(all["items"].size(), ungrouped["items"].size());

    // A bookmark of a post that went away can still be removed.
    const std::string deletedId = gone["items"][0]["post_id"];
    const HttpResult removed = http->json(
        "DELETE",
        QStringLiteral("/api/v1/posts/%1/bookmark").arg(QString::fromStdString(deletedId)),
        json::object(), session.accessToken);
    ASSERT_EQ(removed.status, 200) << removed.body.toStdString();
    EXPECT_EQ(removed.data()["is_bookmarked"], false);
    // One of the two is gone, so the removal reached the group as well as the bookmark.
    EXPECT_EQ(list(unavailable, travel)["items"].size(), 1u);
}

TEST_F(StandinBookmarkGroups, ControlsKeepARemovalAndForgetALookup)
{
    // Switches on one control for the demo account. A failed ASSERT in here leaves the lambda and
    // not the test, which then goes on without the control.
    const auto turn = [&](const char *path, const char *key) {
        const HttpResult set = http->json("PUT", QString::fromLatin1(path),
                                          {{"phone", kCompletePhone.toStdString()}, {key, true}});
        ASSERT_EQ(set.status, 200) << set.body.toStdString();
    };
    turn("/control/bookmark-groups/keep-next-removal", "keep");
    const QString removal = QStringLiteral("/api/v1/posts/20/bookmark");
    // The request is answered normally but says that the bookmark is still there, and the status
    // read afterwards agrees: it was kept, not just reported wrongly.
    EXPECT_EQ(
        http->json("DELETE", removal, json::object(), session.accessToken).data()["is_bookmarked"],
        true);
    EXPECT_EQ(status(20)["bookmarked"], true);
    EXPECT_EQ(
        http->json("DELETE", removal, json::object(), session.accessToken).data()["is_bookmarked"],
        false)
        << "only the next one";

    const qint64 revision = groups()["revision"];
    const HttpResult created =
        command(groupCommand(300, revision, "create_group", nullptr, "新分组"));
    ASSERT_EQ(created.data()["state"], "succeeded");
    turn("/control/bookmark-groups/forget-next-lookup", "forget");
    const QString lookup =
        QStringLiteral("/api/v1/membership/operations/") + QString::fromStdString(uuid(300));
    // The first lookup is answered as if the operation were unknown and the second finds it, so
    // the record itself was not touched.
    EXPECT_EQ(http->get(lookup, session.accessToken).data()["state"], "not_found");
    EXPECT_EQ(http->get(lookup, session.accessToken).data()["state"], "succeeded");
    // The very same command again answers what was recorded, applied once.
    EXPECT_EQ(command(groupCommand(300, revision, "create_group", nullptr, "新分组")).data(),
              created.data());
    // One step up in total: the repeated command did not create a second group, and its answer was
    // not the name conflict that running it again would have met.
    EXPECT_EQ(groups()["revision"], revision + 1);
}

} // namespace
