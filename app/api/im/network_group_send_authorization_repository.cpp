/*
 * Asks the service whether read receipts are on for one chat group and returns the flag only when
 * the answer names that same group. readReceiptsEnabled checks both ids, then hands its client
 * pointer to the static request coroutine, which sends the query and validates the body.
 */
#include "network_group_send_authorization_repository.h"

#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"

namespace orvat {

NetworkGroupSendAuthorizationRepository::NetworkGroupSendAuthorizationRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<bool>
NetworkGroupSendAuthorizationRepository::readReceiptsEnabled(qint64 chatGroupId,
                                                             QString providerGroupId)
{
    // This function is no coroutine, so a bad identity throws at the call itself, before a task
    // exists. The trimmed text serves the test alone; the id is sent as given.
    if (chatGroupId <= 0 || providerGroupId.trimmed().isEmpty())
        throw FormatException(QStringLiteral("Invalid group identity"));
    return request(m_client, chatGroupId, std::move(providerGroupId));
}

QCoro::Task<bool>
NetworkGroupSendAuthorizationRepository::request(std::shared_ptr<NetworkClient> client,
                                                 qint64 chatGroupId, QString providerGroupId)
{
    const QString path = QStringLiteral("/chat-groups/%1/send-authorization").arg(chatGroupId);
    RequestArgs args;
    args.queryParameters = {{"provider_group_id", providerGroupId.toStdString()}};
    const auto decode = [chatGroupId, providerGroupId](const nlohmann::json &data) {
        const auto &object = ApiDecoders::object(data);
        const auto id = object.find("id");
        const auto group = object.find("provider_group_id");
        const auto enabled = object.find("read_receipts_enabled");
        // The numeric id is compared as decimal text, while provider_group_id must be a JSON
        // string equal to the one sent.
        const bool sameGroup = id != object.end() &&
                               jsonValueText(*id) == QString::number(chatGroupId) &&
                               group != object.end() && group->is_string() &&
                               QString::fromStdString(group->get<std::string>()) == providerGroupId;
        if (!sameGroup || enabled == object.end() || !enabled->is_boolean())
            throw FormatException(QStringLiteral("Invalid group send authorization"));
        return enabled->get<bool>();
    };
    co_return co_await client->get(path, decode, std::move(args));
}

} // namespace orvat
