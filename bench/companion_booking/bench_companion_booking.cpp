// Figures of the booking page ("行程详情") for a large order, measured
// offscreen in the client's own wiring (signed in against the stand-in in
// this process); the order itself comes from an overridden booking read that
// answers at once, so the figures are the page's own costs:
//
// Decoding: the order's JSON (500 events, 50 payment attempts, 20 refunds)
// into its record, the median of 20 runs.
//
// First build: a new page for the decoded order, laid out and one frame
// painted, at scale 1 and 2, the median of 10 runs each.
//
// Unchanged reload: what the 15 s reload costs when the service answers the
// same order (the read answered, the page told, one frame painted), the
// median of 20 runs; the target is at most a tenth of the first build, since
// the page keeps the sections it shows.
#include "app/api/companion/companion_providers.h"
#include "app/pages/companion/booking/companion_booking_detail_page.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "standin_server.h"
#include "standin_sign_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QString kSelfPhone = QStringLiteral("13800000001");
const QSize kPageSize(420, 760);
const QString kBookingId = QStringLiteral("9001");

Json largeBookingJson()
{
    Json events = Json::array();
    for (int i = 0; i < 500; ++i)
        events.push_back({{"type", i % 3 == 0 ? "payment_confirmed" : "change_requested"},
                          {"created_at", "2026-12-16T07:00:00Z"}});
    Json attempts = Json::array();
    for (int i = 0; i < 50; ++i)
        attempts.push_back({{"id", "pa" + std::to_string(i)},
                            {"status", i == 0 ? "SUCCEEDED" : "CLOSED"},
                            {"channel", i % 2 ? "wechat" : "alipay"},
                            {"amount_minor", 1250 * (i + 1)},
                            {"created_at", "2026-12-16T07:00:00Z"}});
    Json refunds = Json::array();
    for (int i = 0; i < 20; ++i)
        refunds.push_back({{"id", "rf" + std::to_string(i)},
                           {"status", "SUCCEEDED"},
                           {"amount_minor", 500 * (i + 1)},
                           {"reason", "行程变更差额退回"}});
    return {{"id", kBookingId.toStdString()},
            {"version", 12},
            {"status", "IN_SERVICE"},
            {"viewer_role", "buyer"},
            {"service_type", "shanghai_disney"},
            {"product_title", "上海迪士尼一日陪玩"},
            {"location_name", "上海迪士尼乐园"},
            {"start_at", "2026-12-20T01:00:00Z"},
            {"end_at", "2026-12-20T09:00:00Z"},
            {"adults", 2},
            {"children", 1},
            {"duration_minutes", 480},
            {"total_minor", 60000},
            {"payable_minor", 55000},
            {"paid_minor", 55000},
            {"refunded_minor", 10500},
            {"provider_name", "小周"},
            {"contact_name", "王女士"},
            {"contact_phone", "13800000002"},
            {"rules", "开始前 24 小时可免费取消。"},
            {"allowed_actions", {"end_code", "change", "messages"}},
            {"events", events},
            {"payment_attempts", attempts},
            {"refunds", refunds}};
}

QCoro::Task<CompanionBooking> answerBooking(std::shared_ptr<const CompanionBooking> booking)
{
    co_return *booking;
}

void measure(standin::StandinServer &server)
{
    const Json json = largeBookingJson();
    std::vector<double> decodes;
    std::shared_ptr<const CompanionBooking> decoded;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto booking = std::make_shared<const CompanionBooking>(CompanionBooking::fromJson(json));
        decodes.push_back(double(timer.nsecsElapsed()) / 1e6);
        decoded = booking;
    }
    std::printf("order of %lld events, %lld payment attempts, %lld refunds\n",
                qint64(decoded->events.size()), qint64(decoded->paymentAttempts.size()),
                qint64(decoded->refunds.size()));
    reportSeries("decode the order", decodes, 0);

    const auto tokens = signIn(server, kSelfPhone);
    if (!tokens) {
        std::fprintf(stderr, "13800000001 could not sign in\n");
        return;
    }
    BenchClient client(server, *tokens, kPageSize,
                       {companionBookingProvider.overrideWith(
                           [decoded](Ref, QString) { return answerBooking(decoded); })});
    double firstBuild = 0;
    CompanionBookingDetailPage *kept = nullptr;
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> builds;
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer timer;
            timer.start();
            auto *page = new CompanionBookingDetailPage(client.container(), kBookingId);
            client.show(page);
            if (!runUntil([&] { return page->shownBooking() != nullptr; })) {
                std::fprintf(stderr, "the order did not show\n");
                return;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            paintFrame(*page, ratio);
            builds.push_back(double(timer.nsecsElapsed()) / 1e6);
            kept = page;
        }
        reportSeries(ratio == 1 ? "build and paint the page, scale 1"
                                : "build and paint the page, scale 2",
                     builds, 0);
        if (ratio == 1)
            firstBuild = median(builds);
    }

    std::vector<double> reloads;
    const int buildsBefore = kept->sectionBuilds();
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        SharedTask<> reload = kept->refresh();
        if (!runUntil([&] { return reload.isDone(); })) {
            std::fprintf(stderr, "a reload did not end\n");
            return;
        }
        paintFrame(*kept, 1);
        reloads.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double reload = median(reloads);
    reportSeries("15 s reload answering the same order", reloads, firstBuild / 10);
    std::printf("%-62s %.3f of the first build (target: at most 0.1) %s; sections rebuilt %d "
                "times\n",
                "unchanged reload against first build", firstBuild > 0 ? reload / firstBuild : 0.0,
                firstBuild > 0 && reload <= firstBuild / 10 ? "ok" : "OVER",
                kept->sectionBuilds() - buildsBefore);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, false, [](standin::StandinServer &server) {
        measure(server);
        return 0;
    });
}
