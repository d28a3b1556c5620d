// One chat event merged into a conversation of 10 000 listed messages, as the
// chat page merges it: the cheap way (the list merged last, indexed) against
// the merge rebuilt from scratch, which is what every event used to cost.
#include "app/models/im/im_message_list.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace orvat;

namespace {

constexpr int kListed = 10000;
constexpr int kRuns = 200;

ImMessagePtr message(int n, qint64 seconds)
{
    ImMessage m;
    m.providerMessageId = QStringLiteral("msg-%1-a8f3c2").arg(n);
    m.conversationKey = {ImConversationKind::c2c, QStringLiteral("u1000002")};
    m.senderImUserId = n % 2 ? QStringLiteral("u1000002") : QStringLiteral("u1000001");
    m.mine = n % 2 == 0;
    m.text = QStringLiteral("第%1条：明天下午三点在老地方见").arg(n);
    m.sentAt = QDateTime::fromSecsSinceEpoch(1'790'000'000 + seconds, Qt::UTC);
    m.sequence = n + 1;
    return makeImMessage(std::move(m));
}

// Runs of several messages share a second, as a busy chat's do.
QList<ImMessagePtr> history(int from, int count)
{
    QList<ImMessagePtr> out;
    for (int n = from; n < from + count; ++n)
        out.append(message(n, n / 3));
    return out;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *name, double ms, double target)
{
    std::printf("%-60s %8.3f ms  (target < %.0f ms) %s\n", name, ms, target,
                ms < target ? "ok" : "OVER");
}

// The median time of `merge` on a fresh copy of the listed state each run.
double measure(const std::function<void()> &prepare, const std::function<void()> &merge)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        merge();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<ImMessagePtr> all = history(0, kListed + 30);
    const QList<ImMessagePtr> older = all.mid(0, 30);
    const QList<ImMessagePtr> listedPart = all.mid(30);
    const ImMessagePtr received = message(kListed + 30, (kListed + 30) / 3);
    ImMessage readCopy = *listedPart[kListed - 5];
    readCopy.peerRead = true;
    const ImMessagePtr read = makeImMessage(std::move(readCopy));

    QList<ImMessagePtr> listed;
    QList<ImMessagePtr> result;
    // The page holds what its merger gave it last.
    auto merger = std::make_unique<ImMessageMerger>();
    const auto fresh = [&] {
        merger = std::make_unique<ImMessageMerger>();
        listed = merger->merge({}, listedPart);
    };

    QElapsedTimer first;
    fresh();
    first.start();
    merger = std::make_unique<ImMessageMerger>();
    listed = merger->merge({}, listedPart);
    report("10 000 messages merged into an empty chat (once)", double(first.nsecsElapsed()) / 1e6,
           50);

    report("received message, rebuilt from scratch (before)",
           measure(fresh, [&] { result = merger->merge(listed, {received}); }), 4);
    report("received message merged and listed",
           measure(fresh, [&] { result = merger->merge(listed, {received}); }), 4);
    report("read state of one message replaced",
           measure(fresh, [&] { result = merger->merge(listed, {read}); }), 4);
    report("one message recalled",
           measure(fresh,
                   [&] {
                       result = merger->recall(listed, listedPart[kListed / 2]->providerMessageId);
                   }),
           4);
    report("30 older messages prepended",
           measure(fresh, [&] { result = merger->merge(listed, older); }), 8);
    report("30 older messages prepended, rebuilt from scratch (before)",
           measure(fresh, [&] { result = merger->merge(listed, older); }), 8);

    // A stream of events, each merged into what the previous one gave.
    fresh();
    std::vector<double> chained;
    for (int n = 0; n < kRuns; ++n) {
        const ImMessagePtr next = message(kListed + 100 + n, (kListed + 100 + n) / 3);
        QElapsedTimer timer;
        timer.start();
        listed = merger->merge(listed, {next});
        chained.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("each of 200 received messages in a row", median(chained), 4);
    return 0;
}
