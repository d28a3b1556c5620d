// The conversation list of a 1 000-conversation account (a third groups, some
// pinned, some with mentions, a few ended private chats, reopened peers with a
// cut-off, ended and left groups, recalled summaries under protection), taken
// through the steps the controller and the displayed-list provider run, in the
// same order and with the same functions: the left-group and guard filters,
// the recall protection, the merge, the user's pins and the sort. The
// controller's own provider world (engine host, REST, IM connection) is left
// out so the figures are the list work alone; the encoding of the offline
// copy, which the controller does on every publish, is measured beside it.
#include "app/models/im/guards/c2c_guard_snapshot.h"
#include "app/models/im/im_conversation_list.h"
#include "app/services/im/conversations/conversation_list_filters.h"
#include "app/services/messages/group_access_store.h"
#include "app/services/offline/conversation_snapshot_codec.h"
#include "app/stores/messages/conversation_pins.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

constexpr int kConversations = 1000;
const QDateTime kNow(QDate(2026, 12, 16), QTime(15, 30), Qt::UTC);

QString peerOf(int i)
{
    return QStringLiteral("im_user_%1").arg(i);
}

QString groupOf(int i)
{
    return QStringLiteral("@TGS#%1").arg(100000 + i);
}

ImConversation conversationAt(int i, const QDateTime &time)
{
    ImConversation c;
    const bool group = i % 3 == 0;
    c.key = {group ? ImConversationKind::group : ImConversationKind::c2c,
             group ? groupOf(i) : peerOf(i)};
    c.title = group ? QStringLiteral("读书会第%1组").arg(i) : QStringLiteral("用户%1").arg(i);
    c.unreadCount = i % 7 == 0 ? i % 120 : 0;
    c.avatarUrl = QStringLiteral("https://cdn.example.test/a/%1.png").arg(i);
    c.lastMessagePreview = QStringLiteral("明天下午三点在老地方见，记得带上第%1本书").arg(i);
    c.updatedAt = time;
    c.lastMessageAt = time;
    c.orderedAt = time;
    c.pinned = i % 50 == 0;
    c.hasUnreadMention = group && i % 9 == 0;
    return c;
}

// The IM answer, in the SDK's own order (not the list's).
QList<ImConversation> imAnswer()
{
    QList<ImConversation> list;
    list.reserve(kConversations);
    for (int i = 0; i < kConversations; ++i)
        list.append(conversationAt((i * 7919) % kConversations,
                                   kNow.addSecs(-((i * 7919) % kConversations) * 600)));
    return list;
}

// Peers i % 3 == 1 below 60 ended; i % 3 == 2 below 60 reopened an hour ago.
C2cGuardSnapshot guards()
{
    QList<C2cConversationGuard> events;
    qint64 id = 0;
    for (int i = 1; i < 60; ++i) {
        if (i % 3 == 0)
            continue;
        C2cConversationGuard g;
        g.id = ++id;
        g.peerUserId = 5000 + i;
        g.peerImUserId = peerOf(i);
        g.relationEpoch = 1;
        g.eventType =
            i % 3 == 1 ? QStringLiteral("terminated") : QStringLiteral("relationship_reopened");
        g.notBefore = kNow.addSecs(-3600);
        g.createdAt = kNow.addSecs(-3600);
        events.append(g);
    }
    return C2cGuardSnapshot{}.apply(events, id);
}

struct World
{
    C2cGuardSnapshot snapshot = guards();
    QSet<QString> terminated = snapshot.terminatedPeers();
    QSet<QString> localTerminations{peerOf(100), peerOf(101)};
    QHash<QString, GroupAccessEndRef> ended;
    QSet<QString> leftGroups;
    QHash<QString, RecalledSummaryProtection> recalls;
    QHash<QString, ConversationPin> pins;

    World()
    {
        for (int i = 0; i < 30; i += 3)
            ended.insert(groupOf(300 + i), std::make_shared<GroupAccessEnd>());
        for (int i = 0; i < 15; i += 3)
            leftGroups.insert(
                ImConversationKey{ImConversationKind::group, groupOf(600 + i)}.value());
        for (int i = 0; i < 5; ++i) {
            recalls.insert(
                ImConversationKey{ImConversationKind::group, groupOf(900 + 3 * i)}.value(), {kNow});
        }
        for (int i = 1; i < 30; i += 2)
            pins.insert(ImConversationKey{ImConversationKind::c2c, peerOf(400 + i * 3 + 1)}.value(),
                        {true, 1});
    }

    QList<ImConversation> leftGroupFilter(const QList<ImConversation> &list) const
    {
        QList<ImConversation> out;
        out.reserve(list.size());
        for (const ImConversation &c : list) {
            if (leftGroups.contains(c.key.value()))
                continue;
            if (c.key.kind == ImConversationKind::group && ended.contains(c.key.targetId))
                continue;
            out.append(c);
        }
        return out;
    }

    QList<ImConversation> guardFilter(const QList<ImConversation> &list) const
    {
        QList<ImConversation> out;
        out.reserve(list.size());
        for (const ImConversation &c : list) {
            if (c.key.kind == ImConversationKind::c2c &&
                (localTerminations.contains(c.key.targetId) ||
                 !snapshot.permits(c.key, c.lastMessageAt)))
                continue;
            out.append(c);
        }
        return out;
    }

    // What the displayed-list provider adds over the controller's list.
    QList<ImConversation> displayed(const QList<ImConversation> &list) const
    {
        QList<ImConversation> out;
        out.reserve(list.size());
        for (ImConversation c : list) {
            const bool c2c = c.key.kind == ImConversationKind::c2c;
            if (c2c &&
                (terminated.contains(c.key.targetId) || localTerminations.contains(c.key.targetId)))
                continue;
            if (!c2c && ended.contains(c.key.targetId))
                continue;
            const auto pin = pins.constFind(c.key.value());
            if (pin != pins.cend())
                c.pinned = pin->pinned;
            out.append(std::move(c));
        }
        return sortImConversations(out);
    }

    QList<ImConversation> published(const QList<ImConversation> &answer)
    {
        return applyRecallProtection(guardFilter(leftGroupFilter(answer)), recalls);
    }
};

void fromAnswerToDisplayedList(benchmark::State &state)
{
    const QList<ImConversation> answer = imAnswer();
    World world;
    size_t shown = 0;
    for (auto _ : state) {
        // The recalls are newer than every row here, so every run protects the same five.
        const QList<ImConversation> list = world.displayed(world.published(answer));
        shown = size_t(list.size());
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["rows"] = double(shown);
}

void oneUpdateMergedAndShown(benchmark::State &state)
{
    World world;
    const QList<ImConversation> current = world.published(imAnswer());
    // A new message in a private chat half-way down the list moves it to the top.
    const QList<ImConversation> incoming{conversationAt(502, kNow.addSecs(60))};
    for (auto _ : state) {
        const QList<ImConversation> merged = mergeImConversations(
            current, applyRecallProtection(world.guardFilter(world.leftGroupFilter(incoming)),
                                           world.recalls));
        const QList<ImConversation> list = world.displayed(merged);
        benchmark::DoNotOptimize(list.constData());
    }
}

void offlineCopyEncoding(benchmark::State &state)
{
    World world;
    const QList<ImConversation> list = world.published(imAnswer());
    for (auto _ : state) {
        // As the controller hands it to the display cache.
        const Json copy = Json::parse(encodeConversationSnapshot(list).dump());
        benchmark::DoNotOptimize(&copy);
    }
}

// The encoding alone, without the round trip through text.
void offlineCopyEncodingOnly(benchmark::State &state)
{
    World world;
    const QList<ImConversation> list = world.published(imAnswer());
    for (auto _ : state) {
        const OrderedJson copy = encodeConversationSnapshot(list);
        benchmark::DoNotOptimize(&copy);
    }
}

} // namespace

BENCHMARK(fromAnswerToDisplayedList)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(oneUpdateMergedAndShown)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(offlineCopyEncoding)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(offlineCopyEncodingOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
