/*
 * Checks when a receipt for a just created group may be accepted for the conversation being
 * opened. One receipt is compared with calls that each change a single condition: account, session
 * generation, group id, IM group id or age. Blank ids are then tried on both sides, since two
 * equal blanks must not count as a match.
 */
#include "app/viewmodels/conversation/conversation_page_args.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(CreatedGroupConversationReceipt, MatchesOnlyItsOwnFreshCreation)
{
    const QDateTime made = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    CreatedGroupConversationReceipt receipt;
    // The padding here and around the IM group id in the first case shows that surrounding spaces
    // do not prevent a match.
    receipt.userId = QStringLiteral(" 42 ");
    receipt.sessionGeneration = 3;
    receipt.chatGroupId = 77;
    receipt.imGroupId = QStringLiteral("@cg77");
    receipt.createdAt = made;
    const SessionIdentity identity{3, QStringLiteral("42")};

    struct Case
    {
        const char *what;
        SessionIdentity identity;
        qint64 groupId;
        QString imGroupId;
        qint64 ageMs;
        bool matches;
    };
    // The age must lie between 0 and 120000 ms, both ends included: 120001 is too old and -1 means
    // the receipt was created after the current time.
    const Case cases[] = {
        {"just made", identity, 77, QStringLiteral(" @cg77 "), 0, true},
        {"exactly 120 s", identity, 77, QStringLiteral("@cg77"), 120000, true},
        {"a millisecond later", identity, 77, QStringLiteral("@cg77"), 120001, false},
        {"from the future", identity, 77, QStringLiteral("@cg77"), -1, false},
        {"another account", {3, QStringLiteral("43")}, 77, QStringLiteral("@cg77"), 0, false},
        {"another session", {4, QStringLiteral("42")}, 77, QStringLiteral("@cg77"), 0, false},
        {"signed out", {3, std::nullopt}, 77, QStringLiteral("@cg77"), 0, false},
        {"another group", identity, 78, QStringLiteral("@cg77"), 0, false},
        {"another IM group", identity, 77, QStringLiteral("@cg78"), 0, false},
        {"a blank IM group", identity, 77, QStringLiteral(" "), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(receipt.matches(c.identity, c.groupId, c.imGroupId, made.addMSecs(c.ageMs)),
                  c.matches);
    }
    CreatedGroupConversationReceipt blank = receipt;
    blank.imGroupId = QStringLiteral("  ");
    EXPECT_FALSE(blank.matches(identity, 77, QStringLiteral("  "), made));
    // Start again from the valid receipt, so that the user id is the only blank field and the IM
    // group id cannot cause the refusal.
    blank = receipt;
    blank.userId = QString();
    EXPECT_FALSE(blank.matches(SessionIdentity{3, QString()}, 77, QStringLiteral("@cg77"), made));
}
