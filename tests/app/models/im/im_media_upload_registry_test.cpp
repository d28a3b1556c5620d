/*
 * Follows upload progress from a report to the ticket it belongs to. A test opens tickets with a
 * set of ids and a Recorder as callback, sends reports that carry up to two ids, and reads what
 * the Recorder collected. The ticket has to be held in a variable, because reports reach it only
 * while it exists and is not closed.
 */
#include "app/models/im/im_media_upload_registry.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const std::optional<QString> none;

std::optional<QString> id(const char *text)
{
    return QString::fromUtf8(text);
}

struct Recorder
{
    QList<ImMediaSendUpdate> updates;
    // The callback captures this, so the Recorder must stay in place and outlive every call made
    // through it.
    ImMediaUploadTicket::Notify notify()
    {
        return [this](const ImMediaSendUpdate &u) { updates.append(u); };
    }
    QList<int> percents() const
    {
        QList<int> out;
        for (const auto &u : updates) {
            // An update that only announces an id has no progress and is skipped, so this list can
            // be shorter than updates.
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
    const auto ticketA = registry.begin({QString(), id("create-a")}, a.notify());
    const auto ticketB = registry.begin({id("create-b")}, b.notify());

    // create-a is known and sdk-a is not, so the first id routes the report and the second is
    // bound to the same ticket.
    registry.report(id("create-a"), id("sdk-a"), 30);
    ASSERT_EQ(a.percents(), QList<int>{30});
    EXPECT_EQ(a.updates.first().providerMessageId, id("sdk-a"));
    EXPECT_TRUE(b.updates.isEmpty());
    // The service id was bound and now routes alone.
    registry.report(none, id("sdk-a"), 60);
    EXPECT_EQ(a.percents(), (QList<int>{30, 60}));

    registry.report(id("nobody"), none, 10);
    registry.report(none, none, 10);
    EXPECT_EQ(a.percents(), (QList<int>{30, 60}));
    EXPECT_TRUE(b.updates.isEmpty());
}

TEST(ImMediaUploadRegistry, BindingAnnouncesNewIdsOnly)
{
    ImMediaUploadRegistry registry;
    Recorder r;
    const auto ticket = registry.begin({id("c1")}, r.notify());
    // c1 was already given to begin(), and an empty or blank id is no id, so none of these three
    // calls notifies.
    ticket->bind(QStringLiteral("c1"));
    ticket->bind(QString());
    ticket->bind(QStringLiteral("  "));
    EXPECT_TRUE(r.updates.isEmpty());
    ticket->bind(QStringLiteral("m1"));
    ASSERT_EQ(r.updates.size(), 1);
    EXPECT_EQ(r.updates.first().providerMessageId, id("m1"));
    EXPECT_FALSE(r.updates.first().progress);
    registry.report(id("m1"), none, 5);
    EXPECT_EQ(r.percents(), QList<int>{5});
}

TEST(ImMediaUploadRegistry, LateProgressForAClosedTicketIsDropped)
{
    ImMediaUploadRegistry registry;
    Recorder old;
    const auto first = registry.begin({id("c1")}, old.notify());
    first->close();
    registry.report(id("c1"), none, 50);
    first->bind(QStringLiteral("m1"));
    EXPECT_TRUE(old.updates.isEmpty());

    // An id taken over by a newer ticket stays with it when the older one closes.
    Recorder fresh;
    const auto second = registry.begin({id("c2")}, fresh.notify());
    // This reuses the Recorder of the closed ticket, which is still empty, and takes c2 away from
    // second.
    const auto third = registry.begin({id("c2")}, old.notify());
    second->close();
    registry.report(id("c2"), none, 70);
    EXPECT_TRUE(fresh.updates.isEmpty());
    EXPECT_EQ(old.percents(), QList<int>{70});
}

TEST(ImMediaUploadRegistry, ATicketDroppedWithoutClosingRoutesNothing)
{
    ImMediaUploadRegistry registry;
    Recorder r;
    // The returned ticket is not kept, so it is gone before the report arrives.
    registry.begin({id("c1")}, r.notify());
    registry.report(id("c1"), none, 40);
    EXPECT_TRUE(r.updates.isEmpty());
}

} // namespace
