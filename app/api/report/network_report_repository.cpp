/*
 * Turns a report into an ordered JSON body and posts it under the caller's idempotency key. The
 * two submit calls differ only in the builder they use; both then hand the client, the finished
 * body and the key to one shared coroutine, which needs nothing more from the repository object.
 * The static builders do no I/O and add the optional fields through the same helper.
 */
#include "network_report_repository.h"

namespace orvat {

namespace {

const QString kPath = QStringLiteral("/reports");

// Leaves the key out altogether instead of sending an empty string or array: a note of "  spam "
// goes out as "spam", while "   " adds no "reason_note".
void addNoteAndEvidence(OrderedJson &body, const QString &note, const QStringList &evidenceAssetIds)
{
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty())
        body["reason_note"] = toStdString(trimmed);
    if (!evidenceAssetIds.isEmpty()) {
        OrderedJson ids = OrderedJson::array();
        for (const QString &id : evidenceAssetIds)
            ids.push_back(toStdString(id));
        body["evidence_asset_ids"] = std::move(ids);
    }
}

// A free coroutine with by-value parameters: its frame owns the client, body and key, so they
// survive the co_await even if the repository is destroyed meanwhile.
QCoro::Task<> post(std::shared_ptr<NetworkClient> client, OrderedJson body, QString key)
{
    RequestArgs args;
    args.data = std::move(body);
    args.options.headers.set("Idempotency-Key", key.toUtf8());
    co_await client->requestData(kPath, "POST", std::move(args));
}

} // namespace

NetworkReportRepository::NetworkReportRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

OrderedJson NetworkReportRepository::targetBody(const QStringList &evidenceAssetIds,
                                                const QString &reasonCode, const QString &note,
                                                qint64 targetId, const QString &targetType)
{
    OrderedJson body = OrderedJson::object();
    body["target_type"] = toStdString(targetType);
    body["target_id"] = targetId;
    body["reason_code"] = toStdString(reasonCode);
    addNoteAndEvidence(body, note, evidenceAssetIds);
    return body;
}

OrderedJson NetworkReportRepository::messageBody(const QStringList &evidenceAssetIds,
                                                 const ImMessageReportSnapshot &snapshot,
                                                 const QString &reasonCode, const QString &note)
{
    OrderedJson body = OrderedJson::object();
    body["target_type"] = "im_message";
    body["reason_code"] = toStdString(reasonCode);
    addNoteAndEvidence(body, note, evidenceAssetIds);
    body["im_message_ref"] = snapshot.toJson();
    return body;
}

QCoro::Task<> NetworkReportRepository::submit(QStringList evidenceAssetIds, QString idempotencyKey,
                                              QString reasonCode, QString note, qint64 targetId,
                                              QString targetType)
{
    // Not a coroutine itself: the body is built before the task exists, so the references passed
    // to the builder need not outlive this call.
    return post(m_client, targetBody(evidenceAssetIds, reasonCode, note, targetId, targetType),
                std::move(idempotencyKey));
}

QCoro::Task<> NetworkReportRepository::submitMessage(QStringList evidenceAssetIds,
                                                     QString idempotencyKey,
                                                     ImMessageReportSnapshot snapshot,
                                                     QString reasonCode, QString note)
{
    return post(m_client, messageBody(evidenceAssetIds, snapshot, reasonCode, note),
                std::move(idempotencyKey));
}

} // namespace orvat
