/*
 * These tests run the bookmark group controller against a fake HTTP server, through the real
 * network repository. A command goes out as a POST with its own operation id and the revision of
 * the held snapshot; its answer either settles it or leaves it pending, and a pending one blocks
 * further commands until a lookup clears it. Snapshots are compared by revision, so late or older
 * data cannot overwrite newer data. Removing a bookmark has its own pending state, settled by a
 * status check, and shares the same submission gate. Replies must be queued before the call that
 * needs them.
 */
#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kCommands = QStringLiteral("/api/v1/me/bookmark-groups/commands");

// A group list with g1 and g2. The first name can be varied so that a test can tell which of two
// snapshots was taken, even when their revisions are equal.
Json snapshot(qint64 revision, const std::string &firstName = "旅行")
{
    return {{"groups", Json::array({{{"id", "g1"}, {"name", firstName}, {"count", 2}},
                                    {{"id", "g2"}, {"name", "美食"}, {"count", 1}}})},
            {"revision", revision},
            {"group_limit", 20},
            {"can_reorder", true},
            {"management_notice", nullptr},
            {"ungrouped_count", 5},
            {"total_count", 2}};
}

// The answer to a move command. The kind is fixed, so group commands use succeeded() further down,
// which copies the kind from the request. Without a result the field is present but null.
Json outcome(const std::string &operationId, const std::string &state,
             std::optional<Json> result = std::nullopt, Json errorSymbol = nullptr)
{
    return {{"operation_id", operationId},
            {"kind", "move_bookmark"},
            {"state", state},
            {"result", result ? *result : Json(nullptr)},
            {"error_symbol", errorSymbol}};
}

class BookmarkGroupControllerTest : public ImRestTest
{
protected:
    std::unique_ptr<ProviderContainer> container;
    // Declared after the container so that it is destroyed first; the subscription must not
    // outlive the container it listens to.
    std::optional<ProviderSubscription> held;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            bookmarkGroupRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<BookmarkGroupRepository>(
                    std::make_shared<NetworkBookmarkGroupRepository>(client));
            }),
        });
        held.emplace(container->listen(bookmarkGroupControllerProvider, [](const auto &...) {}));
    }

    // Looked up on each call, because a change of account replaces the controller and a stored
    // reference would point to the old one.
    BookmarkGroupController &controller()
    {
        return container->read(bookmarkGroupControllerProvider.notifier());
    }
    const BookmarkGroupControllerState &state()
    {
        return container->read(bookmarkGroupControllerProvider);
    }
    // Brings the controller to a known revision. It adds one GET to the server's count, which
    // later checks on that count include.
    void load(qint64 revision)
    {
        server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(revision)));
        runTask(controller().reload());
        ASSERT_TRUE(state().snapshot);
    }
    // The operation id of the last command sent.
    std::string lastOperationId()
    {
        const auto sent = server.requestsTo("POST", kCommands);
        if (sent.isEmpty())
            return {};
        return sent.last().jsonBody()["operation_id"].get<std::string>();
    }
    // A move whose POST never answers: after the client's time-out it is pending.
    void leaveAMovePending()
    {
        server.enqueue("POST", kCommands, FakeReply::held());
        TaskProbe<bool> moving(
            controller().move(std::nullopt, QStringLiteral("15"), QStringLiteral("g1")));
        // The clock may only move once the request has reached the server; otherwise the time-out
        // could pass before there is a request to time out.
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
        EXPECT_TRUE(controller().busy());
        advance(16s);
        ASSERT_TRUE(waitUntil([&] { return moving.done(); }));
        // False here means "not known to have succeeded". The service may still have carried out
        // the move, which is why it stays pending.
        EXPECT_FALSE(moving.value());
    }
};

TEST_F(BookmarkGroupControllerTest, AReadOvertakenByANewerOneChangesNothing)
{
    server.enqueue("GET", kGroups, FakeReply::held());
    TaskProbe<void> older(controller().reload());
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(state().loading);

    // The second read starts while the first is held, and it alone decides the state: loading ends
    // with it even though the older request is still open.
    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(5, "新")));
    runTask(controller().reload());
    EXPECT_EQ(state().snapshot->revision, 5);
    EXPECT_FALSE(state().loading);

    // The older read now brings revision 4. It finishes normally, but the name from revision 5
    // stays.
    server.release(FakeReply::envelope(snapshot(4, "旧")));
    ASSERT_TRUE(waitUntil([&] { return older.done(); }));
    EXPECT_EQ(state().snapshot->groups.first().name, QStringLiteral("新"));

    // A failed read keeps the snapshot and says why.
    server.enqueue("GET", kGroups,
                   FakeReply::envelope(nullptr, 50001, QStringLiteral("服务繁忙"), 200));
    runTask(controller().reload());
    EXPECT_EQ(state().loadError, QStringLiteral("服务繁忙"));
    EXPECT_EQ(state().snapshot->revision, 5);
    // A snapshot is still held, but after a failed read it may be out of date, so no command may
    // be based on it.
    EXPECT_FALSE(controller().submissionGateOpen());
}

TEST_F(BookmarkGroupControllerTest, AMoveThatCannotBeSentSendsNothing)
{
    // Without a snapshot there is no revision to send and no group list to check the target
    // against.
    EXPECT_FALSE(
        runTask(controller().move(std::nullopt, QStringLiteral("15"), QStringLiteral("g1"))))
        << "no snapshot yet";
    load(3);
    // An empty from or target stands for "no group". These moves are either pointless or aim at
    // something that the held snapshot does not contain.
    const struct
    {
        const char *name;
        std::optional<QString> from;
        QString postId;
        std::optional<QString> target;
    } refused[] = {
        {"no group to no group", std::nullopt, QStringLiteral("15"), std::nullopt},
        {"a group to itself", QStringLiteral("g1"), QStringLiteral("15"), QStringLiteral("g1")},
        {"an unknown target", std::nullopt, QStringLiteral("15"), QStringLiteral("g9")},
        {"no post", std::nullopt, QString(), QStringLiteral("g1")},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(runTask(controller().move(c.from, c.postId, c.target))) << c.name;
    EXPECT_EQ(server.count("POST", kCommands), 0);
    // The refusal is silent: the caller sees only false, and no message is left in the state.
    EXPECT_EQ(state().errorMessage, std::nullopt);
}

TEST_F(BookmarkGroupControllerTest, ASucceededMoveAdoptsItsResultAndReloads)
{
    load(3);
    // The handler copies the operation id from the request, since an answer with another id would
    // not be accepted.
    server.on("POST", kCommands, [](const RecordedRequest &request) {
        return FakeReply::envelope(
            outcome(request.jsonBody()["operation_id"], "succeeded", snapshot(4)));
    });
    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(4)));
    EXPECT_TRUE(
        runTask(controller().move(QStringLiteral("g2"), QStringLiteral("15"), std::nullopt)));

    const Json body = server.requestsTo("POST", kCommands).first().jsonBody();
    // The pattern of a random (version 4) UUID in lower case: the third block starts with 4 and
    // the fourth with 8, 9, a or b.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid.match(QString::fromStdString(body["operation_id"])).hasMatch());
    // The revision is the one held when the command was sent, which lets the service notice that
    // the list has changed since.
    EXPECT_EQ(body["expected_revision"], 3);
    // Moving out of all groups sends an explicit null as the target.
    EXPECT_EQ(body["target_group_id"], nullptr);
    EXPECT_EQ(state().snapshot->revision, 4);
    EXPECT_EQ(state().successMessage, QStringLiteral("已保存"));
    EXPECT_EQ(state().pending, std::nullopt);
    // One GET comes from load() and one follows the success. The result was already adopted from
    // the answer; the reload confirms it.
    EXPECT_EQ(server.count("GET", kGroups), 2) << "the reload after the success";
    EXPECT_TRUE(controller().submissionGateOpen());
}

TEST_F(BookmarkGroupControllerTest, ATimedOutMoveStaysPendingAndRefusesEverythingElse)
{
    load(3);
    leaveAMovePending();
    EXPECT_EQ(state().errorMessage, QStringLiteral("结果待确认，请核对原操作，暂勿重复提交"));
    ASSERT_TRUE(state().pending);
    EXPECT_FALSE(controller().submissionGateOpen());
    // A different post and a different group are refused as well: the pending command blocks all
    // moves, not just a repeat of itself.
    EXPECT_FALSE(
        runTask(controller().move(std::nullopt, QStringLiteral("20"), QStringLiteral("g2"))));
    EXPECT_FALSE(runTask(controller().retryOriginal())) << "not before a lookup said not found";
    EXPECT_EQ(server.count("POST", kCommands), 1);

    // The lookup knows it, but its result is older than the command.
    const std::string operationId = lastOperationId();
    const QString lookup =
        QStringLiteral("/api/v1/membership/operations/") + QString::fromStdString(operationId);
    // The command was sent with revision 3, so a success that carries revision 2 cannot contain
    // its effect. It is not adopted, and the move stays pending.
    server.enqueue("GET", lookup,
                   FakeReply::envelope(outcome(operationId, "succeeded", snapshot(2))));
    EXPECT_FALSE(runTask(controller().checkOperation()));
    EXPECT_EQ(state().errorMessage, QStringLiteral("操作结果缺少有效版本，请继续核对"));
    EXPECT_TRUE(state().pending);
    EXPECT_EQ(state().snapshot->revision, 3);

    // Still processing, then known.
    server.enqueue("GET", lookup, FakeReply::envelope(outcome(operationId, "accepted")));
    EXPECT_FALSE(runTask(controller().checkOperation()));
    EXPECT_EQ(state().errorMessage, QStringLiteral("结果仍待确认，请稍后核对"));
    server.enqueue("GET", lookup,
                   FakeReply::envelope(outcome(operationId, "succeeded", snapshot(4))));
    // Queued before the check, because settling the move starts a reload at once.
    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(4)));
    EXPECT_TRUE(runTask(controller().checkOperation()));
    EXPECT_EQ(state().pending, std::nullopt);
    EXPECT_EQ(state().successMessage, QStringLiteral("已保存"));
}

TEST_F(BookmarkGroupControllerTest, NotFoundAllowsResendingTheIdenticalCommand)
{
    load(3);
    leaveAMovePending();
    // The raw bytes are kept so that the retry can be compared as a whole and not field by field.
    const QByteArray firstBody = server.requestsTo("POST", kCommands).first().body;
    const std::string operationId = lastOperationId();
    const QString lookup =
        QStringLiteral("/api/v1/membership/operations/") + QString::fromStdString(operationId);

    // Only this answer opens the way to a retry. The move stays pending, but pendingNotFound is
    // set and retryOriginal() may now send it again.
    server.enqueue("GET", lookup,
                   FakeReply::envelope(
                       {{"operation_id", operationId}, {"kind", nullptr}, {"state", "not_found"}}));
    EXPECT_FALSE(runTask(controller().checkOperation()));
    EXPECT_TRUE(state().pendingNotFound);
    EXPECT_EQ(state().errorMessage, QStringLiteral("未找到原操作，可按原内容重试"));

    server.enqueue("POST", kCommands,
                   FakeReply::envelope(outcome(operationId, "succeeded", snapshot(4))));
    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(4)));
    EXPECT_TRUE(runTask(controller().retryOriginal()));
    const auto sent = server.requestsTo("POST", kCommands);
    ASSERT_EQ(sent.size(), 2);
    // With the same id the service can recognise the command if the first one arrives after all. A
    // fresh id could make the move happen twice.
    EXPECT_EQ(sent[1].body, firstBody) << "same operation id, same expected revision";
    EXPECT_FALSE(state().pendingNotFound);
    EXPECT_EQ(state().pending, std::nullopt);
}

TEST_F(BookmarkGroupControllerTest, AnswersThatSettleNothingOrRefuseTheMove)
{
    load(3);
    using Answer = std::function<FakeReply(const std::string &operationId)>;
    // Builds an answer that rejects whatever command it receives, with the given symbol. The id is
    // filled in per request.
    const auto rejected = [](Json symbol) -> Answer {
        return [symbol](const std::string &id) {
            return FakeReply::envelope(outcome(id, "rejected", std::nullopt, symbol));
        };
    };
    // The first four answers do not say what happened to this very command, so it stays pending.
    // The other five are definite refusals: they end it, and the symbol or the server's text
    // selects the message.
    const struct
    {
        const char *name;
        Answer answer;
        QString message;
        bool stillPending;
    } cases[] = {
        {"another operation's answer",
         [](const std::string &) {
             return FakeReply::envelope(outcome("someone-else", "succeeded", snapshot(4)));
         },
         QStringLiteral("操作结果不匹配，请继续核对"), true},
        {"unknown",
         [](const std::string &id) { return FakeReply::envelope(outcome(id, "unknown")); },
         QStringLiteral("结果仍待确认，请稍后核对"), true},
        {"an unreadable answer",
         [](const std::string &) { return FakeReply::envelope(Json::array()); },
         QStringLiteral("结果待确认，请核对原操作，暂勿重复提交"), true},
        {"a server error", [](const std::string &) { return FakeReply::raw(502); },
         QStringLiteral("结果待确认，请核对原操作，暂勿重复提交"), true},
        {"a version conflict", rejected("version_conflict"),
         QStringLiteral("分组或权益已变化，请查看最新状态后修正草稿"), false},
        {"a name conflict", rejected("group_name_duplicate"),
         QStringLiteral("已有同名分组，请换个名称"), false},
        {"a full account", rejected("group_limit_reached"),
         QStringLiteral("已达到当前分组总数上限"), false},
        {"a rejection without a symbol", rejected(nullptr),
         QStringLiteral("本次操作未保存，请查看最新状态后重试"), false},
        {"a refused request",
         [](const std::string &) {
             // An error code with HTTP 400 is a decision by the service, unlike the bare 502
             // above, which leaves the outcome open. Its text is shown as it is.
             return FakeReply::envelope(nullptr, 40001, QStringLiteral("参数错误"), 400);
         },
         QStringLiteral("参数错误"), false},
    };
    // A standing reply, since the number of reloads differs from case to case.
    server.on("GET", kGroups, FakeReply::envelope(snapshot(3)));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Copied so that the handler owns its answer; on() replaces the handler of the previous
        // case.
        const Answer answer = c.answer;
        server.on("POST", kCommands, [answer](const RecordedRequest &request) {
            return answer(request.jsonBody()["operation_id"]);
        });
        const int readsBefore = server.count("GET", kGroups);
        EXPECT_FALSE(
            runTask(controller().move(std::nullopt, QStringLiteral("15"), QStringLiteral("g1"))));
        EXPECT_EQ(state().errorMessage, c.message);
        EXPECT_EQ(state().pending.has_value(), c.stillPending);
        // A settled refusal reads the groups again; an open question does not.
        EXPECT_EQ(server.count("GET", kGroups) - readsBefore, c.stillPending ? 0 : 1);
        if (state().pending) {
            // Settle it so the next case may send: the lookup says it was rejected.
            const QString lookup = QStringLiteral("/api/v1/membership/operations/") +
                                   QString::fromStdString(lastOperationId());
            // The lookup repeats the pending operation's id with "rejected". checkOperation()
            // returns false because nothing was saved, yet the move is settled.
            server.enqueue("GET", lookup,
                           FakeReply::envelope(outcome(lastOperationId(), "rejected")));
            EXPECT_FALSE(runTask(controller().checkOperation()));
            ASSERT_FALSE(state().pending);
        }
        // Each case has to leave the gate open, or the next move would be refused without a
        // request and the test would check nothing.
        ASSERT_TRUE(controller().submissionGateOpen());
    }
}

TEST_F(BookmarkGroupControllerTest, AnOlderSucceededResultDoesNotReplaceANewerSnapshot)
{
    load(3);
    server.on("POST", kCommands, [](const RecordedRequest &request) {
        return FakeReply::envelope(
            outcome(request.jsonBody()["operation_id"], "succeeded", snapshot(3, "旧")));
    });
    // Meanwhile the groups moved on elsewhere: the reload after the success shows it.
    server.enqueue("GET", kGroups, FakeReply::held());
    TaskProbe<bool> moving(
        controller().move(std::nullopt, QStringLiteral("15"), QStringLiteral("g1")));
    // A held request at this point is the GET, so the POST has been answered and its result
    // already handled.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Equal revisions are accepted: both are 3, and the name changes from 旅行 to 旧. Only a lower
    // revision is refused.
    EXPECT_EQ(state().snapshot->groups.first().name, QStringLiteral("旧"))
        << "a result of the same revision is taken";
    server.release(FakeReply::envelope(snapshot(6, "新")));
    ASSERT_TRUE(waitUntil([&] { return moving.done(); }));
    EXPECT_TRUE(moving.value());
    EXPECT_EQ(state().snapshot->revision, 6);

    // A read that lands while the next command runs brings revision 8; the
    // command's own result (7) is then older than what is held.
    server.enqueue("POST", kCommands, FakeReply::held());
    TaskProbe<bool> second(
        controller().move(QStringLiteral("g1"), QStringLiteral("15"), QStringLiteral("g2")));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(8)));
    // An ordinary read is allowed while a command runs. It raises the held revision from 6 to 8
    // without touching the command.
    runTask(controller().reload());
    EXPECT_EQ(state().snapshot->revision, 8);

    // Queued before the POST is released, because the reload starts as soon as the command's
    // answer has been handled.
    server.enqueue("GET", kGroups, FakeReply::held());
    server.release(
        FakeReply::envelope(outcome(lastOperationId(), "succeeded", snapshot(7, "较旧"))));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(state().snapshot->revision, 8);
    // 旅行 came with revision 8, so the 较旧 of revision 7 was not taken. The command still counts as
    // a success, since only its snapshot was out of date.
    EXPECT_EQ(state().snapshot->groups.first().name, QStringLiteral("旅行"));
    EXPECT_EQ(state().successMessage, QStringLiteral("已保存"));
    server.release(FakeReply::envelope(snapshot(9)));
    ASSERT_TRUE(waitUntil([&] { return second.done(); }));
    EXPECT_TRUE(second.value());
    EXPECT_EQ(state().snapshot->revision, 9) << "the reload decides";
}

TEST_F(BookmarkGroupControllerTest, AnotherAccountGetsAnEmptyControllerAndTheOldOneHearsNothing)
{
    load(3);
    server.enqueue("POST", kCommands, FakeReply::held());
    TaskProbe<bool> moving(
        controller().move(std::nullopt, QStringLiteral("15"), QStringLiteral("g1")));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Kept for its address alone. The object may be gone after the account changes, so it must not
    // be dereferenced.
    const BookmarkGroupController *old = &controller();

    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"), SessionStore::Persist::No);
    // The new session has user id 43 instead of 42, which gives a new controller with a default
    // state: nothing from the first account is carried over.
    EXPECT_NE(&controller(), old);
    EXPECT_EQ(state(), BookmarkGroupControllerState{});

    // The old account's command is answered after the switch. Its task still has to finish, but it
    // reports false and leaves the new state alone.
    server.release(FakeReply::envelope(outcome(lastOperationId(), "succeeded", snapshot(4))));
    ASSERT_TRUE(waitUntil([&] { return moving.done(); }));
    EXPECT_FALSE(moving.value());
    EXPECT_EQ(state(), BookmarkGroupControllerState{});
    EXPECT_EQ(server.count("GET", kGroups), 1) << "no reload for the old account";
}

// Makes count groups named 组1, 组2 and so on, under a fixed limit of 20. A count of 20 therefore
// gives a full account.
Json groupsSnapshot(int count, qint64 revision = 3)
{
    Json groups = Json::array();
    for (int i = 1; i <= count; ++i)
        groups.push_back({{"id", "g" + std::to_string(i)}, {"name", "组" + std::to_string(i)}});
    return {{"groups", groups},
            {"revision", revision},
            {"group_limit", 20},
            {"can_reorder", true},
            {"total_count", count}};
}

// Echoes the id and the kind of the request, so one handler can answer different commands in turn.
Json succeeded(const Json &sent, Json result)
{
    return {{"operation_id", sent["operation_id"]},
            {"kind", sent["kind"]},
            {"state", "succeeded"},
            {"result", std::move(result)},
            {"error_symbol", nullptr}};
}

// Names are compared after trimming, so " 美食 " collides with g2 and "  旅行 " is no change for g1.
// An order must contain each held id exactly once and differ from the present one. Whatever fails
// these checks is refused before a request is made.
TEST_F(BookmarkGroupControllerTest, GroupCommandsThatCannotBeSentSendNothing)
{
    load(3); // 旅行 (g1), 美食 (g2)
    using Attempt = std::function<QCoro::Task<bool>(BookmarkGroupController &)>;
    const struct
    {
        const char *name;
        Attempt attempt;
    } refused[] = {
        {"an empty name", [](auto &c) { return c.create(QStringLiteral("   ")); }},
        {"a name taken", [](auto &c) { return c.create(QStringLiteral(" 美食 ")); }},
        {"a system name", [](auto &c) { return c.create(QStringLiteral("未分组")); }},
        {"a rename to the same trimmed name",
         [](auto &c) { return c.rename(QStringLiteral("g1"), QStringLiteral("  旅行 ")); }},
        {"a rename to another group's name",
         [](auto &c) { return c.rename(QStringLiteral("g1"), QStringLiteral("美食")); }},
        {"a rename of an unknown group",
         [](auto &c) { return c.rename(QStringLiteral("g9"), QStringLiteral("新")); }},
        {"a delete of an unknown group",
         [](auto &c) { return c.deleteGroup(QStringLiteral("g9")); }},
        {"the same order",
         [](auto &c) {
             return c.reorder({QStringLiteral("g1"), QStringLiteral("g2")});
         }},
        {"a missing id", [](auto &c) { return c.reorder({QStringLiteral("g2")}); }},
        {"a repeated id",
         [](auto &c) {
             return c.reorder({QStringLiteral("g2"), QStringLiteral("g2")});
         }},
        {"an unknown id",
         [](auto &c) {
             return c.reorder({QStringLiteral("g2"), QStringLiteral("g9")});
         }},
        {"an extra id",
         [](auto &c) {
             return c.reorder({QStringLiteral("g2"), QStringLiteral("g1"), QStringLiteral("g3")});
         }},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // The whole state is compared, so a refused attempt may not leave a message, a pending
        // command or a busy flag behind.
        const BookmarkGroupControllerState before = state();
        EXPECT_FALSE(runTask(c.attempt(controller())));
        EXPECT_EQ(state(), before);
    }
    EXPECT_EQ(server.count("POST", kCommands), 0);

    // At the limit nothing is created, whatever the name.
    server.enqueue("GET", kGroups, FakeReply::envelope(groupsSnapshot(20)));
    runTask(controller().reload());
    EXPECT_FALSE(controller().canCreate());
    // The name itself would be acceptable; only the count of 20 against the limit of 20 stops it.
    EXPECT_FALSE(runTask(controller().create(QStringLiteral("第二十一"))));
    EXPECT_EQ(server.count("POST", kCommands), 0);
}

TEST_F(BookmarkGroupControllerTest, GroupCommandsGoOutWithTheParsedNameAndTheHeldRevision)
{
    // The first group has a Latin name here, because the rename below changes nothing but its
    // case. It also leaves 旅行 free for the create.
    server.enqueue("GET", kGroups, FakeReply::envelope(snapshot(3, "Trip")));
    runTask(controller().reload());
    // Every command gets the same list at revision 4, whatever it asked for. That is why g2 can
    // still be reordered after it was deleted.
    server.on("POST", kCommands, [](const RecordedRequest &request) {
        return FakeReply::envelope(succeeded(request.jsonBody(), snapshot(4, "Trip")));
    });
    server.on("GET", kGroups, FakeReply::envelope(snapshot(4, "Trip")));

    // Another case of its own name is a change the service may take.
    EXPECT_TRUE(runTask(controller().rename(QStringLiteral("g1"), QStringLiteral(" TRIP "))));
    EXPECT_TRUE(runTask(controller().create(QStringLiteral("  旅行  "))));
    EXPECT_TRUE(runTask(controller().deleteGroup(QStringLiteral("g2"))));
    EXPECT_TRUE(runTask(controller().reorder({QStringLiteral("g2"), QStringLiteral("g1")})));

    const auto sent = server.requestsTo("POST", kCommands);
    ASSERT_EQ(sent.size(), 4);
    // Fields that a kind does not use are expected as null. The revision is 3 for the first
    // command and 4 for the rest, because the first answer brought revision 4. The names are the
    // trimmed ones, for example "TRIP" from " TRIP ".
    const struct
    {
        const char *kind;
        Json groupId;
        Json name;
        Json orderedIds;
        qint64 revision;
    } expected[] = {
        {"rename_group", "g1", "TRIP", nullptr, 3},
        {"create_group", nullptr, "旅行", nullptr, 4},
        {"delete_group", "g2", nullptr, nullptr, 4},
        {"reorder_groups", nullptr, nullptr, Json::array({"g2", "g1"}), 4},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].kind);
        const Json body = sent[i].jsonBody();
        EXPECT_EQ(body["kind"], expected[i].kind);
        EXPECT_EQ(body["group_id"], expected[i].groupId);
        EXPECT_EQ(body["name"], expected[i].name);
        EXPECT_EQ(body["ordered_ids"], expected[i].orderedIds);
        EXPECT_EQ(body["expected_revision"], expected[i].revision);
        // The body has eight fields for each kind, so an added or dropped one is noticed even if
        // it is not compared above.
        EXPECT_EQ(body.size(), 8u);
    }
    EXPECT_EQ(state().successMessage, QStringLiteral("已保存"));
}

TEST_F(BookmarkGroupControllerTest, ARejectedCreateSaysWhyAndFreesTheGate)
{
    load(3);
    server.on("POST", kCommands, [](const RecordedRequest &request) {
        // Starts from the success shape and overwrites the state, which keeps the id and the kind
        // matching the request.
        Json answer = succeeded(request.jsonBody(), nullptr);
        answer["state"] = "rejected";
        answer["error_symbol"] = "bookmark_group_name_conflict";
        return FakeReply::envelope(answer);
    });
    server.on("GET", kGroups, FakeReply::envelope(snapshot(3)));
    EXPECT_FALSE(runTask(controller().create(QStringLiteral("Trip"))));
    // The same message as for group_name_duplicate in the table above: two symbols lead to one
    // text. The local check could not catch this, as no held group is called Trip.
    EXPECT_EQ(state().errorMessage, QStringLiteral("已有同名分组，请换个名称"));
    EXPECT_FALSE(state().pending);
    EXPECT_TRUE(controller().submissionGateOpen());
}

class BookmarkRemovalTest : public BookmarkGroupControllerTest
{
protected:
    // Both paths are fixed to post 15. The removal is a DELETE on the post, while the check is a
    // GET on the user's own bookmarks.
    const QString removal = QStringLiteral("/api/v1/posts/15/bookmark");
    const QString status = QStringLiteral("/api/v1/me/bookmarks/15/status");

    // The answer of the status check. The post id can be changed to make an answer that belongs to
    // another post.
    Json relation(bool bookmarked, const char *postId = "15")
    {
        return {{"post_id", postId}, {"bookmarked", bookmarked}, {"group_id", nullptr}};
    }
};

TEST_F(BookmarkRemovalTest, StillBookmarkedKeepsItPendingAndOnlyACheckAllowsARetry)
{
    load(3);
    server.on("GET", kGroups, FakeReply::envelope(snapshot(3)));
    // The request succeeds, but the answer says that the post is still bookmarked. That is taken
    // neither as done nor as refused, so the removal stays pending.
    server.enqueue("DELETE", removal, FakeReply::envelope({{"is_bookmarked", true}}));
    EXPECT_FALSE(runTask(controller().unfavorite(QStringLiteral("15"))));
    EXPECT_EQ(state().pendingUnfavorite, QStringLiteral("15"));
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("结果待确认，请核对收藏状态"));
    EXPECT_FALSE(state().unfavoriting);

    // Nothing else starts while it is unsettled.
    EXPECT_FALSE(runTask(controller().retryUnfavorite()));
    EXPECT_FALSE(runTask(controller().unfavorite(QStringLiteral("16"))));
    EXPECT_FALSE(runTask(controller().deleteGroup(QStringLiteral("g1"))));
    EXPECT_EQ(server.count("DELETE", removal), 1);

    // A check answering about another post settles nothing.
    server.enqueue("GET", status, FakeReply::envelope(relation(true, "16")));
    EXPECT_FALSE(runTask(controller().checkUnfavorite()));
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("收藏核对结果不匹配"));
    // The mismatched answer said "bookmarked", but about post 16, so it does not permit a retry
    // either.
    EXPECT_FALSE(runTask(controller().retryUnfavorite()));

    // Now the answer is about post 15. The check returns false since the bookmark remains, but it
    // sets the flag that retryUnfavorite() needs.
    server.enqueue("GET", status, FakeReply::envelope(relation(true)));
    EXPECT_FALSE(runTask(controller().checkUnfavorite()));
    EXPECT_TRUE(state().unfavoriteStillBookmarked);

    server.enqueue("DELETE", removal, FakeReply::envelope({{"is_bookmarked", false}}));
    EXPECT_TRUE(runTask(controller().retryUnfavorite()));
    EXPECT_FALSE(state().pendingUnfavorite);
    // A successful retry clears the flag together with the pending post, so the permission does
    // not carry over to a later removal.
    EXPECT_FALSE(state().unfavoriteStillBookmarked);
    EXPECT_EQ(server.count("DELETE", removal), 2);
}

TEST_F(BookmarkRemovalTest, ARefusalClearsItAndAnyOtherFailureKeepsIt)
{
    load(3);
    server.on("GET", kGroups, FakeReply::envelope(snapshot(3)));
    // An error code inside a 200 answer is a decision by the service. The removal is over, the
    // gate is free for the next one, and the server's text is shown.
    server.enqueue("DELETE", removal,
                   FakeReply::envelope(nullptr, 40401, QStringLiteral("收藏不存在"), 200));
    EXPECT_FALSE(runTask(controller().unfavorite(QStringLiteral("15"))));
    EXPECT_FALSE(state().pendingUnfavorite);
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("收藏不存在"));

    // A 502 says nothing about whether the bookmark was removed, so the post stays pending, with a
    // message that warns against sending it again.
    server.enqueue("DELETE", removal, FakeReply::raw(502));
    EXPECT_FALSE(runTask(controller().unfavorite(QStringLiteral("15"))));
    EXPECT_EQ(state().pendingUnfavorite, QStringLiteral("15"));
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("取消收藏结果待确认，请勿重复提交"));
    EXPECT_FALSE(controller().submissionGateOpen());

    // A check that fails itself changes only the message. The question is still open and can be
    // checked again.
    server.enqueue("GET", status, FakeReply::raw(502));
    EXPECT_FALSE(runTask(controller().checkUnfavorite()));
    EXPECT_EQ(state().unfavoriteMessage, QStringLiteral("暂时无法核对收藏状态，请稍后重试"));
    EXPECT_EQ(state().pendingUnfavorite, QStringLiteral("15"));

    // The check that finds it gone settles it and reads the groups again.
    const int readsBefore = server.count("GET", kGroups);
    server.enqueue("GET", status, FakeReply::envelope(relation(false)));
    // True because the bookmark is gone, whichever request removed it. The old message is cleared
    // too, so no warning remains for a settled removal.
    EXPECT_TRUE(runTask(controller().checkUnfavorite()));
    EXPECT_FALSE(state().pendingUnfavorite);
    EXPECT_FALSE(state().unfavoriteMessage);
    EXPECT_EQ(server.count("GET", kGroups), readsBefore + 1);
    EXPECT_TRUE(controller().submissionGateOpen());
}

} // namespace
