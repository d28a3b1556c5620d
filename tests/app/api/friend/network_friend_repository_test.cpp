/*
 * Checks the friend repository from the outside: the requests it sends, what it decodes, and how
 * it uses the list cache. A list page is looked up in the cache by the account in the token; a
 * stored entity tag goes out as If-None-Match, and a 304 is answered from the stored page. The
 * token and the session scope are read through callbacks into the fixture, so a case can change
 * either while a request is under way and see the page refused. Bad arguments are to fail before
 * anything is sent.
 */
#include "app/utils/argument_error.h"
#include "friend_test_world.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kFriends = QStringLiteral("/api/v1/friends");

// A cache that hands out what the test put in it and notes removals.
class ScriptedFriendCache final : public FriendListCacheStore
{
public:
    // One entry serves whatever request is asked for, because read ignores its argument.
    std::optional<FriendListCacheEntry> entry;
    int removals = 0;
    QList<qint64> clearedAccounts;

    QCoro::Task<std::optional<FriendListCacheEntry>> read(FriendListCacheRequest) override
    {
        return answer(entry);
    }
    // Not a coroutine itself: the entry is replaced during the call, and the task returned is
    // already free of work. The removals below behave the same way.
    QCoro::Task<> write(FriendListCacheRequest, FriendListCacheEntry next) override
    {
        entry = std::move(next);
        return done();
    }
    QCoro::Task<> remove(FriendListCacheRequest) override
    {
        ++removals;
        entry.reset();
        return done();
    }
    QCoro::Task<> clearAccount(qint64 accountId) override
    {
        clearedAccounts.append(accountId);
        entry.reset();
        return done();
    }

private:
    // Takes the entry by value, so the coroutine holds its own copy and later changes to the
    // member don't reach a read already answered.
    static QCoro::Task<std::optional<FriendListCacheEntry>>
    answer(std::optional<FriendListCacheEntry> entry)
    {
        co_return entry;
    }
    static QCoro::Task<> done() { co_return; }
};

class FriendRepositoryTest : public FriendRestTest
{
protected:
    // Uses the base fixture's preferences-backed cache. A case may put another repository here,
    // and fetch() then uses that one.
    std::shared_ptr<NetworkFriendRepository> repository = makeRepository(cache);

    CursorPage<FriendSummary> fetch(const QString &cursor = {}, const QString &keyword = {})
    {
        return runTask(repository->fetchFriends(cursor, keyword));
    }
    // Needs at least one recorded request, since last() on an empty list is not allowed.
    const RecordedRequest &last() const { return server.requests().last(); }
    static QStringList ids(const CursorPage<FriendSummary> &page)
    {
        QStringList out;
        for (const FriendSummary &f : page.items)
            out.append(QString::number(f.friendUserId));
        return out;
    }
};

TEST_F(FriendRepositoryTest, AnUnchangedListIsReadFromTheCacheOnA304)
{
    // The blanks around the tag are part of the header sent here; the next request has to return
    // it without them.
    server.enqueue(
        "GET", kFriends,
        FakeReply::envelope(friendPage(1, 2, true, "c2")).withHeader("ETag", " \"v1\" "));
    // Cursor and keyword are trimmed for the cache key as well as for the query, which is why the
    // unpadded call below finds this entry.
    const CursorPage<FriendSummary> first = fetch(QStringLiteral(" c1 "), QStringLiteral(" 王 "));
    EXPECT_EQ(ids(first), (QStringList{"1", "2"}));
    EXPECT_EQ(last().query.queryItemValue("keyword", QUrl::FullyDecoded), QStringLiteral("王"));
    EXPECT_EQ(last().query.queryItemValue("cursor"), QStringLiteral("c1"));
    EXPECT_EQ(last().query.queryItemValue("limit"), QStringLiteral("50"));
    EXPECT_FALSE(last().header("if-none-match"));

    // The 304 brings no page, so the equal result further down can come only from the cache.
    server.enqueue("GET", kFriends, FakeReply::raw(304));
    const CursorPage<FriendSummary> again = fetch(QStringLiteral("c1"), QStringLiteral("王"));
    EXPECT_EQ(last().header("if-none-match"), QByteArray("\"v1\""));
    EXPECT_EQ(again, first);

    // Another request of the account has an entry of its own.
    server.enqueue("GET", kFriends, FakeReply::envelope(friendPage(3, 1)));
    // No cursor and no keyword make a different signature, so the tag of the first page must not
    // be sent.
    fetch();
    EXPECT_FALSE(last().header("if-none-match"));
    EXPECT_FALSE(last().query.hasQueryItem("keyword"));
    EXPECT_FALSE(last().query.hasQueryItem("cursor"));
}

TEST_F(FriendRepositoryTest, A304DecodesACachedPageWithListInsteadOfItems)
{
    // Has to match the request that fetch() forms: account 7 from the token, no keyword, no cursor
    // and the default limit of 50. Any difference would miss the entry.
    const FriendListCacheRequest request{7, QString(), QString(), 50};
    Json data = friendPage(4, 2);
    data["list"] = data["items"];
    data.erase("items");
    // Written straight to the cache, because the entry has to exist before the first request for
    // its tag to be sent.
    runTask(cache->write(request, FriendListCacheEntry{data, QStringLiteral("\"v9\"")}));
    server.enqueue("GET", kFriends, FakeReply::raw(304));
    EXPECT_EQ(ids(fetch()), (QStringList{"4", "5"}));
    EXPECT_EQ(last().header("if-none-match"), QByteArray("\"v9\""));
}

TEST_F(FriendRepositoryTest, ACachedPageThatNoLongerDecodesIsFetchedAgainOnce)
{
    // The preferences store treats items that are no list as a miss, so a scripted cache is needed
    // to hand such an entry to the repository.
    auto scripted = std::make_shared<ScriptedFriendCache>();
    repository = makeRepository(scripted);
    struct Case
    {
        const char *what;
        FakeReply refetch;
        std::optional<QString> failure;
    };
    for (const Case &c :
         {Case{"the refetch answers", FakeReply::envelope(friendPage(1, 1)), std::nullopt},
          Case{"the refetch answers 304 again", FakeReply::raw(304),
               QStringLiteral("好友列表缓存状态异常，请重新加载")}}) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, since the repository removes the entry and a good refetch may
        // replace it.
        scripted->entry = FriendListCacheEntry{{{"items", "broken"}}, QStringLiteral("\"v1\"")};
        scripted->removals = 0;
        const qsizetype before = server.requests().size();
        // Replies are used in order: the 304 meets the broken entry, and the second reply answers
        // the refetch.
        server.enqueue("GET", kFriends, FakeReply::raw(304));
        server.enqueue("GET", kFriends, c.refetch);
        if (c.failure) {
            const ApiException e = failureOf<ApiException>(repository->fetchFriends({}, {}));
            EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(e.message(), *c.failure);
        } else {
            EXPECT_EQ(ids(runTask(repository->fetchFriends({}, {}))), QStringList{"1"});
        }
        // One removal in both cases: the second 304 does not start another round.
        EXPECT_EQ(scripted->removals, 1);
        const QList<RecordedRequest> sent = server.requests().mid(before);
        ASSERT_EQ(sent.size(), 2) << "exactly one more request";
        EXPECT_EQ(sent[0].header("if-none-match"), QByteArray("\"v1\""));
        // With the entry gone the refetch carries no tag. A 304 to it has no page behind it, which
        // is why that case ends in an error.
        EXPECT_FALSE(sent[1].header("if-none-match"));
    }
}

TEST_F(FriendRepositoryTest, AnotherSignInDuringAPageClearsTheOldAccountAndFails)
{
    // Stored under the keyword "old", which the page below does not ask for, so it disappears only
    // if the whole account is cleared.
    runTask(cache->write(FriendListCacheRequest{7, QStringLiteral("old"), QString(), 50},
                         FriendListCacheEntry{friendPage(1, 1), std::nullopt}));
    server.enqueue("GET", kFriends, FakeReply::held());
    TaskProbe<CursorPage<FriendSummary>> page(repository->fetchFriends({}, {}));
    // Waits until the request has reached the server, so that the token changes in the middle of
    // the page and not before it.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // Only the token moves to account 8; the scope stays as it was. That gives unauthorized, where
    // a changed scope gives cancelled.
    session.tokens = signedInTokens(8);
    // The reply is a good page, so the failure is due to the account and not to the answer.
    server.release(FakeReply::envelope(friendPage(1, 1)));
    ASSERT_TRUE(waitUntil([&page] { return page.done(); }));
    // value() rethrows the failure of the finished task, and arriving at the next line means the
    // page was handed out.
    try {
        page.value();
        ADD_FAILURE() << "the page arrived";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.type(), ApiExceptionType::unauthorized);
        EXPECT_EQ(e.message(), QStringLiteral("登录账号已切换，请重新加载好友列表"));
    }
    EXPECT_TRUE(preferences.keys(SharedPreferencesFriendListCacheStore::entryPrefix(7)).isEmpty());
}

TEST_F(FriendRepositoryTest, AListRequestNeedsTheSameScopeBeforeAndAfter)
{
    // Without a scope the call is stopped before sending, as the unchanged request count shows.
    scope.reset();
    const int before = int(server.requests().size());
    ApiException e = failureOf<ApiException>(repository->fetchFriends({}, {}));
    EXPECT_EQ(e.type(), ApiExceptionType::cancelled);
    EXPECT_EQ(e.message(), QStringLiteral("登录会话已结束或切换，已停止好友查询"));
    EXPECT_EQ(server.requests().size(), before) << "nothing was sent";

    // Requests are checked the same way, on the caller's token.
    scope = SessionIdentity{1, QStringLiteral("7")};
    // The handler changes the scope after the request has arrived and before its reply goes back.
    // The "7" stays and just the number moves from 1 to 2, so the same account in another session
    // still cancels.
    server.on("GET", "/api/v1/friend_requests", [this](const RecordedRequest &) {
        scope = SessionIdentity{2, QStringLiteral("7")};
        return FakeReply::envelope({{"items", Json::array()}});
    });
    e = failureOf<ApiException>(repository->fetchFriendRequests(FriendRequestDirection::outgoing,
                                                                QStringLiteral(" 3 "), {}));
    EXPECT_EQ(e.type(), ApiExceptionType::cancelled);
    EXPECT_EQ(last().query.queryItemValue("direction"), QStringLiteral("outgoing"));
    EXPECT_EQ(last().query.queryItemValue("cursor"), QStringLiteral("3"));
    EXPECT_EQ(last().query.queryItemValue("limit"), QStringLiteral("50"));

    // Disposed, its running list requests end.
    scope = SessionIdentity{2, QStringLiteral("7")};
    // The held reply is not released in this case, so the task can end only through dispose().
    server.enqueue("GET", kFriends, FakeReply::held());
    TaskProbe<CursorPage<FriendSummary>> pending(repository->fetchFriends({}, {}));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    repository->dispose();
    ASSERT_TRUE(waitUntil([&pending] { return pending.done(); }));
    EXPECT_TRUE(pending.failed());
}

TEST_F(FriendRepositoryTest, WithoutAnAccountInTheTokenTheListSkipsTheCache)
{
    // The snapshot names account 7, but the token has no payload to read. The account for the
    // cache comes from the token, so the list is fetched without one.
    session.tokens = AuthTokenSnapshot{QStringLiteral("opaque"), QStringLiteral("r"),
                                       QStringLiteral("entry_home"), QStringLiteral("7")};
    // The first reply offers a tag. If the page had been cached, the second request would send
    // that tag back.
    server.enqueue("GET", kFriends,
                   FakeReply::envelope(friendPage(1, 1)).withHeader("ETag", "\"v\""));
    server.enqueue("GET", kFriends, FakeReply::envelope(friendPage(1, 1)));
    fetch();
    fetch();
    EXPECT_FALSE(last().header("if-none-match"));
    // The cache was passed over, so the test opens the preferences itself before listing their
    // keys.
    runTask(preferences.open());
    EXPECT_TRUE(preferences.keys(QStringLiteral("orvat_friend_list_cache")).isEmpty());
}

TEST_F(FriendRepositoryTest, MalformedAnswersFailWithTheFriendListTexts)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
        ApiExceptionType type;
        QString message;
        QString cause;
    };
    // A malformed answer gets one general message, and the cause tells the variants apart. A
    // business code keeps the server's message, or a general one if that is empty. An empty cause
    // in the table means that none is checked.
    for (const Case &c : {
             Case{"no code", FakeReply::json({{"data", friendPage(1, 1)}}),
                  ApiExceptionType::invalidResponse, QStringLiteral("服务器返回的好友列表格式异常"),
                  QStringLiteral("统一响应缺少 code")},
             Case{"items no objects", FakeReply::envelope({{"items", {1, 2}}}),
                  ApiExceptionType::invalidResponse, QStringLiteral("服务器返回的好友列表格式异常"),
                  QStringLiteral("好友列表 items 格式错误")},
             Case{"no items", FakeReply::envelope({{"has_more", false}}),
                  ApiExceptionType::invalidResponse, QStringLiteral("服务器返回的好友列表格式异常"),
                  QStringLiteral("好友列表 items 格式错误")},
             Case{"data no object", FakeReply::envelope(Json::array()),
                  ApiExceptionType::invalidResponse, QStringLiteral("服务器返回的好友列表格式异常"),
                  QStringLiteral("响应 data 必须是 JSON 对象")},
             Case{"a business code",
                  FakeReply::envelope(nullptr, 40301, QStringLiteral("无权查看")),
                  ApiExceptionType::business, QStringLiteral("无权查看"), QString()},
             Case{"a business code without message", FakeReply::envelope(nullptr, 40001, QString()),
                  ApiExceptionType::business, QStringLiteral("请求失败，请稍后重试"), QString()},
             Case{"a server error", FakeReply::raw(503), ApiExceptionType::server,
                  QStringLiteral("服务器暂时不可用，请稍后重试"), QString()},
         }) {
        SCOPED_TRACE(c.what);
        server.enqueue("GET", kFriends, c.reply);
        const ApiException e = failureOf<ApiException>(repository->fetchFriends({}, {}));
        EXPECT_EQ(e.type(), c.type);
        EXPECT_EQ(e.message(), c.message);
        if (!c.cause.isEmpty()) {
            const auto cause = e.causeAs<FormatException>();
            // Stops here when the cause is missing, as the next line dereferences it.
            ASSERT_TRUE(cause);
            EXPECT_EQ(cause->message(), c.cause);
        }
    }
    EXPECT_TRUE(preferences.keys(QStringLiteral("orvat_friend_list_cache_v1")).isEmpty())
        << "nothing malformed was kept";
}

TEST_F(FriendRepositoryTest, ArgumentsAreCheckedBeforeAnyRequest)
{
    struct Case
    {
        const char *what;
        // The returned task is dropped, so the error has to leave the call directly. One kept
        // inside the task would go unseen and end in "accepted".
        std::function<void()> call;
        QString message;
    };
    // One character over the limit of 240.
    const QString tooLong = QString(241, QChar(u'字'));
    const QString key = QStringLiteral("k");
    // The lambdas capture the two strings above by reference and run within this test, while those
    // are alive. Texts are measured after trimming: the keyword of two blanks has length 0, and
    // the message with a leading blank still has 241. The contact lists lie just outside the
    // range, with 0 and 201 entries.
    const std::vector<Case> cases = {
        {"a 241-character message",
         [&] { (void)repository->createFriendRequest(3, QStringLiteral(" ") + tooLong, key, {}); },
         QStringLiteral("最多 240 字")},
        {"user 0", [&] { (void)repository->createFriendRequest(0, QString(), key, {}); },
         QStringLiteral("必须为正整数")},
        {"remove friend 0", [&] { (void)repository->removeFriend(0, key); },
         QStringLiteral("必须为正整数")},
        {"preference of friend -1", [&] { (void)repository->fetchConversationPreference(-1); },
         QStringLiteral("必须为正整数")},
        {"empty keyword",
         [&] { (void)repository->searchFriendCandidates(QStringLiteral("  "), {}); },
         QStringLiteral("长度必须为 1～64")},
        {"65-character keyword",
         [&] { (void)repository->searchFriendCandidates(QString(65, QChar(u'a')), {}); },
         QStringLiteral("长度必须为 1～64")},
        {"no contacts",
         [&] { (void)repository->matchFriendContacts({}, OrderedJson::object(), {}); },
         QStringLiteral("每批必须为 1～200 条")},
        {"201 contacts",
         [&] {
             (void)repository->matchFriendContacts(
                 QList<FriendContactPhone>(201, {QStringLiteral("r"), QStringLiteral("+86")}),
                 OrderedJson::object(), {});
         },
         QStringLiteral("每批必须为 1～200 条")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Covers all the cases at once: not one of them reached the server.
    EXPECT_TRUE(server.requests().isEmpty());

    // 240 characters are allowed, sent trimmed.
    server.enqueue("POST", "/api/v1/friend_requests", FakeReply::envelope({{"id", 1}}));
    // With its two blanks the message is 242 long and still accepted, so the trimming comes before
    // the length check.
    runTask(repository->createFriendRequest(
        3, QStringLiteral(" ") + tooLong.left(240) + QStringLiteral(" "), key, {}));
    EXPECT_EQ(last().jsonBody(),
              Json({{"user_id", 3}, {"request_message", tooLong.left(240).toStdString()}}));
    EXPECT_EQ(last().header("idempotency-key"), QByteArray("k"));
}

TEST_F(FriendRepositoryTest, CandidateKeywordsDropTheMainlandPrefixOfAFullNumber)
{
    struct Case
    {
        QString typed;
        QString searched;
    };
    // "+86" is dropped when 11 digits follow, as in +8613800000001. With 10 digits after it,
    // +861380000000 stays as typed, and so does a number that starts with +852.
    for (const Case &c :
         {Case{QStringLiteral(" +8613800000001 "), QStringLiteral("13800000001")},
          Case{QStringLiteral("+861380000000"), QStringLiteral("+861380000000")},
          Case{QStringLiteral("+85213800000001"), QStringLiteral("+85213800000001")},
          Case{QStringLiteral(" 小王 "), QStringLiteral("小王")}}) {
        SCOPED_TRACE(c.typed.toStdString());
        // is_friend arrives as the text "1" and is still taken as true, which gives the state
        // "friend".
        server.enqueue("GET", "/api/v1/friend_candidates",
                       FakeReply::envelope({{"items", {{{"id", 9}, {"is_friend", "1"}}}}}));
        const CursorPage<FriendCandidate> found =
            runTask(repository->searchFriendCandidates(c.typed, {}));
        // Compares the decoded text, since the "+" and the Chinese characters may be
        // percent-encoded in the query.
        EXPECT_EQ(last().query.queryItemValue("keyword", QUrl::FullyDecoded), c.searched);
        EXPECT_EQ(last().query.queryItemValue("limit"), QStringLiteral("20"));
        ASSERT_EQ(found.items.size(), 1);
        EXPECT_EQ(found.items.first().relationshipState, QStringLiteral("friend"));
    }
}

TEST_F(FriendRepositoryTest, OtherOperationsSendTheirRequests)
{
    // Gives the removal below something to clear; without it the empty key list would prove
    // nothing.
    runTask(cache->write(FriendListCacheRequest{7, QString(), QString(), 50},
                         FriendListCacheEntry{friendPage(1, 1), std::nullopt}));
    server.enqueue("DELETE", "/api/v1/friends/5", FakeReply::envelope(nullptr));
    runTask(repository->removeFriend(5, QStringLiteral("k1")));
    EXPECT_EQ(last().header("idempotency-key"), QByteArray("k1"));
    EXPECT_TRUE(preferences.keys(SharedPreferencesFriendListCacheStore::entryPrefix(7)).isEmpty())
        << "removing a friend clears the cached list";

    server.enqueue("PUT", "/api/v1/me/friends/5/conversation_preferences",
                   FakeReply::envelope({{"mute_notifications", 1}, {"version", 4}}));
    // The version does not go into the body: it is sent as the quoted If-Match header "3". The
    // remark is trimmed.
    const FriendConversationPreference saved = runTask(repository->updateConversationPreference(
        5,
        {.muteNotifications = true, .conversationRemark = QStringLiteral(" 老五 "), .version = 3}));
    // Compared byte for byte, so the order of the fields counts as well as their values.
    EXPECT_EQ(last().body,
              QByteArray(R"({"mute_notifications":true,"conversation_remark":"老五"})"));
    EXPECT_EQ(last().header("if-match"), QByteArray("\"3\""));
    EXPECT_TRUE(saved.muteNotifications);

    server.enqueue("POST", "/api/v1/friend_requests/8/decisions",
                   FakeReply::envelope({{"id", 8}, {"status", "accepted"}}));
    // The id goes into the path and the decision alone into the body.
    runTask(repository->decideFriendRequest(8, FriendRequestDecision::reject, QStringLiteral("k2"),
                                            {}));
    EXPECT_EQ(last().body, QByteArray(R"({"decision":"reject"})"));

    server.enqueue("DELETE", "/api/v1/friend_requests/8", FakeReply::envelope({{"id", 8}}));
    runTask(repository->cancelFriendRequest(8, QStringLiteral("k3")));
    EXPECT_EQ(last().header("idempotency-key"), QByteArray("k3"));

    // An empty page under "list" is accepted here too, and the limit is 20 as for candidates, not
    // 50.
    server.enqueue("GET", "/api/v1/friend_recommendations",
                   FakeReply::envelope({{"list", Json::array()}}));
    runTask(repository->fetchFriendRecommendations({}));
    EXPECT_EQ(last().rawQuery, QStringLiteral("limit=20"));

    // OrderedJson keeps its fields in the order they were added, which the exact body comparison
    // below relies on.
    OrderedJson proof = OrderedJson::object();
    proof["purpose"] = "contact_match";
    server.enqueue("POST", "/api/v2/friend_contact_matches",
                   FakeReply::envelope({{"items", {{{"id", 3}, {"client_ref", "r1"}}}}}));
    const QList<FriendCandidate> matched = runTask(repository->matchFriendContacts(
        {FriendContactPhone{QStringLiteral("r1"), QStringLiteral("+8613800000001")}}, proof, {}));
    // The proof is passed through unchanged as "consent", after the contacts under "request".
    EXPECT_EQ(
        last().body,
        QByteArray(
            R"({"request":{"contacts":[{"client_ref":"r1","phone":"+8613800000001"}]},"consent":{"purpose":"contact_match"}})"));
    ASSERT_EQ(matched.size(), 1);
    // client_ref comes back with the match, so the caller can tell which of its contacts was
    // found.
    EXPECT_EQ(matched.first().clientRef, QStringLiteral("r1"));
    // An item that is no object fails the whole call instead of being left out of the result.
    server.enqueue("POST", "/api/v2/friend_contact_matches", FakeReply::envelope({{"items", {1}}}));
    const ApiException e = failureOf<ApiException>(repository->matchFriendContacts(
        {FriendContactPhone{QStringLiteral("r1"), QStringLiteral("+8613800000001")}}, proof, {}));
    EXPECT_EQ(e.causeAs<FormatException>()->message(), QStringLiteral("通讯录匹配结果格式错误"));
}

} // namespace
