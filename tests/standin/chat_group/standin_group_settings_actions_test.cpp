// The stand-in's side of the group settings actions: a dissolution the
// client repeats after a lost answer, and a removal that names an old
// version of the member.

#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Works on the hike group, where the owner dissolves it and the administrator removes a member.
// Both actions carry something read beforehand: a confirmation token from the group detail, or the
// member's version.
class StandinGroupSettingsActions : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); } // star owns, maple administers
    QString detailPath() { return QStringLiteral("/api/v1/chat-groups/%1").arg(hike()); }
    // Token and key are separate arguments so that a test can repeat a request exactly, or send
    // the same token under a new key.
    HttpResult dissolve(const std::string &token, const QString &key)
    {
        return call(kStarPhone, {"POST",
                                 QStringLiteral("/api/v1/chat_groups/%1/dissolutions").arg(hike()),
                                 json{{"confirmation_token", token}},
                                 key,
                                 {},
                                 {}});
    }
};

TEST_F(StandinGroupSettingsActions, ARepeatedDissolutionAnswersTheFirstResultAndActsOnce)
{
    // The token must be read before dissolving, as it comes from the detail of the group while it
    // still stands.
    const std::string token =
        get(kStarPhone, detailPath()).data()["dissolution"]["confirmation_token"];
    // Version and latest event are recorded before the first request; the later checks compare
    // against them to show what the two requests changed together.
    const qint64 version = world().social.groups.find(hike())->version;
    const qint64 momoEvents = world().socialEvents.latest(idOf(kMomoPhone));
    const QString key = newKey();
    const HttpResult first = dissolve(token, key);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const HttpResult again = dissolve(token, key);
    EXPECT_EQ(again.status, 200) << "the lost answer is given again";
    EXPECT_EQ(again.data(), first.data());
    // Two accepted requests raise the version by one, so the second was answered without acting.
    // The group can still be found, because dissolving keeps its record.
    EXPECT_EQ(world().social.groups.find(hike())->version, version + 1) << "dissolved once";
    // Dissolutions are no event of the desktop feed.
    EXPECT_EQ(world().socialEvents.latest(idOf(kMomoPhone)), momoEvents);
    EXPECT_NE(dissolve(token, newKey()).status, 200) << "a new attempt finds nothing to dissolve";

    // Every member's access ends: the group is dissolved for each and the IM group is gone.
    for (const QString &phone : {kStarPhone, kMaplePhone, kMomoPhone}) {
        // Former members can still read the detail, which now reports the dissolved state.
        const HttpResult seen = get(phone, detailPath());
        EXPECT_EQ(seen.data()["status"], "dissolved") << phone.toStdString();
        EXPECT_EQ(seen.data()["can_enter_chat"], false) << phone.toStdString();
        EXPECT_FALSE(server->imService()
                         .groupMemberRole(standin::kDemoHikeGroupId, imIdOf(phone))
                         .has_value())
            << phone.toStdString();
    }
}

TEST_F(StandinGroupSettingsActions, ARemovalNamesTheMembersCurrentVersion)
{
    const QString path =
        QStringLiteral("/api/v1/chat-groups/%1/members/%2").arg(hike()).arg(idOf(kMomoPhone));
    // 99999 stands for a version the member does not have; the refusal carries its own code,
    // distinct from the one for a missing version.
    const HttpResult stale = call(kMaplePhone, {"DELETE", path, {}, {}, 99999, {}});
    EXPECT_EQ(stale.code(), 40904);
    // Integer division keeps only the status class, so any 4xx passes.
    EXPECT_EQ(call(kMaplePhone, {"DELETE", path, {}, {}, {}, {}}).status / 100, 4)
        << "a removal without If-Match is refused";
    // Read after the two refused removals, so the final count measures the successful one alone.
    const qint64 before = get(kStarPhone, detailPath()).data()["member_count"];
    const json members =
        get(kStarPhone, QStringLiteral("/api/v1/chat-groups/%1/members").arg(hike())).data();
    // The starting value of -1 marks a member not found, which the assertion after the loop turns
    // into a failure.
    qint64 version = -1;
    for (const json &m : members["items"]) {
        if (m["user_id"] == idOf(kMomoPhone))
            version = m["version"];
    }
    ASSERT_GE(version, 0);
    // The administrator, not the owner, performs this removal, using the version just read.
    const HttpResult removed = call(kMaplePhone, {"DELETE", path, {}, {}, version, {}});
    ASSERT_EQ(removed.status, 200) << removed.body.toStdString();
    EXPECT_EQ(get(kStarPhone, detailPath()).data()["member_count"], before - 1);
}

} // namespace
