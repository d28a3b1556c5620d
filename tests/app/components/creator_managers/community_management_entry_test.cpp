// The mine page's "社区管理" value for the received delegations.
#include "app/components/creator_managers/community_management_entry.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(CommunityManagementEntryValue, CountsPendingInvitationsOrHides)
{
    // Builds a dashboard with one delegation for each status, numbered from 1 so that the ids are
    // unique.
    const auto of = [](QList<const char *> statuses) {
        CreatorManagerDashboard d;
        qint64 id = 0;
        for (const char *s : statuses) {
            CreatorManagerDelegation item;
            item.id = ++id;
            item.status = QString::fromLatin1(s);
            d.items.append(item);
        }
        return CommunityManagementEntry::valueFor(d);
    };
    // Pending invitations take precedence: the two are counted and the active one is not
    // mentioned.
    EXPECT_EQ(of({"pending", "active", "pending"}), QStringLiteral("2 条邀请待接受"));
    EXPECT_EQ(of({"active"}), QStringLiteral("管理受托社区"));
    // Ended delegations give no value, the same as having none.
    EXPECT_EQ(of({"declined", "revoked"}), std::nullopt);
    EXPECT_EQ(of({}), std::nullopt);
}

} // namespace
