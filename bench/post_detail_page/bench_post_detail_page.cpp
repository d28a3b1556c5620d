// Figures of the post detail page, measured offscreen with the stand-in's
// REST service in this process and the client's own providers, wiring and
// plug-ins (the desktop keychain kept in memory), signed in as the large
// account (13900000000), whose newest work carries 5 000 comments.
//
// Scrolling: every page of roots loaded, the ten roots with replies
// expanded, then the list scrolled top to bottom and back in steps, each
// step painted at scale 1 and then 2. Figures: the 95th percentile and the
// worst frame (scroll, place the pooled rows, paint), the rows alive against
// the rows in view, and the process's resident memory before and after.
//
// Appending: the thread's next page arriving at 4 500 roots, as the page
// takes it: the rows rebuilt and handed to the list.
//
// Opening: the page made as the route's factory makes it, into a window on
// screen, to the first frame painting the post's body and its first comment.
// Median and worst of the runs.
#include "app/api/client/network_client_provider.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/post_detail/post_comment_row.h"
#include "app/components/post_detail/post_detail_body.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/pages/post_detail/post_detail_list.h"
#include "app/pages/post_detail/post_detail_page.h"
#include "app/pages/post_detail/post_detail_row_widget.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "app/viewmodels/post_detail/post_comment_thread.h"
#include "app/viewmodels/post_detail/post_detail_state.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "content/large_content_seed.h"
#include "engine/binary_messenger.h"
#include "engine/engine_host.h"
#include "engine/method_call.h"
#include "engine/method_reply.h"
#include "engine/method_result.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registry.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "memory_keychain.h"
#include "page_bench_world.h"
#include "runner/generated_plugin_registrant.h"
#include "scripted_scroll.h"
#include "social/large_seed.h"
#include "standin_server.h"
#include "standin_sign_in.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kRuns = 7;
// A pushed page's place in the design-size window.
const QSize kPageSize(420, 800);

// The first paint of a widget that `matches`, anywhere in the app: its time,
// taken right after the paint itself.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<bool(QWidget *)> matches)
        : m_matches(std::move(matches))
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    std::optional<double> at() const { return m_at; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_painting || m_at || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto *widget = static_cast<QWidget *>(watched);
        if (!m_matches(widget))
            return QObject::eventFilter(watched, event);
        m_painting = true;
        QCoreApplication::sendEvent(watched, event);
        m_painting = false;
        m_at = nowMs();
        return true;
    }

private:
    std::function<bool(QWidget *)> m_matches;
    bool m_painting = false;
    std::optional<double> m_at;
};

// One start of the app signed in as `tokens`.
class Client : public BenchClient
{
public:
    Client(standin::StandinServer &server, const AuthTokenSnapshot &tokens)
        : BenchClient(server, tokens, kPageSize)
    {}

    // The page as the route's factory makes it, into the window.
    PostDetailPage *openPost(qint64 postId)
    {
        auto *page = new PostDetailPage(container(), postId, std::nullopt);
        show(page);
        return page;
    }
};

// Resident memory of the process, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

bool isBody(QWidget *widget)
{
    return qobject_cast<PostDetailBody *>(widget) && widget->isVisible() &&
           !widget->visibleRegion().isEmpty();
}

bool isComment(QWidget *widget)
{
    return qobject_cast<PostCommentRow *>(widget) && widget->isVisible() &&
           !widget->visibleRegion().isEmpty();
}

bool loadEveryRoot(PostDetailPage &page)
{
    PostCommentThread &thread = page.state().thread();
    if (!runUntil([&] { return page.state().post() && !thread.loading(); }))
        return false;
    while (thread.hasMore()) {
        if (thread.moreError())
            return false;
        const qsizetype before = thread.comments().size();
        spawn(thread.loadMoreComments(), QStringLiteral("bench.more"));
        if (!runUntil([&] { return !thread.loadingMore() && thread.comments().size() != before; }))
            return false;
    }
    return true;
}

void scrollBench(standin::StandinServer &server, const AuthTokenSnapshot &tokens, qint64 postId)
{
    const double before = residentMiB();
    Client client(server, tokens);
    PostDetailPage *page = client.openPost(postId);
    QElapsedTimer loading;
    loading.start();
    if (!loadEveryRoot(*page)) {
        std::fprintf(stderr, "the thread did not load\n");
        return;
    }
    PostCommentThread &thread = page->state().thread();
    QList<qint64> replied;
    for (const CommentItem &root : thread.comments()) {
        if (root.repliesHasMore || root.replyCount > 0)
            replied.append(root.id);
    }
    for (qint64 root : replied)
        spawn(thread.toggleReplies(root), QStringLiteral("bench.replies"));
    runUntil([&] {
        return std::none_of(replied.begin(), replied.end(),
                            [&](qint64 id) { return thread.isLoadingReplies(id); });
    });
    runUntil([] { return false; }, 300ms);
    qsizetype replies = 0;
    for (const CommentItem &root : thread.comments())
        replies += root.replies.size();
    std::printf("thread of post %lld: %lld roots and %lld replies loaded in %.0f ms, %zu rows\n",
                postId, qint64(thread.comments().size()), qint64(replies),
                double(loading.elapsed()), page->list()->rows().size());
    report("resident memory, before the client", before, 0, "MiB");
    report("resident memory, the thread loaded and shown", residentMiB(), 0, "MiB");

    // Appending: the same rows again with one more page at the end, as the
    // page redraws when the thread changes.
    {
        std::vector<double> times;
        for (int run = 0; run < 9; ++run) {
            QElapsedTimer timer;
            timer.start();
            emit thread.changed();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        reportSeries("rows rebuilt and handed to the list, whole thread", times, 0);
    }

    OrvatPagedListView *list = page->list()->list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int mostRows = 0;
        int mostInView = 0;
        const auto counted = [&] {
            int inView = 0;
            for (PostDetailRowWidget *row : page->list()->rowWidgets())
                if (row->isVisible() && row->geometry().intersects(viewport.rect()))
                    ++inView;
            mostInView = std::max(mostInView, inView);
            mostRows = std::max(mostRows, int(page->findChildren<PostDetailRowWidget *>().size()));
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        const bool one = ratio == 1;
        std::printf("%-62s %d row widgets alive at most, %d rows in view at most; %zu frames\n",
                    one ? "row widgets, scale 1" : "row widgets, scale 2", mostRows, mostInView,
                    frames.size());
    }
}

void openBench(standin::StandinServer &server, const AuthTokenSnapshot &tokens, qint64 postId)
{
    std::vector<double> body;
    std::vector<double> comments;
    for (int run = 0; run < kRuns; ++run) {
        Client client(server, tokens);
        runUntil([] { return false; }, 100ms);
        FirstPaint bodyPaint(isBody);
        FirstPaint commentPaint(isComment);
        const double started = nowMs();
        client.openPost(postId);
        runUntil([&] { return bodyPaint.at() && commentPaint.at(); }, 10s);
        if (bodyPaint.at())
            body.push_back(*bodyPaint.at() - started);
        if (bodyPaint.at() && commentPaint.at())
            comments.push_back(std::max(*bodyPaint.at(), *commentPaint.at()) - started);
        runUntil([] { return false; }, 200ms);
    }
    std::printf("opening the post afresh (%d runs), from the page's creation:\n", kRuns);
    reportSeries("  to the first frame with the post's body", body, 0);
    reportSeries("  to the first frame with the body and a comment", comments, 100);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, true, [](standin::StandinServer &server) {
        const qint64 postId = standin::largeThreadPostId(server.world());
        const auto tokens = signIn(server, standin::kLargeSeedPhone);
        if (!postId || !tokens) {
            std::fprintf(stderr, "the large account or its thread is missing\n");
            return 1;
        }
        openBench(server, *tokens, postId);
        scrollBench(server, *tokens, postId);
        return 0;
    });
}
