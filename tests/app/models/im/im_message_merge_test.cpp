/*
 * Checks the order of merged messages, then compares two ways of merging. mergeImMessages rebuilds
 * the list, while ImMessageMerger remembers its last result and can take a cheaper path when it
 * gets that same list back. MergeAgreement makes random histories and changes from a seed; both
 * ways get the same input and must agree at every position. The result is fed into the next step,
 * so that the cheap path is really used.
 */
#include "app/models/im/im_message_list.h"
#include "im_message_builders.h"

#include <QSet>
#include <gtest/gtest.h>
#include <random>

using namespace orvat;
using namespace orvat::test;

namespace {

QStringList idsOf(const QList<ImMessagePtr> &messages)
{
    QStringList ids;
    for (const auto &m : messages)
        ids << m->providerMessageId;
    return ids;
}

// An unset sequence makes a message like an echo that has not been numbered yet.
ImMessagePtr at(const QString &id, qint64 ms, std::optional<qint64> sequence)
{
    return imShared(imText(id, ms), [&](ImMessage &m) { m.sequence = sequence; });
}

TEST(MessageSendOrder, OrdersOneSecondBySequenceWithUnsequencedLast)
{
    struct Case
    {
        const char *what;
        QList<ImMessagePtr> existing;
        QList<ImMessagePtr> incoming;
        QStringList expected;
    };
    // Time decides first: sequence 1 at 6000 comes after sequence 9 at 5000. At equal times the
    // lower sequence goes first, and messages without one follow, the existing ones before the
    // incoming ones.
    const Case cases[] = {
        {"an older page after the shown list",
         {at("s3", 5000, 3), at("s4", 5000, 4)},
         {at("s1", 5000, 1), at("s2", 5000, 2)},
         {"s1", "s2", "s3", "s4"}},
        {"a newest-first answer",
         {},
         {at("s3", 5000, 3), at("s2", 5000, 2), at("s1", 5000, 1)},
         {"s1", "s2", "s3"}},
        {"time before sequence", {at("late", 6000, 1)}, {at("early", 5000, 9)}, {"early", "late"}},
        {"an echo without sequence after the second's others",
         {at("echo", 5000, std::nullopt), at("s2", 5000, 2)},
         {at("s1", 5000, 1)},
         {"s1", "s2", "echo"}},
        {"unsequenced ones keep their arrival order",
         {at("u2", 5000, std::nullopt)},
         {at("u1", 5000, std::nullopt)},
         {"u2", "u1"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(idsOf(mergeImMessages(c.existing, c.incoming)), c.expected) << c.what;
    }
}

// The cheap merge against the rebuilding one, over random histories and
// random changes: pages, appends, copies with other read states or recalled,
// ids with stray spaces, messages without ids, capture notices, recall sets.
class MergeAgreement
{
public:
    // The seed fixes the random engine, so a failure can be repeated from the seed and step it
    // prints.
    explicit MergeAgreement(unsigned seed)
        : m_random(seed)
    {}

    // Gives 0 to below - 1, so below must be at least 1.
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_random); }

    ImMessagePtr fresh(qint64 ms)
    {
        // The counter never goes back, so an older page loaded later carries higher sequences than
        // the list already shown. The texts repeat every seven messages, as 3 and 10 both give t3,
        // which lets messages without an id share a text.
        const int n = m_next++;
        ImMessage m = imText(QStringLiteral("m%1").arg(n), ms, QStringLiteral("t%1").arg(n % 7));
        // About one message in eight stays without a sequence, and about one in ten loses its id
        // below.
        if (pick(8) != 0)
            m.sequence = n;
        if (pick(10) == 0)
            m.providerMessageId.clear();
        m.mine = pick(2) == 0;
        return makeImMessage(std::move(m));
    }

    // A copy of a message already seen, changed the way the service changes them.
    ImMessagePtr variant(const ImMessagePtr &of)
    {
        // Works on a copy, because the message passed in is shared with the list that both merges
        // still have to read.
        ImMessage m = *of;
        switch (pick(7)) {
        case 0:
            m.peerRead = pick(2) == 0;
            break;
        case 1:
            return asRecalled(of);
        case 2:
            // The id differs as a string but is the same once trimmed. A message without an id
            // gets a single space, which is still blank.
            m.providerMessageId = QLatin1Char(' ') + m.providerMessageId;
            break;
        case 3:
            // There are only three event ids, so different messages can end up with the same
            // capture event.
            m.captureNotice =
                ImGroupCaptureNotice{QStringLiteral("e%1").arg(pick(3)), QStringLiteral("7"),
                                     QStringLiteral("小王"), QStringLiteral("screenshot")};
            break;
        case 4:
            // Moves the message by -1, 0 or 1 second, so the copy may have to take another place
            // in the list.
            m.sentAt = m.sentAt.addSecs(pick(3) - 1);
            break;
        case 5:
            m.sequence.reset();
            break;
        // The contents stay as they were, but the result is still a new object with its own
        // pointer.
        default:
            break;
        }
        return makeImMessage(std::move(m));
    }

    QList<ImMessagePtr> history(int count, qint64 fromMs)
    {
        QList<ImMessagePtr> out;
        qint64 ms = fromMs;
        for (int i = 0; i < count; ++i) {
            // The clock moves on for about one message in three, so runs of messages share a time
            // and their sequence has to order them.
            ms += pick(3) == 0 ? 1000 : 0;
            out.append(fresh(ms));
        }
        return out;
    }

    // Returns the incoming messages and adds the ids to recall to the set. The shown list must not
    // be empty, since its first and last messages give the time range.
    QList<ImMessagePtr> change(const QList<ImMessagePtr> &shown, QSet<QString> &recalled)
    {
        const qint64 oldest = shown.first()->sentAt.toMSecsSinceEpoch();
        const qint64 newest = shown.last()->sentAt.toMSecsSinceEpoch();
        QList<ImMessagePtr> incoming;
        switch (pick(6)) {
        case 0:
            // Thirty messages move the clock by at most 30000 ms, so a page that starts 31000 ms
            // earlier ends at least 1000 ms before the oldest shown message.
            incoming = history(30, oldest - 31000);
            break;
        case 1:
            incoming.append(fresh(newest + 1000 * pick(2)));
            break;
        case 2:
            incoming.append(variant(shown[pick(int(shown.size()))]));
            break;
        case 3:
            // A message without an id puts an empty string into the set, and both merges have to
            // treat that alike.
            recalled.insert(shown[pick(int(shown.size()))]->providerMessageId.trimmed());
            if (pick(4) == 0)
                recalled.insert(QStringLiteral("unknown"));
            break;
        case 4:
            for (int i = 0; i < 4; ++i)
                incoming.append(pick(2) ? variant(shown[pick(int(shown.size()))])
                                        : fresh(oldest + 1000 * pick(4)));
            // Repeats a message inside the same batch, so duplicates within the incoming list are
            // covered too.
            if (pick(3) == 0 && !incoming.isEmpty())
                incoming.append(incoming.first());
            break;
        default:
            // Lands somewhere inside the shown range: with 5000 ms between the ends, pick(6) gives
            // 0 to 5 seconds after the oldest.
            incoming.append(fresh(oldest + 1000 * pick(int((newest - oldest) / 1000) + 1)));
            break;
        }
        return incoming;
    }

private:
    std::mt19937 m_random;
    int m_next = 0;
};

// Joins the fields that the random changes touch into one string. It is needed because each merge
// builds its own object when it combines two copies, so their pointers differ even when they
// agree. A field left out here can differ without being noticed.
QString fingerprint(const ImMessage &m)
{
    return QStringList{m.providerMessageId,
                       m.conversationKey.value(),
                       m.text,
                       QString::number(m.sentAt.toMSecsSinceEpoch()),
                       m.sequence ? QString::number(*m.sequence) : QStringLiteral("-"),
                       QString::number(int(m.visibility)),
                       m.peerRead ? QString::number(*m.peerRead) : QStringLiteral("-"),
                       m.captureNotice ? m.captureNotice->eventId : QStringLiteral("-"),
                       QString::number(m.mine)}
        .join(QLatin1Char('|'));
}

TEST(CheapMerge, AgreesWithTheRebuildingMergeOnRandomChanges)
{
    qint64 cheap = 0;
    // Counts over all seeds: 12 runs of 150 steps make 1800, so more than 1350 merges must have
    // been cheap.
    int steps = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // A new merger for each seed, so nothing remembered from one history reaches the next.
        ImMessageMerger merger;
        MergeAgreement world(seed);
        QList<ImMessagePtr> shown = merger.merge({}, world.history(200, 1'000'000));
        for (int step = 0; step < 150; ++step, ++steps) {
            QSet<QString> recalled;
            const QList<ImMessagePtr> incoming = world.change(shown, recalled);
            // Both calls get the same shown list, and only the merger's answer is carried on to
            // the next step.
            const auto expected = mergeImMessages(shown, incoming, recalled);
            const auto merged = merger.merge(shown, incoming, recalled);
            ASSERT_EQ(merged.size(), expected.size()) << "seed " << seed << " step " << step;
            for (qsizetype i = 0; i < merged.size(); ++i) {
                // The same pointer, or the same newly combined message.
                if (merged[i] != expected[i]) {
                    ASSERT_EQ(fingerprint(*merged[i]), fingerprint(*expected[i]))
                        << "seed " << seed << " step " << step << " at " << i;
                }
            }
            shown = merged;
        }
        cheap += merger.cheapMerges();
    }
    // Most of them went the cheap way; the rest fell back and agreed too.
    EXPECT_GT(cheap, steps * 3 / 4);
}

TEST(CheapMerge, AListChangedByItsHolderIsMergedFromScratch)
{
    ImMessageMerger merger;
    QList<ImMessagePtr> many;
    for (int i = 0; i < 200; ++i)
        many.append(at(QStringLiteral("m%1").arg(i), 1000 + i, i));
    QList<ImMessagePtr> shown = merger.merge({}, many);
    // Its own copy, edited: not the list merged last, whatever its size.
    QList<ImMessagePtr> edited = shown;
    // Writing to the copy leaves shown as it was. The size is still 200, but m10 has moved from
    // 1010 ms to far behind all the others.
    edited[10] = at(QStringLiteral("m10"), 999'999, 10);
    const auto merged = merger.merge(edited, {at(QStringLiteral("new"), 5000, 500)});
    EXPECT_EQ(merger.cheapMerges(), 0);
    // A merger relying on its memory would leave m10 near the front. The others end at 1199 ms, so
    // the new message at 5000 belongs just before m10.
    EXPECT_EQ(merged.last()->providerMessageId, QStringLiteral("m10"));
    EXPECT_EQ(merged[merged.size() - 2]->providerMessageId, QStringLiteral("new"));
}

} // namespace
