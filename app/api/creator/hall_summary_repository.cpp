/*
 * Fetches creator summaries for one session and stops asking once the service answers that the
 * endpoint is not there. fetch hands the shared state to the static coroutine run, which checks
 * the session, sends the request and decodes the answer. The factory at the end ties the state to
 * one session identity and cancels its token on disposal.
 */
#include "hall_summary_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"

#include <QStringList>

namespace orvat {

// `unsupported` starts as false, so a rebuilt repository asks the service again even if the one
// before had switched itself off.
NetworkHallSummaryRepository::NetworkHallSummaryRepository(NetworkClient client,
                                                           std::function<bool()> sessionActive,
                                                           CancellationToken cancelToken)
    : m_state(std::make_shared<State>(
          State{std::move(client), std::move(sessionActive), std::move(cancelToken), false}))
{}

QCoro::Task<QList<HallSummary>> NetworkHallSummaryRepository::fetch(QList<qint64> creatorIds,
                                                                    bool includeActivity)
{
    return run(m_state, std::move(creatorIds), includeActivity);
}

QCoro::Task<QList<HallSummary>>
NetworkHallSummaryRepository::run(std::shared_ptr<State> state, QList<qint64> creatorIds,
                                  bool includeActivity)
{
    // The flag is tested first; once it is set, the session is not even looked at. In both cases
    // the caller gets an empty list and no error.
    if (state->unsupported || !state->sessionActive())
        co_return QList<HallSummary>();
    RequestArgs args;
    args.cancelToken = state->cancelToken;
    const QString path = summariesPath(creatorIds, includeActivity);
    bool missing = false;
    QList<HallSummary> summaries;
    try {
        auto pending = state->client.get(path, &decode, std::move(args));
        summaries = co_await std::move(pending);
    } catch (const ApiException &error) {
        const std::optional<int> status = error.statusCode();
        // Only an answer of 404 or 405 is swallowed. A 500, or an error without a status such as a
        // cancelled read, is thrown on and leaves the flag alone, so the next fetch tries again.
        if (!status || (*status != 404 && *status != 405))
            throw;
        missing = true;
    }
    if (missing) {
        // Written to the shared state, so later fetches and isUnsupported() see it. Reads that are
        // already waiting still finish on their own answer.
        state->unsupported = true;
        co_return QList<HallSummary>();
    }
    co_return summaries;
}

// For the ids 3 and 7 with activity this gives
// "/creator-hall-summaries?creator_ids=3,7&include_activity=true". The ids are plain numbers and
// the flag a fixed word, so nothing here needs percent-encoding.
QString NetworkHallSummaryRepository::summariesPath(const QList<qint64> &creatorIds,
                                                    bool includeActivity)
{
    // Built into the path: the client's query parameters would encode the
    // commas and sort the keys.
    QStringList ids;
    ids.reserve(creatorIds.size());
    for (const qint64 id : creatorIds)
        ids.append(QString::number(id));
    return QStringLiteral("/creator-hall-summaries?creator_ids=%1&include_activity=%2")
        .arg(ids.join(u','), includeActivity ? QStringLiteral("true") : QStringLiteral("false"));
}

// An answer without `items`, or with `items` that is not an array, counts as no summaries and not
// as an error. The order of the array is kept.
QList<HallSummary> NetworkHallSummaryRepository::decode(const Json &data)
{
    const Json &root = ApiDecoders::object(data);
    const auto items = root.find("items");
    QList<HallSummary> out;
    if (items == root.end() || !items->is_array())
        return out;
    out.reserve(static_cast<qsizetype>(items->size()));
    for (const Json &item : *items)
        out.append(HallSummary::fromJson(ApiDecoders::object(item)));
    return out;
}

std::shared_ptr<HallSummaryRepository> makeHallSummaryRepository(Ref &ref)
{
    const NetworkClient client = *ref.watch(networkClientProvider);
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    CancellationToken cancelToken;
    // Reads of an ended session ("hall session ended") are aborted by the
    // transport; the client reports them as cancelled.
    ref.onDispose([cancelToken]() mutable { cancelToken.cancel(); });
    // The identity at build time, kept for comparison: a session that starts later, even for the
    // same user under a new generation, does not match it.
    auto built = std::make_shared<const SessionIdentity>(identity);
    // Shared with the lambda below, which may still be called by the repository after disposal. It
    // is tested first there, so the Ref is not read once it has been disposed of.
    auto alive = std::make_shared<bool>(true);
    ref.onDispose([alive] { *alive = false; });
    auto sessionActive = [ref, built, alive] {
        if (!*alive || ref.read(sessionTerminationBarrierProvider))
            return false;
        if (ref.read(sessionIdentityProvider) != *built)
            return false;
        return ref.read(sessionStoreProvider).isAuthenticated();
    };
    return std::make_shared<NetworkHallSummaryRepository>(client, std::move(sessionActive),
                                                          cancelToken);
}

} // namespace orvat
