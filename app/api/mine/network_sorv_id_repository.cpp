/*
 * Reads the account's public number and replaces it, over one shared path and decoder. The change
 * sends the number the caller believes is current next to the new one, so the request is
 * conditional on that belief still holding.
 */
#include "network_sorv_id_repository.h"

#include "framework/json/json.h"

namespace orvat {

NetworkSorvIdRepository::NetworkSorvIdRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<SorvIdSettings> NetworkSorvIdRepository::fetch()
{
    const QString path = QStringLiteral("/me/sorv-id");
    return m_client->get(path, SorvIdSettings::fromJson);
}

QCoro::Task<SorvIdSettings> NetworkSorvIdRepository::change(QString sorvId,
                                                            QString expectedCurrentId)
{
    RequestArgs args;
    OrderedJson body = OrderedJson::object();
    body["sorv_id"] = toStdString(sorvId);
    body["expected_current_id"] = toStdString(expectedCurrentId);
    args.data = std::move(body);
    const QString path = QStringLiteral("/me/sorv-id");
    return m_client->put(path, SorvIdSettings::fromJson, std::move(args));
}

} // namespace orvat
