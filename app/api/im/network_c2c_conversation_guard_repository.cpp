/*
 * Fetches the one-to-one conversation guards page by page and decodes them strictly. fetch passes
 * its client to the static coroutine `request`, which sends the query and lets the client run
 * decodePage on the answer. The caller does the paging, by passing the id to continue after.
 */
#include "network_c2c_conversation_guard_repository.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"

namespace orvat {

NetworkC2cConversationGuardRepository::NetworkC2cConversationGuardRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<C2cConversationGuardPage> NetworkC2cConversationGuardRepository::fetch(qint64 afterId)
{
    return request(m_client, afterId);
}

// Static, with the client taken by value: the coroutine's own copy keeps the client alive while it
// is suspended, even if the repository is destroyed meanwhile.
QCoro::Task<C2cConversationGuardPage>
NetworkC2cConversationGuardRepository::request(std::shared_ptr<NetworkClient> client,
                                               qint64 afterId)
{
    RequestArgs args;
    args.queryParameters = nlohmann::json::object();
    // A negative id starts from the beginning, so -5 is sent as 0.
    args.queryParameters["after_id"] = afterId < 0 ? 0 : afterId;
    args.queryParameters["limit"] = PageLimit;
    co_return co_await client->get(QStringLiteral("/me/c2c-conversation-guards"), decodePage,
                                   std::move(args));
}

C2cConversationGuardPage
NetworkC2cConversationGuardRepository::decodePage(const nlohmann::json &data)
{
    const auto &object = ApiDecoders::object(data);
    const auto items = object.find("items");
    const auto hasMore = object.find("has_more");
    if (items == object.end() || !items->is_array() || hasMore == object.end() ||
        !hasMore->is_boolean())
        throw FormatException(QStringLiteral("Invalid C2C guard page"));

    C2cConversationGuardPage page;
    for (const auto &item : *items) {
        if (!item.is_object())
            throw FormatException(QStringLiteral("Invalid C2C guard page"));
        page.guards.append(C2cConversationGuard::fromJson(item));
    }
    // The guards decide which chats may be used: one doubtful event refuses the page.
    for (const C2cConversationGuard &guard : page.guards) {
        if (!guard.isUsable() || !guard.notBefore)
            throw FormatException(QStringLiteral("Invalid C2C guard event"));
    }
    const auto next = object.find("next_after_id");
    if (next != object.end() && !next->is_null()) {
        // More lenient than the checks above: a value that does not read as an integer leaves
        // nextAfterId as constructed and does not refuse the page.
        bool ok = false;
        const qint64 value = jsonValueText(*next).toLongLong(&ok);
        if (ok)
            page.nextAfterId = value;
    }
    page.hasMore = hasMore->get<bool>();
    return page;
}

} // namespace orvat
