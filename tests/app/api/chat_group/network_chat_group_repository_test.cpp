/*
 * Checks what the chat group repository puts on the wire and how it treats the answers, with a
 * fake server at the other end. Writes and reads are tables of calls with their expected requests;
 * one loop per table queues a reply, runs the call and inspects the newest request. The
 * repository's client carries a display cache that records each load and passes it on to the
 * network, which shows which reads go through it. The remaining tests cover answers that must be
 * corrected or refused, and arguments turned down before any request.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/utils/argument_error.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The display cache as a recorder: it answers every load from the network
// and notes what it was asked to keep.
class RecordingDisplayCache final : public DisplayCacheLoader
{
public:
    // Only the section and view of a load are kept, as these are what the cache test compares.
    struct Load
    {
        QString section;
        QString view;
    };
    QList<Load> loads;

    bool isActive() const override { return true; }
    // Not a coroutine itself: it notes the load at once and leaves the waiting to fetchChecked().
    QCoro::Task<nlohmann::json> load(QString, QString section, Fetch fetch, Check check,
                                     QString view, FailureNotice, StoredCopies) override
    {
        loads.append({section, view});
        return fetchChecked(std::move(fetch), std::move(check));
    }

private:
    // Takes both callables by value so that the coroutine frame owns them while the fetch is
    // suspended. The check runs before the data is handed back, so when it throws the caller gets
    // the exception and no data.
    static QCoro::Task<nlohmann::json> fetchChecked(Fetch fetch, Check check)
    {
        const nlohmann::json data = co_await fetch();
        check(data);
        co_return data;
    }
};

// Also answers the detail and preference reads in the query table, where only the request matters.
const Json kEmptyPage = {{"items", Json::array()}, {"has_more", false}};

class ChatGroupRepositoryTest : public ImRestTest
{
protected:
    std::shared_ptr<RecordingDisplayCache> cache = std::make_shared<RecordingDisplayCache>();
    // Built on the fixture's HTTP client, so its requests reach the same fake server. The order of
    // these members matters: each is initialised from the one above it, and swapping them would
    // pass on an empty pointer.
    std::shared_ptr<NetworkClient> cachedClient =
        std::make_shared<NetworkClient>(client->httpClient(), cache);
    // Image uploads get the fixture's plain client, not the one with the recording cache.
    NetworkChatGroupRepository repository{cachedClient,
                                          std::make_shared<NetworkImageUploadRepository>(*client)};

    // The version is what writes send back as If-Match: version 7 becomes "7" with the quotes
    // included.
    ChatGroupDetail group(qint64 id, qint64 version)
    {
        return ChatGroupDetail::fromJson({{"id", id}, {"version", version}});
    }
    // As with group(), the version ends up in If-Match; the user id becomes the last part of the
    // member path.
    ChatGroupMember member(qint64 userId, qint64 version)
    {
        return ChatGroupMember::fromJson(
            {{"user_id", userId}, {"version", version}, {"nickname", "阿三"}});
    }
    // Needs at least one request on the server, and means a different one after each call.
    const RecordedRequest &last() { return server.requests().last(); }
};

// One write of the group surface and what it must put on the wire.
struct WriteCase
{
    const char *what;
    // Takes the repository as an argument, so rows capture only their own data, by value.
    std::function<QCoro::Task<>(NetworkChatGroupRepository &)> call;
    QByteArray method;
    QString path;
    QByteArray body; // exactly, or "-" for no body at all
    // Empty when the request must carry no value in this header; the same goes for the key below.
    QByteArray ifMatch;
    QByteArray key;
    // An empty object is enough for most rows; the one that creates a group answers with an id.
    Json answer = Json::object();
};

// Discards the result so that calls of different result types fit the one signature in the tables.
// The task is taken by value and so lives in this frame until it finishes; an exception still
// reaches the caller.
template <typename T> QCoro::Task<> dropping(QCoro::Task<T> task)
{
    co_await std::move(task);
}

TEST_F(ChatGroupRepositoryTest, WritesSendOnlyTheGivenKeysWithTheirHeaders)
{
    using R = NetworkChatGroupRepository;
    // Versions 7 and 5 differ so that a row shows whether If-Match came from the group or from the
    // member.
    const ChatGroupDetail g12 = group(12, 7);
    const ChatGroupMember m3 = member(3, 5);
    // 20:00 at +08:00 is 12:00 UTC, which the mute row expects as "2025-03-01T12:00:00.000Z".
    const QDateTime muteEnd =
        QDateTime::fromString(QStringLiteral("2025-03-01T20:00:00+08:00"), Qt::ISODate);
    // User 9 appears twice, out of order, and user 0 is no valid id. What must be sent is user 4,
    // then user 9 once. Invitations and group creation share this list and so the same rule.
    const QList<ChatGroupInvitee> picked = {
        ChatGroupInvitee::fromFriend(9),
        ChatGroupInvitee{4, ChatGroupInvitationSourceType::managedGroup, 2},
        ChatGroupInvitee::fromFriend(9), ChatGroupInvitee::fromFriend(0)};
    // Bodies are compared byte for byte, so key order and spacing count as well as values. Paths
    // are compared as written too: some routes spell "chat-groups" and others "chat_groups", and
    // the two are not interchangeable here.
    const std::vector<WriteCase> cases = {
        {"join policy alone",
         [g12](R &r) {
             // Fields left unset must not show up in the body, not even as null, so changing one
             // setting sends one key.
             return dropping(r.updateGroup(g12, {.joinPolicy = QStringLiteral("approval")}));
         },
         "PATCH",
         "/api/v1/chat-groups/12",
         R"({"join_policy":"approval"})",
         R"("7")",
         {}},
        {"blank avatar left out, empty notice sent",
         [g12](R &r) {
             // Three fields, three outcomes: the name is trimmed, the notice is set but empty and
             // goes out as "", and the blank avatar id is dropped. An unset notice would be left
             // out, so empty and unset are different requests.
             return dropping(r.updateGroup(g12, {.name = QStringLiteral(" 新名字 "),
                                                 .pinnedNotice = QString(),
                                                 .avatarAssetId = QStringLiteral("  ")}));
         },
         "PATCH",
         "/api/v1/chat-groups/12",
         R"({"name":"新名字","pinned_notice":""})",
         R"("7")",
         {}},
        {"join without a message",
         [](R &r) {
             // A blank message drops the key but not the body: an empty object is still sent.
             return dropping(
                 r.setMembership(12, ChatGroupMembershipChange::join, QStringLiteral(" ")));
         },
         "PUT",
         "/api/v1/chat-groups/12/membership",
         "{}",
         {},
         {}},
        {"join with a message",
         [](R &r) {
             return dropping(
                 r.setMembership(12, ChatGroupMembershipChange::join, QStringLiteral(" 你好 ")));
         },
         "PUT",
         "/api/v1/chat-groups/12/membership",
         R"({"application_message":"你好"})",
         {},
         {}},
        {"leave",
         [](R &r) {
             // Leaving uses the same path as joining with another method, and sends no body at
             // all.
             return dropping(r.setMembership(12, ChatGroupMembershipChange::leave, std::nullopt));
         },
         "DELETE",
         "/api/v1/chat-groups/12/membership",
         "-",
         {},
         {}},
        {"role",
         [m3](R &r) { return dropping(r.updateMemberRole(12, m3, QStringLiteral("admin"))); },
         "PATCH",
         "/api/v1/chat-groups/12/members/3",
         R"({"role":"admin"})",
         R"("5")",
         {}},
        {"mute until a time, in UTC",
         [m3, muteEnd](R &r) { return dropping(r.updateMemberMute(12, m3, muteEnd)); },
         "PATCH",
         "/api/v1/chat-groups/12/members/3",
         R"({"mute_until":"2025-03-01T12:00:00.000Z"})",
         R"("5")",
         {}},
        {"lift a mute",
         [m3](R &r) { return dropping(r.updateMemberMute(12, m3, std::nullopt)); },
         "PATCH",
         "/api/v1/chat-groups/12/members/3",
         R"({"mute_until":null})",
         R"("5")",
         {}},
        {"remove a member",
         [m3](R &r) { return dropping(r.removeMember(12, m3)); },
         "DELETE",
         "/api/v1/chat-groups/12/members/3",
         "-",
         R"("5")",
         {}},
        {"invitations, one per user by id",
         [picked](R &r) { return dropping(r.createInvitations(12, QStringLiteral("k1"), picked)); },
         "POST",
         "/api/v1/chat-groups/12/invitations",
         R"({"invitees":[{"user_id":4,"source_type":"managed_group","source_chat_group_id":2},)"
         R"({"user_id":9,"source_type":"friend"}]})",
         {},
         "k1"},
        {"decide an invitation",
         [](R &r) {
             // The caller supplies the idempotency key, which travels in the header and never in
             // the body.
             return dropping(
                 r.decideInvitation(31, QStringLiteral("accept"), QStringLiteral("k2")));
         },
         "POST",
         "/api/v1/chat-group-invitations/31/decisions",
         R"({"decision":"accept"})",
         {},
         "k2"},
        {"cancel an invitation",
         [](R &r) { return dropping(r.cancelInvitation(31, QStringLiteral("k3"))); },
         "DELETE",
         "/api/v1/chat-group-invitations/31",
         "-",
         {},
         "k3"},
        {"invite code: one day, 100 uses",
         [](R &r) { return dropping(r.createInviteCode(12, QStringLiteral("k4"))); },
         "POST",
         "/api/v1/chat_groups/12/invite_codes",
         R"({"expires_in_seconds":86400,"max_uses":100})",
         {},
         "k4"},
        {"redeem a code",
         [](R &r) {
             // The code goes out with its blanks, unlike most texts in this table, and the empty
             // last argument adds no key.
             return dropping(r.redeemInviteCode(QStringLiteral(" AB12 "), QStringLiteral("k5"),
                                                QStringLiteral("")));
         },
         "POST",
         "/api/v1/chat_group_invite_codes/redemptions",
         R"({"invite_code":" AB12 "})",
         {},
         "k5"},
        {"decide a join application",
         [](R &r) {
             // The group id comes first in the path and the application id second; 12 and 40
             // differ, so swapping them would show.
             return dropping(
                 r.decideJoinApplication(12, 40, QStringLiteral("reject"), QStringLiteral("k6")));
         },
         "POST",
         "/api/v1/chat-groups/12/join-applications/40/decisions",
         R"({"decision":"reject"})",
         {},
         "k6"},
        {"dissolve",
         [](R &r) { return r.dissolveGroup(12, QStringLiteral("tok"), QStringLiteral("k7")); },
         "POST",
         "/api/v1/chat_groups/12/dissolutions",
         R"({"confirmation_token":"tok"})",
         {},
         "k7"},
        {"conversation preference",
         [](R &r) {
             // The version goes into If-Match and stays out of the body. A remark of blanks is
             // trimmed and still sent as "", where a blank message or report note is left out.
             return dropping(r.updateConversationPreference(
                 12, {.pinned = true, .conversationRemark = QStringLiteral("  "), .version = 2}));
         },
         "PUT",
         "/api/v1/me/chat_groups/12/conversation_preferences",
         R"({"pinned":true,"conversation_remark":""})",
         R"("2")",
         {}},
        {"report",
         [](R &r) {
             // The group is named in the body as target type and id, since the path is the same
             // for all reports.
             return r.reportGroup(12, QStringLiteral("spam"), QStringLiteral(" 广告 "),
                                  {QStringLiteral("a1")}, QStringLiteral("k8"));
         },
         "POST",
         "/api/v1/reports",
         R"({"target_type":"chat_group","target_id":12,"reason_code":"spam","reason_note":"广告","evidence_asset_ids":["a1"]})",
         {},
         "k8"},
        {"report without note or evidence",
         [](R &r) {
             // A blank note and an empty evidence list leave their keys out instead of sending ""
             // and [].
             return r.reportGroup(12, QStringLiteral("spam"), QStringLiteral(" "), {},
                                  QStringLiteral("k9"));
         },
         "POST",
         "/api/v1/reports",
         R"({"target_type":"chat_group","target_id":12,"reason_code":"spam"})",
         {},
         "k9"},
        {"create: no name, invitees by id",
         [picked](R &r) {
             // The call takes no group name and none is sent. The avatar id is trimmed, and the
             // invitees follow the same order as in an invitation.
             return dropping(r.createGroup(QStringLiteral("k10"), picked, QStringLiteral(" av ")));
         },
         "POST",
         "/api/v1/chat-groups",
         R"({"avatar_asset_id":"av","initial_invitees":[{"user_id":4,"source_type":"managed_group","source_chat_group_id":2},{"user_id":9,"source_type":"friend"}]})",
         {},
         "k10",
         Json{{"id", 1}}},
        {"confirm a creation",
         [](R &r) { return r.confirmClientCreation(12, QStringLiteral(" @TGS#12 ")); },
         "PUT",
         "/api/v1/chat-groups/12/client-creation-confirmation",
         R"({"provider_group_id":"@TGS#12"})",
         {},
         {}},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Queued before the call runs, for exactly the method and path that the row expects.
        server.enqueue(c.method, c.path, FakeReply::envelope(c.answer));
        runTask(c.call(repository));
        // Stops the test on a wrong method, because body and headers of some other request would
        // only give misleading failures.
        ASSERT_EQ(last().method, c.method);
        EXPECT_EQ(last().path, c.path);
        if (c.body == "-")
            EXPECT_TRUE(last().body.isEmpty()) << last().body.toStdString();
        else
            EXPECT_EQ(last().body, c.body);
        // A missing header reads as empty, so rows with {} also prove that no version or key was
        // sent.
        EXPECT_EQ(last().header("if-match").value_or(QByteArray()), c.ifMatch);
        EXPECT_EQ(last().header("idempotency-key").value_or(QByteArray()), c.key);
    }
}

TEST_F(ChatGroupRepositoryTest, ReadsSendTheirQueries)
{
    struct ReadCase
    {
        const char *what;
        std::function<QCoro::Task<>(NetworkChatGroupRepository &)> call;
        QString path;
        QString query; // decoded, keys sorted
    };
    using R = NetworkChatGroupRepository;
    const std::vector<ReadCase> cases = {
        {"members: trimmed keyword, no empty role",
         [](R &r) {
             // Cursor and keyword are trimmed and the empty role is dropped. The limit of 50 and
             // the active status are not given here, so the repository adds them itself.
             return dropping(r.fetchMembers(12, {.cursor = QStringLiteral(" c "),
                                                 .keyword = QStringLiteral("  小王 "),
                                                 .role = QString()}));
         },
         "/api/v1/chat-groups/12/members", "cursor=c&keyword=小王&limit=50&status=active"},
        {"members of a role",
         [](R &r) { return dropping(r.fetchMembers(12, {.role = QStringLiteral("admin")})); },
         "/api/v1/chat-groups/12/members", "limit=50&role=admin&status=active"},
        {"detail of an IM group",
         [](R &r) { return dropping(r.fetchDetail(12, QStringLiteral(" @g "))); },
         "/api/v1/chat-groups/12", "provider_group_id=@g"},
        {"detail alone", [](R &r) { return dropping(r.fetchDetail(12, QStringLiteral(" "))); },
         "/api/v1/chat-groups/12", ""},
        {"managed groups",
         [](R &r) {
             // The managed scope turns into managed_only=true beside the usual limit and status.
             return dropping(r.fetchMine(
                 {.cursor = QStringLiteral("5"), .scope = ChatGroupListScope::managed}));
         },
         "/api/v1/me/chat-groups", "cursor=5&limit=50&managed_only=true&status=active"},
        {"recommendations", [](R &r) { return dropping(r.fetchRecommendations(std::nullopt)); },
         "/api/v1/chat-groups/recommendations", "limit=50"},
        {"invitations",
         [](R &r) {
             // The empty first argument adds no key and the status is trimmed. No limit is sent
             // here, unlike the member and recommendation lists.
             return dropping(r.fetchInvitations(QStringLiteral(""), QStringLiteral("incoming"),
                                                QStringLiteral(" pending ")));
         },
         "/api/v1/me/chat-group-invitations", "direction=incoming&status=pending"},
        {"join applications",
         [](R &r) { return dropping(r.fetchJoinApplications(12, QStringLiteral("9"))); },
         "/api/v1/chat-groups/12/join-applications", "cursor=9&status=pending"},
        {"creation bootstrap", [](R &r) { return dropping(r.fetchCreationBootstrap()); },
         "/api/v1/me/chat-groups", "managed_only=true&status=active"},
        {"conversation preference",
         [](R &r) { return dropping(r.fetchConversationPreference(12)); },
         "/api/v1/me/chat_groups/12/conversation_preferences", ""},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue("GET", c.path, FakeReply::envelope(kEmptyPage));
        runTask(c.call(repository));
        ASSERT_EQ(last().path, c.path);
        // Decoded so that the expected text can be written plainly, such as 小王 instead of its
        // percent escapes.
        QList<QPair<QString, QString>> items = last().query.queryItems(QUrl::FullyDecoded);
        // Sorting makes the comparison independent of the order in which the repository adds its
        // parameters. A request without a query joins to an empty string, as the "detail alone"
        // row expects.
        std::sort(items.begin(), items.end());
        QStringList parts;
        for (const auto &[key, value] : items)
            parts.append(key + QLatin1Char('=') + value);
        EXPECT_EQ(parts.join(QLatin1Char('&')), c.query);
    }
}

TEST_F(ChatGroupRepositoryTest, OnlyListsOfTheViewerGoThroughTheDisplayCache)
{
    // Registered with on() because the list is read three times below, where enqueue() elsewhere
    // sets up one reply per call.
    server.on("GET", "/api/v1/me/chat-groups", FakeReply::envelope(kEmptyPage));
    server.on("GET", "/api/v1/chat-groups/recommendations", FakeReply::envelope(kEmptyPage));
    runTask(repository.fetchMine({}));
    runTask(repository.fetchMine({.scope = ChatGroupListScope::managed}));
    runTask(repository.fetchRecommendations(std::nullopt));
    // Filtering by an IM group id is what takes this read past the cache, although it uses the
    // same path as the two list reads above.
    runTask(repository.fetchMine({.limit = 1, .providerGroupId = QStringLiteral(" @g ")}));
    ASSERT_EQ(cache->loads.size(), 3) << "a read of one IM group neither uses nor fills it";
    // Joined and managed groups come from one path, so each needs its own view name; under a
    // shared one, either list could be shown in place of the other.
    EXPECT_EQ(cache->loads[0].view, QStringLiteral("groups:joined"));
    EXPECT_EQ(cache->loads[1].view, QStringLiteral("groups:managed"));
    EXPECT_EQ(cache->loads[2].view, QStringLiteral("groups:recommended"));
    for (const auto &load : cache->loads)
        EXPECT_EQ(load.section, QStringLiteral("groups"));
    // Joined, managed and the single lookup each reached the server; the recommendations have a
    // path of their own.
    EXPECT_EQ(server.count("GET", "/api/v1/me/chat-groups"), 3);
}

TEST_F(ChatGroupRepositoryTest, InvitationsCreatedBelongToTheGroupAsked)
{
    // One item names another group, one is not an object and one names no group. The string is
    // skipped, and the other two must both come back with group 12, the one in the request.
    server.enqueue(
        "POST", "/api/v1/chat-groups/12/invitations",
        FakeReply::envelope({{"items", {{{"id", 1}, {"chat_group_id", 99}}, "x", {{"id", 2}}}}}));
    const QList<ChatGroupInvitationSummary> created = runTask(
        repository.createInvitations(12, QStringLiteral("k"), {ChatGroupInvitee::fromFriend(3)}));
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(created[0].chatGroupId, 12);
    EXPECT_EQ(created[1].chatGroupId, 12);
    // When "items" is not a list the result is empty, not an exception.
    server.enqueue("POST", "/api/v1/chat-groups/12/invitations",
                   FakeReply::envelope({{"items", "none"}}));
    EXPECT_TRUE(runTask(repository.createInvitations(12, QStringLiteral("k"),
                                                     {ChatGroupInvitee::fromFriend(3)}))
                    .isEmpty());
}

TEST_F(ChatGroupRepositoryTest, CreationHandshakeChecksItsIdentifiers)
{
    const QString recover = QStringLiteral("/api/v1/chat-groups/12/client-creation-authorization");
    // The answer is for group 13 though 12 was asked, so it must be refused rather than used for
    // the wrong group.
    server.enqueue("POST", recover, FakeReply::envelope({{"id", 13}}));
    EXPECT_EQ(
        failureOf<FormatException>(repository.recoverClientCreationAuthorization(12)).message(),
        QStringLiteral("建群授权返回的群标识不一致"));
    EXPECT_TRUE(server.requests().last().body.isEmpty());
    // With the matching id the answer is accepted, and its creation status shows up as completed.
    server.enqueue(
        "POST", recover,
        FakeReply::envelope({{"id", 12}, {"creation_status", "client_create_completed"}}));
    EXPECT_TRUE(
        runTask(repository.recoverClientCreationAuthorization(12)).isClientCreateCompleted());

    const int before = int(server.requests().size());
    struct Incomplete
    {
        qint64 groupId;
        QString imGroupId;
    };
    // Zero, a negative id and a blank IM id each make the confirmation incomplete on their own,
    // the other value being good in every case.
    for (const Incomplete &c :
         {Incomplete{0, QStringLiteral("@g")}, Incomplete{-1, QStringLiteral("@g")},
          Incomplete{12, QStringLiteral("  ")}}) {
        try {
            runTask(repository.confirmClientCreation(c.groupId, c.imGroupId));
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << "confirmed " << c.groupId;
        } catch (const ArgumentError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("client group creation confirmation is incomplete"));
        }
    }
    EXPECT_EQ(server.requests().size(), before) << "refused before any request";
}

TEST_F(ChatGroupRepositoryTest, ReportEvidenceIsUploadedForItsAssetId)
{
    // The asset id is returned trimmed, and the empty url does no harm.
    server.enqueue("POST", "/api/v1/media/images",
                   FakeReply::envelope({{"asset_id", " asset-7 "}, {"url", ""}}));
    EXPECT_EQ(runTask(repository.prepareReportEvidence(QByteArray("png"), QStringLiteral("a.png"),
                                                       QStringLiteral("image/png"))),
              QStringLiteral("asset-7"));
    // The purpose is looked for anywhere in the upload body, whose exact layout is not checked.
    EXPECT_TRUE(server.requests().last().body.contains("report_evidence"));
    // A url alone is not enough: without an asset id there is nothing a report could refer to, so
    // the upload counts as failed.
    server.enqueue("POST", "/api/v1/media/images", FakeReply::envelope({{"url", "https://a/b"}}));
    EXPECT_THROW(runTask(repository.prepareReportEvidence(
                     QByteArray("png"), QStringLiteral("a.png"), QStringLiteral("image/png"))),
                 FormatException);
}

} // namespace
