// The booking page's largest read: one booking with a long history. Measured
// as parse plus record decode, as the bare parse of the same text (so the
// records' own share shows), and as the equality test that lets a refresh
// returning the same booking keep what is shown.
#include "app/models/companion/companion_booking.h"

#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

// Returns std::string so that "e" + n(i) joins text; with a bare int the plus would move the
// literal's pointer instead.
std::string n(int i)
{
    return std::to_string(i);
}

// Turns a count of minutes from the start of 1 March 2026 into a UTC timestamp. The day wraps
// after 28 days, so large counts still give a real March date. For example, 3493 is day index 2,
// hour 58 % 24 = 10 and minute 13, which gives 2026-03-03T10:13:00Z. Callers pass counts of zero
// or more.
std::string at(int minute)
{
    char text[32];
    std::snprintf(text, sizeof text, "2026-03-%02dT%02d:%02d:00Z", 1 + minute / 1440 % 28,
                  minute / 60 % 24, minute % 60);
    return text;
}

QByteArray largeBooking()
{
    const char *types[] = {"created",           "candidate_held",   "candidate_accepted",
                           "payment_confirmed", "change_requested", "change_committed",
                           "delegate_invited",  "refund_succeeded"};
    Json events = Json::array();
    // Seven minutes apart and oldest first; the eight types repeat in turn, so every type occurs
    // at least 62 times.
    for (int i = 0; i < 500; ++i)
        events.push_back({{"id", "e" + n(i)}, {"type", types[i % 8]}, {"created_at", at(i * 7)}});
    Json payments = Json::array();
    for (int i = 0; i < 50; ++i) {
        // Only the last payment is pending. Every fifth one (0, 5, ... 45) carries a change_id and
        // the others an explicit null, so the decoder meets both forms.
        payments.push_back(
            {{"id", "pa" + n(i)},
             {"status", i == 49 ? "PENDING" : "SUCCEEDED"},
             {"channel", i % 2 ? "wechat" : "alipay"},
             {"amount_minor", 1250 + i},
             {"change_id", i % 5 ? Json() : Json("ch" + n(i))},
             {"created_at", at(i * 11)},
             {"paid_at", at(i * 11 + 2)},
             {"launch_parameters", {{"prepay_id", "wx" + n(i)}, {"timestamp", 1700000000 + i}}}});
    }
    Json refunds = Json::array();
    for (int i = 0; i < 20; ++i) {
        // Refund i points at payment i; there must be no more refunds than payments, or some would
        // name a payment the booking does not have.
        refunds.push_back({{"id", "rf" + n(i)},
                           {"status", "SUCCEEDED"},
                           {"amount_minor", 500 + i},
                           {"reason", "行程变更差额退款"},
                           {"payment_id", "pa" + n(i)},
                           {"created_at", at(i * 13)}});
    }
    const Json booking = {
        {"id", "20260301"},
        {"status", "IN_SERVICE"},
        {"version", 512},
        {"viewer_role", "buyer"},
        {"service_type", "shanghai_disney"},
        {"product_title", "上海迪士尼乐园全天陪玩"},
        {"location_name", "上海迪士尼度假区"},
        {"start_at", at(600)},
        {"end_at", at(1200)},
        {"total_minor", 128000},
        {"payable_minor", 118000},
        {"paid_minor", 118000},
        {"refunded_minor", 10250},
        {"adults", 2},
        {"children", 1},
        {"allowed_actions", {"end_code", "change", "messages", "view_changes"}},
        {"provider_name", "小周"},
        {"provider_profile",
         {{"avatar_url", "https://cdn.example/a/4.webp"},
          {"languages", {"中文", "English"}},
          {"rating_average", "4.9"},
          {"recent_reviews", {{{"id", "r1"}, {"rating", 5}, {"content", "很专业"}}}}}},
        {"events", events},
        {"payment_attempts", payments},
        {"refunds", refunds},
    };
    return toJsonBytes(Json{{"code", 0}, {"message", "ok"}, {"data", booking}});
}

const QByteArray &bookingText()
{
    // Built on the first call and then kept. The benchmarks fetch it before their timed loops, so
    // building the text is not counted and all of them read the same bytes.
    static const QByteArray text = largeBooking();
    return text;
}

void BM_ParseLargeBooking(benchmark::State &state)
{
    const QByteArray &text = bookingText();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseLargeBooking)->Unit(benchmark::kMicrosecond);

void BM_DecodeLargeBooking(benchmark::State &state)
{
    const QByteArray &text = bookingText();
    for (auto _ : state) {
        // Parsed again in each run, so the difference from BM_ParseLargeBooking is the cost of the
        // record decode.
        const Json envelope = parseJson(text);
        benchmark::DoNotOptimize(CompanionBooking::fromJson(envelope.at("data")));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DecodeLargeBooking)->Unit(benchmark::kMicrosecond);

void BM_CompareUnchangedBooking(benchmark::State &state)
{
    const Json envelope = parseJson(bookingText());
    const CompanionBooking shown = CompanionBooking::fromJson(envelope.at("data"));
    // Decoded a second time rather than copied from shown, as a refresh would do. A copy could
    // share Qt's implicitly shared data and let the comparison finish early.
    const CompanionBooking fresh = CompanionBooking::fromJson(envelope.at("data"));
    for (auto _ : state)
        benchmark::DoNotOptimize(shown == fresh);
}
BENCHMARK(BM_CompareUnchangedBooking)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
