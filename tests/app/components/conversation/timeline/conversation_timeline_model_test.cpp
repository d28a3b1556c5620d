/*
 * Checks which item model signals setMessages sends when one message list replaces another. Each
 * test keeps a Journal that turns rowsInserted, rowsRemoved, dataChanged and modelReset into short
 * texts, passes a whole new list to the model and compares the texts with the expected rows. The
 * journal is emptied by every take, so a step sees just the signals since the previous take.
 * expectRows then compares the model's content with the list, because correct signals alone would
 * not prove correct rows.
 */
#include "app/components/conversation/timeline/conversation_timeline_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The second is an offset from one fixed moment, so messages built with rising numbers are also in
// rising time order.
ImMessagePtr message(const QString &id, int second, QString text = "hi")
{
    ImMessage m;
    m.providerMessageId = id;
    m.conversationKey = {ImConversationKind::c2c, "peer"};
    m.senderImUserId = "peer";
    m.sentAt = QDateTime::fromSecsSinceEpoch(1767225600 + second, Qt::UTC);
    m.text = std::move(text);
    return makeImMessage(std::move(m));
}

// Half open: range(100, 130) gives the 30 messages m100 to m129.
QList<ImMessagePtr> range(int from, int to)
{
    QList<ImMessagePtr> list;
    for (int i = from; i < to; ++i)
        list.append(message(QStringLiteral("m%1").arg(i), i));
    return list;
}

// The connected lambdas hold this, so a journal must stay where it was built and outlive every
// change made to the model. The tests declare it after the model and use both to the end of the
// same scope.
struct Journal
{
    explicit Journal(ConversationTimelineModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int a, int b) {
                             entries.append(QStringLiteral("insert %1-%2").arg(a).arg(b));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int a, int b) {
                             entries.append(QStringLiteral("remove %1-%2").arg(a).arg(b));
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &a, const QModelIndex &b) {
                             entries.append(
                                 QStringLiteral("change %1-%2").arg(a.row()).arg(b.row()));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [this] { entries.append(QStringLiteral("reset")); });
    }
    QStringList take() { return std::exchange(entries, {}); }
    QStringList entries;
};

// A failed ASSERT leaves only this helper, not the calling test. It has to come first, since the
// loop indexes both sides by the list's size.
void expectRows(const ConversationTimelineModel &model, const QList<ImMessagePtr> &list)
{
    ASSERT_EQ(model.count(), list.size());
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(model.messageAt(i), list[i]) << i;
    }
}

TEST(ConversationTimelineModel, UsualChangesArriveAsInsertsRemovalsAndChangesNeverAReset)
{
    ConversationTimelineModel model;
    Journal journal(model);
    QList<ImMessagePtr> list = range(100, 130);
    model.setMessages(list);
    EXPECT_EQ(journal.take(), QStringList{"insert 0-29"});

    list.append(message("m130", 130));
    model.setMessages(list);
    EXPECT_EQ(journal.take(), QStringList{"insert 30-30"});

    // Thirty older messages go in front, as when history is loaded. The 31 known rows move down
    // without a signal of their own.
    list = range(70, 100) + list;
    model.setMessages(list);
    EXPECT_EQ(journal.take(), QStringList{"insert 0-29"});
    expectRows(model, list);

    // Same identity, new copy (recalled, read): a change of that row only.
    list[40] = message("m110", 110, "changed");
    // The list now starts at m70, so index 40 is m110.
    model.setMessages(list);
    EXPECT_EQ(journal.take(), QStringList{"change 40-40"});

    // A local echo without id becomes the server's copy.
    ImMessage echo = *message("", 131);
    list.append(makeImMessage(echo));
    model.setMessages(list);
    // Drops the insert of the echo, so the next take shows only what its replacement causes.
    journal.take();
    list.last() = message("m131", 131);
    // m70 to m130 fill rows 0 to 60 and the echo is row 61. The id goes from empty to m131, yet
    // the row is expected to change in place instead of being removed and inserted.
    model.setMessages(list);
    EXPECT_EQ(journal.take(), QStringList{"change 61-61"});

    // A message inserted in the middle, one removed.
    list.insert(10, message("late", 80));
    list.removeAt(50);
    // Index 50 was counted after the insertion at 10, and the expected removal uses the same
    // numbering. The signals must come in this order: with the removal first, the same message
    // would have been row 49.
    model.setMessages(list);
    EXPECT_EQ(journal.take(), (QStringList{"insert 10-10", "remove 50-50"}));
    expectRows(model, list);

    // The same list again: nothing.
    model.setMessages(list);
    EXPECT_TRUE(journal.take().isEmpty());
}

TEST(ConversationTimelineModel, AnotherConversationResetsAndAnEmptyListRemovesAll)
{
    ConversationTimelineModel model;
    Journal journal(model);
    model.setMessages(range(0, 200));
    journal.take();
    const QList<ImMessagePtr> other = range(1000, 1200);
    // The two lists share no id and all 200 rows differ, the one case here where a reset is
    // expected.
    model.setMessages(other);
    EXPECT_EQ(journal.take(), QStringList{"reset"});
    expectRows(model, other);
    // Going to empty is reported as one removal of the whole span, not as a reset.
    model.setMessages({});
    EXPECT_EQ(journal.take(), QStringList{"remove 0-199"});
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
