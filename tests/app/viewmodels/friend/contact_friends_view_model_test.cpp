// Address-book matching against a loopback service, with a contact source
// the test fills: runs and batches, failed batches and their retry, the
// relationship of a match, and answers that arrive too late.

#include "app/api/friend/contact_discovery_repository.h"
#include "app/services/friend/friend_contact_service.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/session_store.h"
#include "app/viewmodels/friend/contact_friends_view_model.h"
#include "tests/app/api/friend/friend_test_world.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The route matches are posted to; the handler below, batches() and the held answer of the last
// test all hang on it.
const QString kMatches = QStringLiteral("/api/v2/friend_contact_matches");
const QString kDiscovery = QStringLiteral("/api/v1/me/contact-discovery-settings");

// The n-th contact: reference "c<n>", a distinct mainland number.
FriendContactPhone contact(int n)
{
    // The number is padded to eight digits after the prefix: contact(7) is "c7" with
    // +8613900000007 and contact(1203) is "c1203" with +8613900001203. The masked labels expected
    // in the tests end in these last four digits.
    return {QStringLiteral("c%1").arg(n),
            QStringLiteral("+86139%1").arg(n, 8, 10, QLatin1Char('0'))};
}

// An address book the test writes; counts its reads.
class ScriptedContacts final : public FriendContactService
{
public:
    // What the next read answers, granted and empty at first. Tests change it in place, and the
    // change holds until it is changed again.
    FriendContactReadResult read{FriendContactPermissionState::granted, {}, {}, 0, false};
    bool fails = false;
    int reads = 0;

    // Replaces the contacts only: the names and the permission state in `read` stay as a test left
    // them, so a loop that alters those has to restore them itself.
    void fill(int count)
    {
        read.contacts.clear();
        for (int n = 1; n <= count; ++n)
            read.contacts.append(contact(n));
    }
    QCoro::Task<FriendContactPermissionState> permissionState() override
    {
        co_return read.permissionState;
    }
    QCoro::Task<FriendContactReadResult> requestAndRead(bool) override
    {
        // Counted before the throw, so a read that fails is counted as well.
        ++reads;
        if (fails)
            throw std::runtime_error("address book unreadable");
        FriendContactReadResult copy = read; // co_return would move from the member
        co_return copy;
    }
    QCoro::Task<bool> openSettings() override { co_return false; }
};

// Runs the view model on the network repositories, so what the tests inspect is the request as the
// loopback server received it. The match handler looks at `users`, `states` and `failingCalls`
// when a request arrives; a test may therefore change them between two calls without registering
// the route again.
class ContactFriendsViewModelTest : public FriendRestTest
{
protected:
    ContactFriendsViewModelTest()
    {
        // Loaded and then accepted before the container exists, so every test starts from the
        // accepted legal runtime handed in below.
        runTask(legal->load());
        runTask(legal->accept());
        // The standing answer, with required version 1. A test that needs another one enqueues it,
        // which is used once before this one counts again.
        server.on("GET", kDiscovery,
                  FakeReply::envelope({{"discoverable", true},
                                       {"notice_acknowledged", true},
                                       {"required_notice_version", 1}}));
        // The service reveals the users of `users` (client reference → user id).
        server.on("POST", kMatches, [this](const RecordedRequest &request) {
            // Counted before the check for failure, so a failing call uses up its number too: with
            // failingCalls = {2} the second call fails and a retry, being a later call, gets
            // through.
            ++batchCalls;
            if (failingCalls.contains(batchCalls))
                return FakeReply::envelope(nullptr, 50001, QStringLiteral("服务繁忙"), 500);
            Json items = Json::array();
            const Json body = request.jsonBody();
            for (const Json &entry : body["request"]["contacts"]) {
                const QString ref = QString::fromStdString(entry["client_ref"].get<std::string>());
                // An unknown reference is left out rather than reported, so the answer may hold
                // fewer items than the request, or none.
                if (!users.contains(ref))
                    continue;
                const qint64 id = users.value(ref);
                // Two references of one user give two items with the same id; merging them is left
                // to the view model. A user without an entry in `states` is answered as "none".
                items.push_back({{"id", id},
                                 {"nickname", "用户" + std::to_string(id)},
                                 {"relationship_state", states.value(id, "none").toStdString()},
                                 {"client_ref", ref.toStdString()}});
            }
            return FakeReply::envelope({{"items", items}});
        });
        NetworkFriendRepository::Parts parts;
        parts.client = client;
        parts.cache = cache;
        parts.token = [] { return std::optional<QString>(friendTokenFor(42)); };
        // Looked up at each call through the fixture rather than copied here, so the repository
        // sees the scope of the moment.
        parts.scope = [this] { return scope; };
        auto repository = std::make_shared<NetworkFriendRepository>(std::move(parts));
        c = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                std::optional<AuthTokenSnapshot>(signedInTokens(42))),
            friendRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<FriendRepository>(repository)),
            contactDiscoveryRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<ContactDiscoveryRepository>(
                    std::make_shared<NetworkContactDiscoveryRepository>(client))),
            friendContactServiceProvider.overrideWithValue(
                std::static_pointer_cast<FriendContactService>(contacts)),
            legalRuntimeProvider.overrideWithValue(legal),
        });
        // The callback does nothing; the subscription is there to keep the provider listened to,
        // so its state lasts from one read() to the next.
        keep = c->listen(contactFriendsViewModelProvider, [](const ContactFriendsState &) {});
    }

    ContactFriendsViewModel &vm() { return c->read(contactFriendsViewModelProvider.notifier()); }
    const ContactFriendsState &state() { return c->read(contactFriendsViewModelProvider); }
    // The client references each batch sent, in order.
    QList<QStringList> batches() const
    {
        // Rebuilt from the server's record at each call, so it includes batches that were answered
        // with a failure, and a retry shows up as one more entry.
        QList<QStringList> sent;
        for (const RecordedRequest &request : server.requestsTo("POST", kMatches)) {
            QStringList refs;
            const Json body = request.jsonBody();
            for (const Json &entry : body["request"]["contacts"])
                refs << QString::fromStdString(entry["client_ref"].get<std::string>());
            sent << refs;
        }
        return sent;
    }
    QList<qint64> matchedIds()
    {
        QList<qint64> ids;
        for (const ContactFriendMatch &match : state().matches)
            ids << match.candidate.id;
        return ids;
    }
    void run(QCoro::Task<> task) { runTask(std::move(task)); }

    // Initialised before the constructor's body, which already loads and accepts it.
    std::shared_ptr<LegalRuntime> legal =
        LegalRuntime::create(preferences, clock, readApplicationAsset, engine.logger());
    std::shared_ptr<ScriptedContacts> contacts = std::make_shared<ScriptedContacts>();
    QHash<QString, qint64> users;
    // User id to relationship state; a missing id counts as "none".
    QHash<qint64, QString> states;
    QSet<int> failingCalls; // 1-based numbers of the match calls that fail
    int batchCalls = 0;
    std::unique_ptr<ProviderContainer> c;
    // Declared after the container and so destroyed before it: the subscription ends while the
    // container still exists.
    ProviderSubscription keep;
};

// With 2500 contacts the scan sends 1000 in five batches, the first continuation 1000 in five more
// and the second the last 500 as 200, 200 and 100: 13 batches in all.
TEST_F(ContactFriendsViewModelTest, NumbersGoInRunsOfAThousandCutIntoBatchesOfTwoHundred)
{
    contacts->fill(2500);
    contacts->read.namesByClientRef.insert(QStringLiteral("c7"), QStringLiteral("老同学"));
    users = {{QStringLiteral("c7"), 70}, {QStringLiteral("c1203"), 1203}};

    run(vm().scan());
    QList<qsizetype> sizes;
    for (const QStringList &batch : batches())
        sizes << batch.size();
    EXPECT_EQ(sizes, (QList<qsizetype>{200, 200, 200, 200, 200}));
    EXPECT_EQ(batches().first().first(), QStringLiteral("c1"));
    EXPECT_EQ(batches().last().last(), QStringLiteral("c1000"));
    EXPECT_FALSE(state().busy);
    EXPECT_TRUE(state().hasRead);
    // The whole address book counts as read, though only the first run was sent: 1000 processed
    // and 1500 remaining make up the 2500.
    EXPECT_EQ(state().readCount, 2500);
    EXPECT_EQ(state().processedCount, 1000);
    EXPECT_EQ(state().remainingCount, 1500);
    // User 1203 is missing although the service knows it: its contact c1203 belongs to the second
    // run.
    EXPECT_EQ(matchedIds(), (QList<qint64>{70}));
    const ContactFriendMatch &first = state().matches.first();
    EXPECT_EQ(first.contactName, QStringLiteral("老同学"));
    EXPECT_EQ(first.maskedPhone, QStringLiteral("139****0007"));
    EXPECT_EQ(first.contactLabel(), QStringLiteral("通讯录：老同学 · 139****0007"));

    // Only references and numbers leave the device, with the purpose's consent.
    const Json body = server.requestsTo("POST", kMatches).first().jsonBody();
    // Index 6 is the seventh contact, c7, the one contact that has a name; comparing the entire
    // object shows that no further field travels with it.
    EXPECT_EQ(body["request"]["contacts"][6],
              Json({{"client_ref", "c7"}, {"phone", "+8613900000007"}}));
    EXPECT_EQ(body["consent"]["purpose"], "contact_match");
    EXPECT_EQ(body["consent"]["accepted"], true);
    // Searches the raw body, so the name would be noticed in whatever field it appeared.
    EXPECT_EQ(QString::fromUtf8(server.requestsTo("POST", kMatches).first().body)
                  .contains(QStringLiteral("老同学")),
              false);

    run(vm().continueMatching());
    EXPECT_EQ(batches().size(), 10);
    // The five batches of the first run have indexes 0 to 4, so index 5 opens the second run,
    // right after c1000.
    EXPECT_EQ(batches().at(5).first(), QStringLiteral("c1001"));
    EXPECT_EQ(state().remainingCount, 500);
    EXPECT_EQ(matchedIds(), (QList<qint64>{70, 1203}));
    EXPECT_EQ(state().matches.last().contactLabel(), QStringLiteral("通讯录：139****1203"))
        << "no name: only the number";

    run(vm().continueMatching());
    sizes.clear();
    // Skips the ten batches of the first two runs.
    for (const QStringList &batch : batches().mid(10))
        sizes << batch.size();
    EXPECT_EQ(sizes, (QList<qsizetype>{200, 200, 100}));
    EXPECT_EQ(state().processedCount, 2500);
    EXPECT_EQ(state().remainingCount, 0);

    // With nothing remaining, a further continuation ends without a request, and the total stays
    // at 13.
    run(vm().continueMatching());
    EXPECT_EQ(batches().size(), 13) << "nothing left to send";
    EXPECT_EQ(contacts->reads, 1) << "one read for every run";
}

// Of the three batches of 200, the second holds c201 to c400 and fails, and with it the match for
// c250. The third still goes out, which is why user 450 is found before user 250.
TEST_F(ContactFriendsViewModelTest, AFailedBatchIsKeptWhileTheOthersGoOnAndARetrySendsOnlyIt)
{
    contacts->fill(600);
    users = {
        {QStringLiteral("c5"), 5}, {QStringLiteral("c250"), 250}, {QStringLiteral("c450"), 450}};
    failingCalls = {2};

    run(vm().scan());
    ASSERT_EQ(batches().size(), 3);
    EXPECT_EQ(state().failedBatchCount, 1);
    EXPECT_EQ(state().processedCount, 400);
    // Nothing remains although only 400 of 600 are processed: the failed 200 were sent, so they
    // show in failedBatchCount and not here.
    EXPECT_EQ(state().remainingCount, 0);
    EXPECT_EQ(matchedIds(), (QList<qint64>{5, 450}));
    EXPECT_FALSE(state().busy);
    EXPECT_EQ(state().errorMessage, std::nullopt) << "a failed batch is no failed scan";

    run(vm().retryFailed());
    ASSERT_EQ(batches().size(), 4);
    EXPECT_EQ(batches().last(), batches().at(1)) << "the same contacts again";
    EXPECT_EQ(state().failedBatchCount, 0);
    EXPECT_EQ(state().processedCount, 600);
    // The match found by the retry goes to the end of the list, not to its place in the address
    // book.
    EXPECT_EQ(matchedIds(), (QList<qint64>{5, 450, 250}));

    run(vm().retryFailed());
    EXPECT_EQ(batches().size(), 4) << "nothing failed any more";
}

// The service answers user 9 twice, for c2 and for c3. The item that comes first decides the
// reference, the name and the number shown.
TEST_F(ContactFriendsViewModelTest, TwoContactsOfOneUserMakeOneMatchFromTheFirst)
{
    contacts->fill(3);
    contacts->read.namesByClientRef = {{QStringLiteral("c2"), QStringLiteral("阿明 13800138000")},
                                       {QStringLiteral("c3"), QStringLiteral("明哥")}};
    users = {{QStringLiteral("c2"), 9}, {QStringLiteral("c3"), 9}};

    run(vm().scan());
    ASSERT_EQ(state().matches.size(), 1);
    EXPECT_EQ(state().matches.first().candidate.clientRef, QStringLiteral("c2"));
    // The name itself contains a phone number, which is masked just as the contact's own is:
    // 13800138000 becomes 138****8000.
    EXPECT_EQ(state().matches.first().contactLabel(),
              QStringLiteral("通讯录：阿明 138****8000 · 139****0002"));
}

// A match changes in two ways: updateRelationship() writes a state the caller already knows, while
// refreshCandidate() asks the service about that one contact again and takes over, keeps or drops
// the match according to the answer.
TEST_F(ContactFriendsViewModelTest, ARelationshipChangeAndARefreshReplaceOrDropTheMatch)
{
    contacts->fill(3);
    contacts->read.namesByClientRef.insert(QStringLiteral("c1"), QStringLiteral("小李"));
    users = {{QStringLiteral("c1"), 11}, {QStringLiteral("c3"), 33}};
    run(vm().scan());
    ASSERT_EQ(matchedIds(), (QList<qint64>{11, 33}));

    vm().updateRelationship(11, QStringLiteral("outgoing_pending"));
    EXPECT_EQ(state().matches.first().candidate.relationshipState,
              QStringLiteral("outgoing_pending"));
    // isFriend has to follow the state: false for a pending request, true for "friend" below.
    EXPECT_FALSE(state().matches.first().candidate.isFriend);
    vm().updateRelationship(33, QStringLiteral("friend"));
    EXPECT_TRUE(state().matches.last().candidate.isFriend);

    // Back from the profile: the service says they are friends now.
    states.insert(11, QStringLiteral("friend"));
    // The reference c1 comes from the match found by the scan, as the caller passes only the user
    // id.
    run(vm().refreshCandidate(11));
    EXPECT_EQ(batches().last(), QStringList{QStringLiteral("c1")}) << "only that contact";
    EXPECT_EQ(state().matches.first().candidate.relationshipState, QStringLiteral("friend"));
    EXPECT_EQ(state().matches.first().contactLabel(), QStringLiteral("通讯录：小李 · 139****0001"))
        << "the label stays";

    // A failure leaves the match as it was.
    failingCalls = {batchCalls + 1};
    // This is the third match call, after one batch for the scan and one for the first refresh, so
    // it meets the number just set.
    run(vm().refreshCandidate(11));
    EXPECT_EQ(matchedIds(), (QList<qint64>{11, 33}));

    // The service no longer reveals the user: the match goes.
    users.remove(QStringLiteral("c1"));
    // An answer that succeeds without the contact removes the match, where the failed call above
    // kept it.
    run(vm().refreshCandidate(11));
    EXPECT_EQ(matchedIds(), (QList<qint64>{33}));

    const int sent = batches().size();
    run(vm().refreshCandidate(11));
    vm().updateRelationship(11, QStringLiteral("friend"));
    EXPECT_EQ(batches().size(), sent) << "an unknown user asks nothing";
    EXPECT_EQ(matchedIds(), (QList<qint64>{33}));
}

// Each case stops the scan before a batch is sent. It leaves either an error text or a permission
// state, never both.
TEST_F(ContactFriendsViewModelTest, AScanEndsEarlyWithTheTextOfWhatStoppedIt)
{
    // What a case sets up and what the state must then show; an empty optional means that the
    // field has to stay unset.
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        std::optional<QString> error;
        std::optional<FriendContactPermissionState> permission;
    };
    // The first two cases enqueue an answer that the scan uses up. The others change the address
    // book lastingly, so the loop has to put it back before each case.
    const Case cases[] = {
        {"a newer notice",
         [this] {
             server.enqueue("GET", kDiscovery,
                            FakeReply::envelope({{"discoverable", true},
                                                 {"notice_acknowledged", true},
                                                 {"required_notice_version", 2}}));
         },
         QStringLiteral("通讯录好友功能暂未开放，仍可使用搜索和基础聊天"), std::nullopt},
        {"the settings unreadable",
         [this] { server.enqueue("GET", kDiscovery, FakeReply::raw(503)); },
         QStringLiteral("通讯录好友功能暂不可用，仍可使用搜索和基础聊天"), std::nullopt},
        {"the address book unreadable", [this] { contacts->fails = true; },
         QStringLiteral("读取通讯录失败，请稍后重试"), std::nullopt},
        {"permission refused",
         [this] { contacts->read.permissionState = FriendContactPermissionState::denied; },
         std::nullopt, FriendContactPermissionState::denied},
        {"no address book here", [this] { contacts->read = FriendContactReadResult{}; },
         std::nullopt, FriendContactPermissionState::unsupported},
    };
    // Here `c` is the case and hides the fixture's container; vm() and state() still go through
    // the container.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The resets come before arrange(), or they would undo it. The last case replaces `read`
        // altogether, which only works because fill() and the permission are set anew at each
        // turn.
        contacts->fill(5);
        contacts->read.permissionState = FriendContactPermissionState::granted;
        contacts->fails = false;
        // Drops the error and permission of the previous case, which could otherwise pass for this
        // one's result.
        vm().clear();
        c.arrange();
        const int before = batchCalls;
        run(vm().scan());
        EXPECT_FALSE(state().busy);
        EXPECT_EQ(state().errorMessage, c.error);
        EXPECT_EQ(state().permissionState, c.permission);
        EXPECT_EQ(batchCalls, before) << "nothing matched";
        EXPECT_TRUE(state().matches.isEmpty());
    }
}

// The answer is held at the server so that the state can be reset in the middle of a scan, once by
// clear() and once by a session of another user.
TEST_F(ContactFriendsViewModelTest, ClearingOrAnotherAccountDropsTheAnswerStillOnItsWay)
{
    contacts->fill(3);
    users = {{QStringLiteral("c1"), 1}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "cleared" : "another account");
        // Taken anew in each round, so the checks count from here whatever the round before left.
        const int held = server.heldCount();
        server.enqueue("POST", kMatches, FakeReply::held());
        // Started without being awaited: it stays suspended on the held answer while the test goes
        // on.
        auto scanning = vm().scan();
        // Only once the request is at the server is the scan surely under way; a reset before that
        // would not test a late answer.
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == held + 1; }));
        EXPECT_TRUE(state().busy);
        run(vm().scan());
        EXPECT_EQ(server.heldCount(), held + 1) << "no second scan while one runs";

        // The account is changed from user 42 to 43 with new tokens, without a call to clear():
        // the view model has to notice the session by itself.
        if (round == 0)
            vm().clear();
        else
            c->read(sessionStoreProvider.notifier())
                .setSession(QStringLiteral("a2"), QStringLiteral("r2"),
                            QStringLiteral("entry_home"), QStringLiteral("43"));
        // The state is empty at once, before the old answer has arrived.
        EXPECT_EQ(state(), ContactFriendsState{});
        // The answer contains a real hit, so a result that was wrongly taken over would show up as
        // a match.
        server.release(
            FakeReply::envelope({{"items", Json::array({{{"id", 1}, {"client_ref", "c1"}}})}}));
        // Waits for the first scan to finish, so that the check after it sees the state once the
        // answer has been handled.
        run(std::move(scanning));
        EXPECT_EQ(state(), ContactFriendsState{}) << "the late answer lands nowhere";
    }
}

} // namespace
