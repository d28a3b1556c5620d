/*
 * Connects the history pages to the "/provider/history" endpoints through the shared repository.
 * Two loaders read a page of records and a single record, and the providers in the header wrap
 * them; the appeal goes out as a command with a JSON body and an idempotency key supplied by the
 * caller.
 */
#include "companion_history_providers.h"

#include "app/api/companion/companion_providers.h"

namespace orvat {

QCoro::Task<CompanionServiceHistoryPage> loadCompanionHistory(Ref ref, QString cursor)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    QueryParameters query = QueryParameters::object();
    // The first page is requested without a cursor parameter, not with an empty one.
    if (!cursor.isEmpty())
        query["cursor"] = toStdString(cursor);
    auto pending = repository->page("/provider/history", &companionHistoryRecord, std::move(query));
    CompanionServiceHistoryPage page = co_await std::move(pending);
    co_return page;
}

QCoro::Task<CompanionHistoryDetail> loadCompanionHistoryDetail(Ref ref, QString segmentId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending = repository->read(std::move(CompanionPath("/provider/history").id(segmentId)),
                                    &CompanionHistoryDetail::fromJson);
    CompanionHistoryDetail detail = co_await std::move(pending);
    co_return detail;
}

// The id is part of the name, so appeals on different segments get different names: "42" gives
// "history-appeal-42".
QString companionHistoryAppealOperation(const QString &segmentId)
{
    return QStringLiteral("history-appeal-") + segmentId;
}

OrderedJson companionHistoryAppealBody(const QString &reason)
{
    OrderedJson body = OrderedJson::object();
    body["reason"] = toStdString(reason);
    return body;
}

QCoro::Task<> sendCompanionHistoryAppeal(std::shared_ptr<CompanionRepository> repository,
                                         QString segmentId, QString reason, QString idempotencyKey)
{
    auto pending = repository->command(
        std::move(CompanionPath("/provider/history").id(segmentId).then("/appeals")),
        companionHistoryAppealBody(reason), std::move(idempotencyKey));
    co_await std::move(pending);
}

} // namespace orvat
