/*
 * Checks how the profile of a chat group is found for a conversation that knows only its IM group
 * id. The loaded profile list is tried first, then a lookup for that one group is repeated with
 * growing waits. One server handler answers both kinds of request and tells them apart by their
 * limit, while look() runs a whole search on a virtual clock and returns its result. Tests set the
 * two answer functions before calling look().
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_conversation_profile_lookup.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kMine = QStringLiteral("/api/v1/me/chat-groups");

// By default this is a group that can be shown: active on both sides and with a picture. Entries
// in changes replace the defaults, so a case names only what differs. The padded IM id has to be
// trimmed before it equals "@g".
Json group(Json changes = Json::object())
{
    Json g = {{"id", 12},
              {"group_status", "active"},
              {"my_status", "active"},
              {"provider_group_id", " @g "},
              {"avatar_url", "https://a/g.png"}};
    g.update(changes);
    return g;
}

Json pageOf(Json items)
{
    return {{"items", std::move(items)}, {"has_more", false}};
}

class ProfileLookupTest : public ImRestTest
{
protected:
    // What the profile list (limit 50) and the one-group lookup (limit 1) answer.
    std::function<FakeReply()> profiles = [] { return FakeReply::envelope(pageOf(Json::array())); };
    std::function<FakeReply(int attempt)> lookup = [](int) {
        return FakeReply::envelope(pageOf(Json::array()));
    };
    QList<qint64> lookupTimes; // ms since the test began
    int profileReads = 0;
    bool signedIn = true;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        // Captured by value below, so the recorded times are measured from here and not from the
        // clock's own start.
        const qint64 start = clock->epochMillis();
        // The service refuses the refresh too, so a 401 stands as the answer.
        server.on("POST", QStringLiteral("/api/v1/auth/token/refresh"),
                  FakeReply::envelope(nullptr, 40101, QStringLiteral("登录已过期"), 401));
        // Both requests use the same path. Limit 50 is the profile list; other requests count as a
        // lookup. The time is appended before lookup is called, so the first attempt is number 1.
        server.on("GET", kMine, [this, start](const RecordedRequest &request) {
            if (request.query.queryItemValue("limit") == QStringLiteral("50")) {
                ++profileReads;
                return profiles();
            }
            lookupTimes.append(clock->epochMillis() - start);
            return lookup(int(lookupTimes.size()));
        });
    }

    // Creates a new container on each call, so no result carries over from an earlier search. The
    // counters are not reset here; a test that searches twice has to clear them itself.
    std::optional<ChatGroupSummary> look(const QString &id = QStringLiteral(" @g "))
    {
        // Left empty when signedIn is false, which starts the container without a session.
        std::optional<AuthTokenSnapshot> tokens;
        if (signedIn)
            tokens = AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                                       QStringLiteral("entry_home"), QStringLiteral("42")};
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(tokens),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            chatGroupRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<ChatGroupRepository>(
                    std::make_shared<NetworkChatGroupRepository>(
                        client, std::make_shared<NetworkImageUploadRepository>(*client)))),
        });
        const auto provider = chatGroupConversationProfileLookupProvider(id);
        // Keeps the provider listened to while its result is pending.
        const ProviderSubscription held = container->listen(provider, [](const auto &...) {});
        TaskProbe<std::optional<ChatGroupSummary>> result(
            container->read(provider.future()).result());
        // Between requests the lookup's wait is the only timer: move time to it.
        const std::shared_ptr<HttpClient> http = client->httpClient();
        // Waits until the result is there, or until nothing is in flight and a timer is pending,
        // and then moves the clock exactly to that timer. Without the in-flight check the clock
        // could jump while a reply is still under way, and the recorded times would be wrong. If
        // neither state is reached, the loop ends and the check below reports it.
        while (waitUntil([&result, &http, this] {
                   return result.done() ||
                          (http->inFlightCount() == 0 && clock->pendingTimers() > 0);
               }) &&
               !result.done())
            advance(std::chrono::duration_cast<std::chrono::milliseconds>(*clock->nextDue() -
                                                                          clock->monotonic()));
        EXPECT_TRUE(result.done());
        // An unfinished search gives nullopt here, because the probe has no value to read yet.
        return result.done() ? result.value() : std::nullopt;
    }
};

TEST_F(ProfileLookupTest, AskingWaitsOneSecondThenTwoAndStopsAfterThreeAttempts)
{
    EXPECT_FALSE(look());
    // The first attempt goes out at 0, the second after 1000 ms and the third 2000 ms later, at
    // 3000.
    EXPECT_EQ(lookupTimes, (QList<qint64>{0, 1000, 3000}));
    // The profile list goes to the same address, so the limit picks out the lookups. Each must
    // send the trimmed id, although look() was given " @g ".
    for (const RecordedRequest &r : server.requestsTo("GET", kMine)) {
        if (r.query.queryItemValue("limit") == QStringLiteral("1")) {
            EXPECT_EQ(r.query.queryItemValue("provider_group_id", QUrl::FullyDecoded),
                      QStringLiteral("@g"));
        }
    }
}

TEST_F(ProfileLookupTest, AnswersDecideWhetherToAskAgain)
{
    struct Case
    {
        const char *what;
        std::function<FakeReply(int)> lookup;
        bool found;
        int attempts;
    };
    // Wraps a fixed reply so that it is given on whichever attempt asks.
    const auto always = [](FakeReply reply) { return [reply](int) { return reply; }; };
    // An empty page or a server failure leads to another attempt. Any other answer ends the search
    // at once: a single match is returned, while two groups, an unsuitable group or a refusal give
    // nothing.
    for (const Case &c : std::vector<Case>{
             {"a drawable match", always(FakeReply::envelope(pageOf({group()}))), true, 1},
             {"found on the second attempt",
              [](int attempt) {
                  // Attempt 1 gets an empty list and attempt 2 gets a list with one group, so the
                  // search ends before a third.
                  return FakeReply::envelope(pageOf(attempt < 2 ? Json::array() : Json{group()}));
              },
              true, 2},
             {"two groups", always(FakeReply::envelope(pageOf({group(), group()}))), false, 1},
             {"a group that does not match",
              always(FakeReply::envelope(pageOf({group({{"group_status", "disabled"}})}))), false,
              1},
             {"another IM group",
              always(FakeReply::envelope(pageOf({group({{"provider_group_id", "@h"}})}))), false,
              1},
             {"unauthorized",
              always(FakeReply::envelope(nullptr, 40101, QStringLiteral("登录失效"), 401)), false,
              1},
             {"forbidden", always(FakeReply::envelope(nullptr, 40301, QStringLiteral("无权"), 403)),
              false, 1},
             {"server failures are asked again", always(FakeReply::raw(500)), false, 3},
         }) {
        SCOPED_TRACE(c.what);
        // The attempt number comes from this list's size. If the entry of the first case stayed,
        // the second case would begin at attempt 2 and find its group too early.
        lookupTimes.clear();
        lookup = c.lookup;
        EXPECT_EQ(look().has_value(), c.found);
        EXPECT_EQ(lookupTimes.size(), c.attempts);
    }
}

TEST_F(ProfileLookupTest, LoadedProfilesAnswerFirstAndAreReadAgainOnceForAFaceless)
{
    profiles = [] { return FakeReply::envelope(pageOf({group()})); };
    EXPECT_EQ(look()->id, 12);
    EXPECT_TRUE(lookupTimes.isEmpty()) << "the loaded profile was enough";

    // A match without any picture: the profiles are read again, once.
    profileReads = 0;
    // Counts only the reads since this answer was installed, so that the first can differ from the
    // second.
    int reads = 0;
    // The first read has the group without a picture, and the second has the same group with the
    // default picture.
    profiles = [&reads] {
        ++reads;
        return FakeReply::envelope(
            pageOf(reads == 1 ? Json{group({{"avatar_url", ""}})} : Json{group({{"id", 12}})}));
    };
    // The lookup matches but has no picture either, and this is what sends the search back to the
    // profile list.
    lookup = [](int) { return FakeReply::envelope(pageOf({group({{"avatar_url", ""}})})); };
    const auto found = look();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->avatarUrl, QStringLiteral("https://a/g.png"));
    // The order is list, lookup, list: two profile reads around a single lookup, with the picture
    // taken from the second read.
    EXPECT_EQ(profileReads, 2);
    EXPECT_EQ(lookupTimes.size(), 1);

    // When the reread has no picture either, asking goes on without reading again.
    reads = 0;
    profileReads = 0;
    lookupTimes.clear();
    profiles = [] { return FakeReply::envelope(pageOf({group({{"avatar_url", ""}})})); };
    // A match without a picture is not returned even after the last attempt. Three lookups found
    // one, but only the first caused a reread, so the list is read twice in all.
    EXPECT_FALSE(look());
    EXPECT_EQ(profileReads, 2);
    EXPECT_EQ(lookupTimes.size(), 3);
}

TEST_F(ProfileLookupTest, SignedOutOrWithoutAnIdNothingIsAsked)
{
    signedIn = false;
    EXPECT_FALSE(look());
    signedIn = true;
    // The session is back, so only the blank id can stop this search.
    EXPECT_FALSE(look(QStringLiteral("  ")));
    // Covers the profile list as well as the lookup, since both would be recorded here.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
