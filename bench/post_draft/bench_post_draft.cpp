// A draft of nine 3 MB photos (about 36 MB of Base64 in one JSON file) saved
// and loaded through PostDraftStore over the real file backend in a temporary
// folder, each timed from the call to its completion. Meanwhile a 1 ms timer
// on the UI thread records the longest gap between its ticks: the encoding,
// decoding and file work run on the thread pool, so the window must keep
// drawing (a stall under one 16 ms frame).
#include "app/stores/post/post_draft_store.h"
#include "bench_figures.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <vector>

using namespace orvat;
using namespace orvat::bench;

namespace {

constexpr int kImages = 9;
constexpr qsizetype kImageBytes = 3 * 1024 * 1024;
constexpr int kRuns = 5;
constexpr double kStallBudgetMs = 16.0;

PostDraft nineImageDraft()
{
    PostDraft draft;
    draft.content = QStringLiteral("周末去西湖边走了一圈，拍了九张照片。");
    for (int i = 0; i < kImages; ++i) {
        QByteArray bytes(kImageBytes, Qt::Uninitialized);
        // Random bytes: Base64 cannot shrink them and nothing caches them.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                              kImageBytes / 4);
        draft.images.append(
            {bytes, QStringLiteral("IMG_%1.jpg").arg(i), QStringLiteral("image/jpeg"),
             i % 2 ? std::optional<QString>(QStringLiteral("asset-%1").arg(i)) : std::nullopt});
    }
    draft.topics = {{3, QStringLiteral("旅行")}};
    return draft;
}

// The longest gap between two ticks of a 1 ms timer while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = nowMs();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = nowMs();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, nowMs() - m_last);
    }

private:
    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
};

template <typename T> double await(QCoro::Task<T> task)
{
    const double start = nowMs();
    bool done = false;
    auto waiting = [](QCoro::Task<T> work, bool *flag) -> QCoro::Task<> {
        co_await std::move(work);
        *flag = true;
    }(std::move(task), &done);
    runUntil([&] { return done; }, std::chrono::seconds(120));
    return nowMs() - start;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString directory = folder.path() + QStringLiteral("/post_drafts_v1");
    PostDraftStore store(std::make_shared<FilePostDraftBackend>([directory] { return directory; }));
    const PostDraftScope scope{QStringLiteral("1001"),
                               QStringLiteral("prod"),
                               QStringLiteral("http://127.0.0.1:28631/api/v1"),
                               QStringLiteral("personal"),
                               std::nullopt,
                               std::nullopt,
                               std::nullopt};
    const PostDraft draft = nineImageDraft();

    StallMeter meter;
    // The same meter with nothing to do: what the machine itself costs the
    // UI thread (a loaded build host delays timers on its own).
    meter.start();
    runUntil([] { return false; }, std::chrono::seconds(3));
    const double idleStall = meter.stop();

    std::vector<double> saves;
    std::vector<double> loads;
    std::vector<double> stalls;
    bool same = true;
    for (int run = 0; run < kRuns; ++run) {
        meter.start();
        saves.push_back(await(store.save(scope, draft)));
        stalls.push_back(meter.stop());

        std::optional<PostDraft> loaded;
        meter.start();
        const double start = nowMs();
        bool done = false;
        auto loading = [](PostDraftStore *s, PostDraftScope sc, std::optional<PostDraft> *out,
                          bool *flag) -> QCoro::Task<> {
            *out = co_await s->load(sc);
            *flag = true;
        }(&store, scope, &loaded, &done);
        runUntil([&] { return done; }, std::chrono::seconds(120));
        loads.push_back(nowMs() - start);
        stalls.push_back(meter.stop());
        same = same && loaded && *loaded == draft;
    }

    std::printf("post draft: %d images of %lld bytes, %d runs\n", kImages,
                static_cast<long long>(kImageBytes), kRuns);
    reportSeries("save (median, worst)", saves, 0);
    reportSeries("load (median, worst)", loads, 0);
    report("longest UI-thread stall", *std::max_element(stalls.begin(), stalls.end()),
           kStallBudgetMs);
    report("median of each run's longest stall", median(stalls), kStallBudgetMs);
    report("longest stall with nothing to do (baseline)", idleStall, 0);
    std::printf("loaded draft equals the saved one: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
