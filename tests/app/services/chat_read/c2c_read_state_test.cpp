// How far the peer has read: only later times of the right peer move it.

#include "app/services/chat_read/c2c_read_state.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Gives times in UTC from epoch milliseconds, so the results do not depend on the machine's time
// zone.
QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

TEST(C2cReadStateTest, OnlyALaterReadTimeOfThePeerMovesIt)
{
    struct Case
    {
        const char *name;
        ImC2cReadReceipt receipt;
        std::optional<qint64> expected; // after a first receipt at 5000 ms
    };
    const QString peer = QStringLiteral("im_42");
    const Case cases[] = {
        {"later", {peer, at(6000)}, 6000},
        {"one millisecond later", {peer, at(5001)}, 5001},
        {"equal", {peer, at(5000)}, 5000},
        {"older", {peer, at(4000)}, 5000},
        {"another peer", {QStringLiteral("im_7"), at(9000)}, 5000},
        {"invalid time", {peer, QDateTime()}, 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        C2cReadState state(peer);
        state.apply({peer, at(5000)});
        // Attached after the first receipt, so the signal for 5000 is not counted and only the
        // case's own receipt can add one.
        QSignalSpy changed(&state, &C2cReadState::changed);
        state.apply(c.receipt);
        ASSERT_TRUE(state.value());
        EXPECT_EQ(state.value()->toMSecsSinceEpoch(), *c.expected);
        // An expected 5000 means the receipt was ignored and must not signal, which includes the
        // equal time; a moved value signals once.
        EXPECT_EQ(changed.count(), *c.expected == 5000 ? 0 : 1);
    }
}

TEST(C2cReadStateTest, ReadTimesAtOrBeforeTheEpochAreIgnored)
{
    const QString peer = QStringLiteral("im_42");
    C2cReadState state(peer);
    QSignalSpy changed(&state, &C2cReadState::changed);
    // No earlier value exists here, so these times are refused for themselves and not for being
    // older than another.
    for (const qint64 ms : {qint64(0), qint64(-1), qint64(-86'400'000)})
        state.apply({peer, at(ms)});

    EXPECT_FALSE(state.value());
    EXPECT_EQ(changed.count(), 0);

    // One millisecond after the epoch is the smallest time accepted, and it shows that the refused
    // ones left the state usable.
    state.apply({peer, at(1)});
    ASSERT_TRUE(state.value());
    EXPECT_EQ(state.value()->toMSecsSinceEpoch(), 1);
}

TEST(C2cReadStateTest, NothingIsTakenAfterDispose)
{
    const QString peer = QStringLiteral("im_42");
    C2cReadState state(peer);
    state.dispose();
    // The right peer and a valid time, so only the dispose can be what stops it.
    state.apply({peer, at(5000)});
    EXPECT_FALSE(state.value());
}

} // namespace
