/*
 * Runs group operations against a simulated messaging service with three logged-in devices, and
 * checks both the service's state and what the devices are told. Changes come from a device's own
 * SDK call, from the script acting for a user, or directly from the service. Deliveries arrive
 * later, so settle() comes between an action and a look at what a device heard. Each device
 * records callbacks as short texts in heard->events and messages in heard->received.
 */
#include "im_sim_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class GroupsTest : public ImSimTest
{
protected:
    void SetUp() override
    {
        alice = loggedIn(QStringLiteral("alice"));
        bob = loggedIn(QStringLiteral("bob"));
        carol = loggedIn(QStringLiteral("carol"));
    }

    // Alice creates the group with bob and carol as members and is not listed herself. Returns the
    // group's id, or an empty text on failure; the check is an EXPECT because a fatal assertion
    // cannot be used in a function that returns a value. It settles before returning, so the news
    // of the creation has already been delivered.
    QString create(const QString &groupId)
    {
        V2TimCreateGroupParams params;
        params.groupType = QStringLiteral("Work");
        params.groupName = QStringLiteral("周末徒步");
        params.groupID = groupId;
        params.introduction = QStringLiteral("orvat:cg:abc");
        params.memberList = {
            V2TimGroupMember(QStringLiteral("bob"), V2TIM_GROUP_MEMBER_ROLE_MEMBER),
            V2TimGroupMember(QStringLiteral("carol"), V2TIM_GROUP_MEMBER_ROLE_MEMBER)};
        const auto created = await(alice->sdk->getGroupManager().createGroup(params));
        EXPECT_EQ(created.code, 0) << created.desc.toStdString();
        settle();
        return created.data.value_or(QString());
    }

    std::unique_ptr<Device> alice;
    std::unique_ptr<Device> bob;
    std::unique_ptr<Device> carol;
};

TEST_F(GroupsTest, CreatingAGroupMakesTheCreatorOwnerAndTellsTheMembers)
{
    EXPECT_EQ(create(QStringLiteral("grp_1")), QStringLiteral("grp_1"));
    EXPECT_EQ(service.groupMemberRole(QStringLiteral("grp_1"), QStringLiteral("alice")),
              V2TIM_GROUP_MEMBER_ROLE_SUPER);
    EXPECT_EQ(service.groupMemberRole(QStringLiteral("grp_1"), QStringLiteral("bob")),
              V2TIM_GROUP_MEMBER_ROLE_MEMBER);
    EXPECT_EQ(alice->heard->count(QStringLiteral("created:grp_1")), 1);
    // Bob gets the invitation notice in the group and a report in the system conversation.
    QList<qint64> types;
    // A 9 marks a tips notice, while a report adds its own type. The resulting list fixes how many
    // of each arrive and in which order.
    for (const auto &m : bob->heard->received) {
        if (m.groupTipsElem())
            types << 9;
        if (m.groupReportElem())
            types << *m.groupReportElem()->type();
    }
    EXPECT_EQ(types, (QList<qint64>{9, V2TIM_GROUP_REPORT_INVITED_TO_GROUP}));
    const auto group = conversation(*bob, QStringLiteral("group_grp_1"));
    EXPECT_EQ(group.showName(), QStringLiteral("周末徒步"));
    EXPECT_EQ(group.groupType(), QStringLiteral("Work"));
    EXPECT_EQ(group.unreadCount(), 0); // notices are not unread messages

    V2TimCreateGroupParams again;
    again.groupType = QStringLiteral("Work");
    again.groupName = QStringLiteral("again");
    // The id is taken already, and a different name does not help.
    again.groupID = QStringLiteral("grp_1");
    EXPECT_EQ(await(alice->sdk->getGroupManager().createGroup(again)).code,
              ERR_SVR_GROUP_ID_IN_USE);
    // The space makes the id invalid, which gives another error than an id in use.
    again.groupID = QStringLiteral("grp 2");
    EXPECT_EQ(await(alice->sdk->getGroupManager().createGroup(again)).code, ERR_INVALID_PARAMETERS);
    again.groupID.clear();
    // The id is empty from here on. The type is the sole difference between this refused call and
    // the one below that succeeds, so the refusal is due to the type.
    again.groupType = QStringLiteral("Secret");
    EXPECT_EQ(await(alice->sdk->getGroupManager().createGroup(again)).code, ERR_INVALID_PARAMETERS);
    again.groupType = QStringLiteral("Public");
    const auto generated = await(alice->sdk->getGroupManager().createGroup(again));
    EXPECT_EQ(generated.code, 0);
    // With no id given, the service makes one up and returns it.
    EXPECT_FALSE(generated.data->isEmpty());
}

TEST_F(GroupsTest, GroupEventsReachMembersWithNoticesAndReports)
{
    const QString group = create(QStringLiteral("grp_1"));
    for (auto *d : {alice.get(), bob.get(), carol.get()})
        d->heard->events.clear();
    // The creation has already left its own events and notices; without clearing them the exact
    // lists below would not match. Carol's messages are kept, since her check looks for one type
    // of report.
    bob->heard->received.clear();

    // The order matters: alice acts as the owner in the first two steps, and after the transfer it
    // is bob who removes carol.
    script.grantAdmin(group, QStringLiteral("alice"), {QStringLiteral("bob")});
    script.transferOwner(group, QStringLiteral("alice"), QStringLiteral("bob"));
    script.kickMembers(group, QStringLiteral("bob"), {QStringLiteral("carol")});
    settle();
    EXPECT_EQ(service.groupMemberRole(group, QStringLiteral("bob")), V2TIM_GROUP_MEMBER_ROLE_SUPER);
    // The former owner becomes an ordinary member, not an admin.
    EXPECT_EQ(service.groupMemberRole(group, QStringLiteral("alice")),
              V2TIM_GROUP_MEMBER_ROLE_MEMBER);
    // Someone outside the group has no role at all, so the result is empty.
    EXPECT_FALSE(service.groupMemberRole(group, QStringLiteral("carol")));
    // The filter drops other callbacks, so the three remaining must match in number and order. The
    // transfer is heard as an information change that names bob as the new value.
    EXPECT_EQ(
        alice->heard->events.filter(QRegularExpression(QStringLiteral("^(grant|info|kick)"))),
        QStringList({"grantAdmin:grp_1:bob", "infoChanged:grp_1:5=bob", "kicked:grp_1:carol"}));
    EXPECT_EQ(carol->heard->count(QStringLiteral("kicked:grp_1:carol")), 1);
    bool carolReported = false;
    // The removed member must still receive a report about it, although she is no longer in the
    // group.
    for (const auto &m : carol->heard->received) {
        if (m.groupReportElem() &&
            m.groupReportElem()->type() == V2TIM_GROUP_REPORT_KICK_OFF_FROM_GROUP)
            carolReported = m.groupReportElem()->groupID() == group;
    }
    EXPECT_TRUE(carolReported);
    // The notices sit in the group's history with their tips type.
    QList<qint64> tips;
    for (const auto &m : bob->heard->received) {
        if (m.groupTipsElem())
            tips << *m.groupTipsElem()->type();
    }
    // One notice for each of the three script steps, in the order they were made.
    EXPECT_EQ(tips, (QList<qint64>{V2TIM_GROUP_TIPS_TYPE_SET_ADMIN,
                                   V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE,
                                   V2TIM_GROUP_TIPS_TYPE_KICKED}));
    std::optional<QList<V2TimGroupChangeInfo>> ownerChange;
    for (const auto &m : bob->heard->received) {
        if (m.groupTipsElem() &&
            m.groupTipsElem()->type() == V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE)
            ownerChange = m.groupTipsElem()->groupChangeInfoList();
    }
    // Guards first() below: the notice may be missing, or its list of changes may be empty.
    ASSERT_TRUE(ownerChange && !ownerChange->isEmpty());
    EXPECT_EQ(ownerChange->first().type(), V2TIM_GROUP_INFO_CHANGE_TYPE_OWNER);
    EXPECT_EQ(ownerChange->first().value(), QStringLiteral("bob"));

    // Alice leaves as an ordinary member. The one who leaves hears "quit", while those who stay
    // hear "left" with her name.
    script.quitGroup(group, QStringLiteral("alice"));
    settle();
    EXPECT_EQ(alice->heard->count(QStringLiteral("quit:grp_1")), 1);
    EXPECT_EQ(bob->heard->count(QStringLiteral("left:grp_1:alice")), 1);

    script.dismissGroup(group, QStringLiteral("bob"));
    settle();
    EXPECT_EQ(bob->heard->count(QStringLiteral("dismissed:grp_1")), 1);
    // Creating a message names no group, so it still works after the dismissal. The missing group
    // is noticed when the message is sent.
    const auto created = await(bob->messages().createTextMessage(QStringLiteral("anyone?")));
    V2TimSendMessageParams params;
    params.message = *created.data->messageInfo();
    params.groupID = group;
    EXPECT_EQ(await(bob->messages().sendMessage(params)).code, ERR_SVR_GROUP_NOT_FOUND);
}

TEST_F(GroupsTest, GroupInformationChangesAreToldWithTheirTypes)
{
    const QString group = create(QStringLiteral("grp_1"));
    SimGroupInfoChange change;
    change.name = QStringLiteral("新名字");
    change.faceUrl = QStringLiteral("https://img.example/g.png");
    script.changeGroupInfo(group, QStringLiteral("alice"), change);
    settle();
    // Two fields changed in one call arrive as one event that lists both, each as its type number
    // and new value.
    EXPECT_EQ(
        bob->heard->count(QStringLiteral("infoChanged:grp_1:1=新名字,4=https://img.example/g.png")),
        1);
    // Script calls report a refusal by throwing, unlike the SDK and service calls, which return a
    // code.
    EXPECT_THROW(script.kickMembers(group, QStringLiteral("alice"), {QStringLiteral("alice")}),
                 std::runtime_error); // the owner cannot be removed
}

} // namespace

namespace {

TEST_F(GroupsTest, ARestoredGroupComesBackSilentlyWithItsRoles)
{
    // The snapshot has no separate owner field filled in: alice owns the group through her role in
    // the member list. "nobody" is an account the service does not know.
    SimGroupSnapshot snapshot;
    snapshot.id = QStringLiteral("grp_back");
    snapshot.type = QStringLiteral("Public");
    snapshot.name = QStringLiteral("周末徒步");
    snapshot.introduction = QStringLiteral("orvat:cg:abc");
    snapshot.notification = QStringLiteral("周六出发");
    snapshot.members = {{QStringLiteral("alice"), V2TIM_GROUP_MEMBER_ROLE_SUPER},
                        {QStringLiteral("bob"), V2TIM_GROUP_MEMBER_ROLE_ADMIN},
                        {QStringLiteral("nobody"), V2TIM_GROUP_MEMBER_ROLE_MEMBER},
                        {QStringLiteral("carol"), V2TIM_GROUP_MEMBER_ROLE_MEMBER}};
    ASSERT_EQ(service.restoreGroup(snapshot).code, 0);
    settle();
    // Nobody is told: the group only comes back as it was.
    for (auto *d : {alice.get(), bob.get(), carol.get()}) {
        // Silence is checked on both channels, messages and callbacks, after settle() has given
        // any delivery time to arrive.
        EXPECT_TRUE(d->heard->received.isEmpty());
        EXPECT_EQ(d->heard->count(QStringLiteral("created")), 0);
    }
    const auto restored = service.groupSnapshot(snapshot.id);
    ASSERT_TRUE(restored.has_value());
    // The owner is read back from the roles.
    EXPECT_EQ(restored->owner(), QStringLiteral("alice"));
    EXPECT_EQ(restored->notification, snapshot.notification);
    EXPECT_EQ(restored->introduction, snapshot.introduction);
    ASSERT_EQ(restored->members.size(), 3); // an unknown account is left out
    EXPECT_EQ(service.groupMemberRole(snapshot.id, QStringLiteral("bob")),
              V2TIM_GROUP_MEMBER_ROLE_ADMIN);
    // It works like any other group.
    sendGroupText(*carol, snapshot.id, QStringLiteral("回来了"));
    settle();
    // Nothing had arrived before, so the single message is carol's: restored members can both send
    // and receive.
    EXPECT_EQ(bob->heard->received.size(), 1);

    // Restoring does not overwrite a group that exists.
    EXPECT_EQ(service.restoreGroup(snapshot).code, ERR_SVR_GROUP_ID_IN_USE);
    // A copy with a free id, so that the missing owner is what gets it refused.
    SimGroupSnapshot ownerless = snapshot;
    ownerless.id = QStringLiteral("grp_ownerless");
    ownerless.members = {{QStringLiteral("bob"), V2TIM_GROUP_MEMBER_ROLE_MEMBER}};
    EXPECT_NE(service.restoreGroup(ownerless).code, 0);
    // The refused restore must leave no half-made group behind.
    EXPECT_FALSE(service.groupSnapshot(ownerless.id).has_value());
}

} // namespace
