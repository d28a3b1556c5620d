/*
 * Checks that clearing with another token leaves the held one, while its own token empties the
 * link to nullopt.
 */
#include "app/stores/share/pending_share_link.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(PendingShareLink, IsClearedOnlyByTheTokenItHolds)
{
    PendingShareLink link;
    link.set("abc");
    link.clear("other");
    EXPECT_EQ(link.token(), "abc") << "a page that used an older token leaves the newer one";
    link.clear("abc");
    EXPECT_EQ(link.token(), std::nullopt);
}
