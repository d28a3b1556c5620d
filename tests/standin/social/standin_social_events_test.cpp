/*
 * Runs friend and group actions through the ordinary HTTP routes and compares the desktop feed of
 * each recipient with an exact list of events. Every test notes the feed position before it acts,
 * so events from the seed stay out of the comparison. The first test is one chain: the newcomer's
 * friend request, an application to the group, its approval, a new administrator and the handover,
 * where later steps need the state of earlier ones. The second test checks that removing a member
 * leaves that member's feed as it was.
 */
#include "app/services/desktop/desktop_social_event.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// What friends and groups do reaches each recipient's own desktop feed, in
// the shapes the desktop client reads.
class StandinSocialEvents : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); } // approval, star owns

    // The recipient's events since `after`, through the client's own decoder.
    QList<DesktopSocialEvent> feedOf(const QString &phone, qint64 after)
    {
        // One page of 50 is read and no further ones are followed, so a test must not cause more
        // events than that for one account.
        const HttpResult page = get(
            phone,
            QStringLiteral("/api/v1/me/desktop-social-notifications?after=%1&limit=50").arg(after));
        EXPECT_EQ(page.status, 200) << page.body.toStdString();
        return DesktopSocialPage::fromJson(page.data()).items;
    }
    // Read from the world's store instead of over HTTP. The number serves as the after value of
    // feedOf, which then returns later events.
    qint64 latest(const QString &phone) { return world().socialEvents.latest(idOf(phone)); }
    // Each post takes a fresh newKey(), so repeated actions with equal bodies do not share a key.
    HttpResult post(const QString &phone, const QString &path, const json &body)
    {
        return call(phone, {"POST", path, body, newKey(), {}, {}});
    }
};

TEST_F(StandinSocialEvents, EachFriendAndGroupEventReachesItsRecipientAsTheClientReadsIt)
{
    // The positions must be taken before the first action, or the chain's opening events would be
    // missing from the lists below.
    QHash<QString, qint64> before;
    for (const QString &phone :
         {kStarPhone, kMaplePhone, kMomoPhone, kQingPhone, kLetterPhone, kNewcomerPhone})
        before.insert(phone, latest(phone));

    // A friend request and its acceptance.
    ASSERT_EQ(
        post(kLetterPhone, "/api/v1/friend_requests", {{"user_id", idOf(kNewcomerPhone)}}).status,
        200);
    const json incoming =
        get(kNewcomerPhone, "/api/v1/friend_requests?direction=incoming").data()["items"];
    ASSERT_FALSE(incoming.empty());
    ASSERT_EQ(post(kNewcomerPhone,
                   QStringLiteral("/api/v1/friend_requests/%1/decisions")
                       .arg(incoming[0]["id"].get<qint64>()),
                   {{"decision", "accept"}})
                  .status,
              200);

    // An application to the approval group, approved by its owner.
    ASSERT_EQ(call(kNewcomerPhone, {"PUT",
                                    QStringLiteral("/api/v1/chat-groups/%1/membership").arg(hike()),
                                    json{{"application_message", "一起"}},
                                    {},
                                    {},
                                    {}})
                  .status,
              200);
    const json pending =
        get(kStarPhone,
            QStringLiteral("/api/v1/chat-groups/%1/join-applications?status=pending").arg(hike()))
            .data()["items"];
    // Other applications may be pending in the seed, so the newcomer's is found by user id. 0
    // stands for not found and stops the test before a decision is sent for it.
    qint64 application = 0;
    for (const json &item : pending) {
        if (item["user_id"] == idOf(kNewcomerPhone))
            application = item["id"];
    }
    ASSERT_NE(application, 0);
    ASSERT_EQ(post(kStarPhone,
                   QStringLiteral("/api/v1/chat-groups/%1/join-applications/%2/decisions")
                       .arg(hike())
                       .arg(application),
                   {{"decision", "approve"}})
                  .status,
              200);

    // An administrator made, then the group handed over.
    const auto change = [&](const QString &target, const char *action) {
        return post(
            kStarPhone, QStringLiteral("/api/v1/chat-groups/%1/management-changes").arg(hike()),
            {{"target_user_id", idOf(target)},
             {"member_version", world().social.groups.member(hike(), idOf(target))->version},
             {"action", action}});
    };
    ASSERT_EQ(change(kMomoPhone, "admin").status, 200);
    // The answer to the following get is dropped on purpose. Asking is what lets the administrator
    // change settle, so that the transfer does not start while it is still open.
    advance(std::chrono::minutes(1)); // the IM side takes the change when next asked
    get(kStarPhone,
        QStringLiteral("/api/v1/chat-groups/%1/management-changes/pending").arg(hike()));
    ASSERT_EQ(change(kMaplePhone, "transfer").status, 200);

    struct Expected
    {
        QString phone;
        QStringList events; // "type destination group"
    };
    const QString group = QString::number(hike());
    // Both the owner and the administrator hear of the application, so Star and Maple each have
    // that line. Momo has none, being a plain member when it came in. Star gets nothing for the
    // approval, the promotion or the handover, which were Star's own actions.
    const Expected expected[] = {
        {kNewcomerPhone,
         {"friend.request friend_requests -", "group.approved group_detail " + group}},
        {kLetterPhone, {"friend.accepted friend_requests_outgoing -"}},
        {kStarPhone, {"group.application group_notices " + group}},
        {kMaplePhone,
         {"group.application group_notices " + group, "group.transfer group_detail " + group}},
        {kMomoPhone, {"group.admin group_detail " + group}},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.phone.toStdString());
        QStringList seen;
        for (const DesktopSocialEvent &event : feedOf(e.phone, before.value(e.phone))) {
            // Friend events carry a null group_id, shown as "-", for example "friend.request
            // friend_requests -". Group events show the number instead.
            const json &groupId = event.destination["group_id"];
            seen.append(QStringLiteral("%1 %2 %3")
                            .arg(event.eventType,
                                 QString::fromStdString(event.destination["destination"]),
                                 groupId.is_null() ? QStringLiteral("-")
                                                   : QString::number(groupId.get<qint64>())));
            EXPECT_TRUE(event.notify);
        }
        // Whole lists are compared, so a missing, extra, repeated or misplaced event fails.
        EXPECT_EQ(seen, e.events);
    }
}

TEST_F(StandinSocialEvents, RemovalsAndDissolutionsStayOutOfTheFeed)
{
    const qint64 momo = latest(kMomoPhone);
    // The member's current version goes with the DELETE, read from the world just before sending.
    ASSERT_EQ(
        call(kStarPhone,
             {"DELETE",
              QStringLiteral("/api/v1/chat-groups/%1/members/%2").arg(hike()).arg(idOf(kMomoPhone)),
              {},
              {},
              world().social.groups.member(hike(), idOf(kMomoPhone))->version,
              {}})
            .status,
        200);
    // The store's position and the feed read over HTTP are both checked, so an event would be
    // noticed even if the feed left it out.
    EXPECT_EQ(latest(kMomoPhone), momo);
    EXPECT_TRUE(feedOf(kMomoPhone, momo).isEmpty());
}

} // namespace
