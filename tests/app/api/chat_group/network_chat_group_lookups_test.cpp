/*
 * Runs two chat group lookups against a fake HTTP server: finding the viewer's one group for an IM
 * group id, and collecting conversation profiles keyed by IM group id. The first test registers
 * new replies for each case and compares the exact requests that followed, which shows at which
 * step a lookup gave up. The second serves a list that never ends and checks where paging stops.
 * Requests pile up on one server within a test, so each case notes the count beforehand and looks
 * only at what came after.
 */
#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/session/session_store.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kMine = QStringLiteral("/api/v1/me/chat-groups");

class ChatGroupLookupsTest : public ImRestTest
{
protected:
    // Held by shared pointer because the profiles test also hands it to a provider container as
    // the repository interface.
    std::shared_ptr<NetworkChatGroupRepository> repository =
        std::make_shared<NetworkChatGroupRepository>(
            client, std::make_shared<NetworkImageUploadRepository>(*client));

    // Gives method and path of every request so far, without the query, which is checked
    // separately. Callers cut off earlier cases with mid().
    QStringList requestLines() const
    {
        QStringList lines;
        for (const RecordedRequest &r : server.requests())
            lines.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
        return lines;
    }
};

TEST_F(ChatGroupLookupsTest, FindsOnlyTheViewersActiveEnterableGroup)
{
    // The list item that passes every check; cases change single keys of it through summary().
    const Json active = {{"id", 12},
                         {"group_status", "active"},
                         {"my_status", "active"},
                         {"my_role", "member"},
                         {"provider_group_id", "@g"}};
    const auto summary = [&active](Json changes) {
        Json s = active;
        s.update(changes);
        return s;
    };
    // Only the owner's disabled group without an IM id leads to the confirmation request. The same
    // item with the role "member" ends the lookup at the list.
    const Json unconfirmed = summary(
        {{"group_status", "disabled"}, {"my_role", "owner"}, {"provider_group_id", nullptr}});
    // The IM id is padded here and bare in the list item, and both must be accepted for "@g".
    const Json enterable = {{"id", 12},
                            {"status", "active"},
                            {"can_enter_chat", true},
                            {"provider_group_id", " @g "},
                            {"membership", {{"status", "active"}}}};
    // update() replaces top-level keys whole, so a changed "membership" drops the old object
    // instead of merging into it.
    const auto detail = [&enterable](Json changes) {
        Json d = enterable;
        d.update(changes);
        return d;
    };
    const QString detailLine = QStringLiteral("GET /api/v1/chat-groups/12");
    const QString mineLine = QStringLiteral("GET ") + kMine;
    const QString confirmLine =
        QStringLiteral("PUT /api/v1/chat-groups/12/client-creation-confirmation");
    struct Case
    {
        const char *what;
        Json groups; // the items of the one-group page
        // Without a value the detail route answers 404; those cases expect the lookup to end
        // before asking for it.
        std::optional<Json> detail;
        bool found;
        // The complete sequence in order, so a superfluous request fails the case just as a
        // missing one does.
        QStringList requests;
    };
    // Where the list already rules the group out, one request is expected. Otherwise the detail
    // has the last word: a different id, a status that is not active, an ended membership or a
    // "can_enter_chat" of 1 instead of true each give no result.
    for (const Case &c : {
             Case{"active and enterable",
                  Json::array({active}),
                  enterable,
                  true,
                  {mineLine, detailLine}},
             Case{"no group", Json::array(), std::nullopt, false, {mineLine}},
             Case{"two groups", Json::array({active, active}), std::nullopt, false, {mineLine}},
             Case{"membership pending",
                  Json::array({summary({{"my_status", "pending"}})}),
                  std::nullopt,
                  false,
                  {mineLine}},
             Case{"another IM group",
                  Json::array({summary({{"provider_group_id", "@h"}})}),
                  std::nullopt,
                  false,
                  {mineLine}},
             Case{"a member's disabled group",
                  Json::array(
                      {summary({{"group_status", "disabled"}, {"provider_group_id", nullptr}})}),
                  std::nullopt,
                  false,
                  {mineLine}},
             Case{"the owner's unconfirmed group, now enterable",
                  Json::array({unconfirmed}),
                  enterable,
                  true,
                  {mineLine, confirmLine, detailLine}},
             Case{"the owner's unconfirmed group, still disabled",
                  Json::array({unconfirmed}),
                  detail({{"status", "disabled"}}),
                  false,
                  {mineLine, confirmLine, detailLine}},
             Case{"detail of another group",
                  Json::array({active}),
                  detail({{"id", 13}}),
                  false,
                  {mineLine, detailLine}},
             Case{"not enterable",
                  Json::array({active}),
                  detail({{"can_enter_chat", 1}}),
                  false,
                  {mineLine, detailLine}},
             Case{"left meanwhile",
                  Json::array({active}),
                  detail({{"membership", {{"status", "none"}}}}),
                  false,
                  {mineLine, detailLine}},
         }) {
        SCOPED_TRACE(c.what);
        const qsizetype before = server.requests().size();
        server.on("GET", kMine, FakeReply::envelope({{"items", c.groups}, {"has_more", false}}));
        // The confirmation answers with null data, so whether the group can be entered has to come
        // from the detail read that follows.
        server.on("PUT", "/api/v1/chat-groups/12/client-creation-confirmation",
                  FakeReply::envelope(nullptr));
        server.on("GET", "/api/v1/chat-groups/12",
                  c.detail ? FakeReply::envelope(*c.detail) : FakeReply::raw(404));
        const std::optional<ChatGroupDetail> found =
            runTask(repository->findActiveByProviderGroupId(QStringLiteral(" @g ")));
        EXPECT_EQ(found.has_value(), c.found);
        EXPECT_EQ(requestLines().mid(before), c.requests);
        const RecordedRequest &first = server.requests().at(before);
        // The argument was " @g ", so the id must be trimmed before it goes into the query.
        EXPECT_EQ(first.query.queryItemValue("provider_group_id", QUrl::FullyDecoded),
                  QStringLiteral("@g"));
        // One item is asked for, yet the "two groups" reply holds two; the lookup must then find
        // nothing instead of taking the first.
        EXPECT_EQ(first.query.queryItemValue("limit"), QStringLiteral("1"));
        // The unconfirmed item has a null IM id, so the body can only carry the id that was asked
        // for. It is the second request, hence before + 1.
        if (c.requests.contains(confirmLine)) {
            EXPECT_EQ(server.requests().at(before + 1).body,
                      QByteArray(R"({"provider_group_id":"@g"})"));
        }
    }
    // An id of nothing but blanks gives an empty result, not an exception.
    EXPECT_FALSE(runTask(repository->findActiveByProviderGroupId(QStringLiteral("  "))));
}

TEST_F(ChatGroupLookupsTest, ConversationProfilesReadAtMostOneHundredPagesByImGroupId)
{
    // Every page names the group "@same" and one group of its own; more always follow.
    server.on("GET", kMine, [](const RecordedRequest &request) {
        // The first request has no cursor, which toInt() turns into 0. A hundred requests
        // therefore read pages 0 to 99.
        const int page = request.query.queryItemValue("cursor").toInt();
        // The blank IM id on each page must not become a key, or the count below would be 102.
        const Json items = {
            {{"id", 1000 + page}, {"provider_group_id", "@same"}},
            {{"id", page}, {"provider_group_id", " @g" + std::to_string(page) + " "}},
            {{"id", 5000 + page}, {"provider_group_id", " "}}};
        return FakeReply::envelope(
            {{"items", items}, {"has_more", true}, {"next_cursor", std::to_string(page + 1)}});
    });
    struct Case
    {
        const char *what;
        std::optional<QString> userId;
        int requests;
        int profiles;
    };
    // Signed in, 100 pages give "@same" once plus "@g0" to "@g99", so 101 profiles. Signed out,
    // the list must not be requested at all.
    for (const Case &c : {Case{"signed in", QStringLiteral("42"), 100, 101},
                          Case{"signed out", std::nullopt, 0, 0}}) {
        SCOPED_TRACE(c.what);
        const qsizetype before = server.requests().size();
        // Each case builds its own container, so the signed out case does not start from profiles
        // read by the signed in one.
        ProviderContainer container({
            sessionIdentityProvider.overrideWithValue(SessionIdentity{1, c.userId}),
            chatGroupRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<ChatGroupRepository>(repository)),
        });
        const ChatGroupConversationProfiles profiles =
            runTask(container.read(chatGroupConversationProfilesProvider.future()).result());
        EXPECT_EQ(server.requests().size() - before, c.requests);
        EXPECT_EQ(profiles.size(), c.profiles);
        if (c.requests > 0) {
            // Page 99 is the last one read, and 1000 + 99 is 1099.
            EXPECT_EQ(profiles.value(QStringLiteral("@same")).id, 1099) << "a later page wins";
            // Looked up without the blanks that page 0 put around the id.
            EXPECT_EQ(profiles.value(QStringLiteral("@g0")).id, 0);
            EXPECT_EQ(server.requests().last().query.queryItemValue("limit"), QStringLiteral("50"));
        }
    }
}

} // namespace
