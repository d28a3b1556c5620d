#pragma once

#include "app/api/client/network_client.h"
#include "app/models/creator/hall_summary.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <QList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The hall's perishable creator summaries.
class HallSummaryRepository
{
public:
    virtual ~HallSummaryRepository() = default;

    // The summaries of at most 20 creators, in the service's order. An empty
    // list, without a request, once the session ended or the service said it
    // has no such endpoint.
    virtual QCoro::Task<QList<HallSummary>> fetch(QList<qint64> creatorIds,
                                                  bool includeActivity) = 0;
};

// GET /creator-hall-summaries, bound to one session identity. A 404 or 405
// switches it off for its life: the cards then show no summary, silently.
class NetworkHallSummaryRepository final : public HallSummaryRepository
{
public:
    NetworkHallSummaryRepository(NetworkClient client, std::function<bool()> sessionActive,
                                 CancellationToken cancelToken);

    QCoro::Task<QList<HallSummary>> fetch(QList<qint64> creatorIds, bool includeActivity) override;

    bool isUnsupported() const { return m_state->unsupported; }

    // The path with its query: ids joined by "," in the given order.
    static QString summariesPath(const QList<qint64> &creatorIds, bool includeActivity);
    // The answer's data: an object whose `items`, when an array, holds objects.
    static QList<HallSummary> decode(const Json &data);

private:
    struct State
    {
        NetworkClient client;
        std::function<bool()> sessionActive;
        CancellationToken cancelToken;
        bool unsupported = false;
    };
    // The state by value: a read outlives a repository rebuilt while it waits.
    static QCoro::Task<QList<HallSummary>> run(std::shared_ptr<State> state,
                                               QList<qint64> creatorIds, bool includeActivity);

    std::shared_ptr<State> m_state;
};

// One per session identity and network client; its end cancels its reads
// ("hall session ended").
std::shared_ptr<HallSummaryRepository> makeHallSummaryRepository(Ref &ref);
inline const Provider<std::shared_ptr<HallSummaryRepository>>
    hallSummaryRepositoryProvider(makeHallSummaryRepository);

} // namespace orvat
