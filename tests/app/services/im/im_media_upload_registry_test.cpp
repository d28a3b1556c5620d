/*
 * Tests how upload progress, reported under message ids, finds the callback of the ticket that
 * owns one of them. A test opens tickets with begin, feeds ids and percentages in through report
 * and bind, and reads what a Recorder gathered. A ticket routes while it is held and not closed,
 * so the tests keep the returned pointer unless its loss is the point.
 */
#include "app/services/im/im_media_upload_registry.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

struct Recorder
{
    QList<ImMediaSendUpdate> updates;
    // The callback captures this, so a Recorder must outlive the tickets that report to it and
    // must not be moved meanwhile.
    ImMediaUploadTicket::Callback callback()
    {
        return [this](const ImMediaSendUpdate &u) { updates.append(u); };
    }
    // Skips updates without progress, such as the one bind sends to announce an id.
    QList<int> percents() const
    {
        QList<int> out;
        for (const auto &u : updates) {
            if (u.progress)
                out.append(*u.progress);
        }
        return out;
    }
};

TEST(ImMediaUploadRegistry, ProgressReachesTheTicketOfItsFirstKnownId)
{
    ImMediaUploadRegistry registry;
    Recorder a;
    Recorder b;
    const auto ticketA = registry.begin({QString(), QStringLiteral("create-a")}, a.callback());
    const auto ticketB = registry.begin({QStringLiteral("create-b")}, b.callback());

    // "sdk-a" is still unknown here, so the match comes from "create-a", the second id in the
    // list.
    registry.report({QStringLiteral("sdk-a"), QStringLiteral("create-a")}, 30);
    ASSERT_EQ(a.percents(), QList<int>{30});
    EXPECT_TRUE(b.updates.isEmpty());
    // The new id was bound (with an update carrying it) and now routes alone.
    EXPECT_EQ(a.updates.first().messageId, QStringLiteral("sdk-a"));
    EXPECT_TRUE(ticketA->messageIds().contains(QStringLiteral("sdk-a")));
    registry.report({QStringLiteral("sdk-a")}, 60);
    EXPECT_EQ(a.percents(), (QList<int>{30, 60}));

    registry.report({QStringLiteral("nobody")}, 10);
    EXPECT_EQ(a.percents(), (QList<int>{30, 60}));
    EXPECT_TRUE(b.updates.isEmpty());
}

TEST(ImMediaUploadRegistry, BindingAnnouncesNewIdsOnly)
{
    ImMediaUploadRegistry registry;
    Recorder r;
    const auto ticket = registry.begin({QStringLiteral("c1")}, r.callback());
    ticket->bind(QStringLiteral("c1"));
    ticket->bind(QString());
    EXPECT_TRUE(r.updates.isEmpty());
    ticket->bind(QStringLiteral("m1"));
    ASSERT_EQ(r.updates.size(), 1);
    EXPECT_EQ(r.updates.first().messageId, QStringLiteral("m1"));
    EXPECT_FALSE(r.updates.first().progress);
    registry.report({QStringLiteral("m1")}, 5);
    EXPECT_EQ(r.percents(), QList<int>{5});
}

TEST(ImMediaUploadRegistry, LateProgressForAClosedTicketIsDropped)
{
    ImMediaUploadRegistry registry;
    Recorder old;
    const auto first = registry.begin({QStringLiteral("c1")}, old.callback());
    first->close();
    registry.report({QStringLiteral("c1")}, 50);
    first->bind(QStringLiteral("m1"));
    EXPECT_TRUE(old.updates.isEmpty());

    // An id taken over by a newer ticket stays with it when the old one closes.
    Recorder fresh;
    const auto second = registry.begin({QStringLiteral("c2")}, fresh.callback());
    // Takes "c2" over from the second ticket. Closing that one must then leave the id with the
    // third, so 70 lands in old.
    const auto third = registry.begin({QStringLiteral("c2")}, old.callback());
    second->close();
    registry.report({QStringLiteral("c2")}, 70);
    EXPECT_TRUE(fresh.updates.isEmpty());
    EXPECT_EQ(old.percents(), QList<int>{70});
}

TEST(ImMediaUploadRegistry, ATicketDroppedWithoutClosingRoutesNothing)
{
    ImMediaUploadRegistry registry;
    Recorder r;
    // The result is discarded on purpose: the ticket dies at the end of this statement, before any
    // progress is reported.
    registry.begin({QStringLiteral("c1")}, r.callback());
    registry.report({QStringLiteral("c1")}, 40);
    EXPECT_TRUE(r.updates.isEmpty());
}

} // namespace
