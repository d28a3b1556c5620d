#include "network_friend_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/im/cursor_page_json.h"
#include "app/session/session_store.h"
#include "app/utils/argument_error.h"

namespace orvat {

NetworkFriendRepository::NetworkFriendRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<CursorPage<FriendSummary>>
NetworkFriendRepository::fetchFriends(std::optional<QString> cursor, int limit)
{
    return requestFriends(m_client, cursor.value_or(QString()).trimmed(), limit);
}

QCoro::Task<FriendConversationPreference>
NetworkFriendRepository::fetchConversationPreference(qint64 friendUserId)
{
    if (friendUserId <= 0)
        throw ArgumentError(QString::number(friendUserId), QStringLiteral("friendUserId"),
                            QStringLiteral("必须为正整数"));
    return requestPreference(m_client, friendUserId);
}

CursorPage<FriendSummary> NetworkFriendRepository::decodePage(const nlohmann::json &data)
{
    const auto &object = ApiDecoders::object(data);
    auto items = object.find("items");
    if (items == object.end())
        items = object.find("list");
    bool objects = items != object.end() && items->is_array();
    for (auto item = objects ? items->begin() : nlohmann::json::const_iterator();
         objects && item != items->end(); ++item)
        objects = item->is_object();
    if (!objects)
        throw FormatException(QStringLiteral("好友列表 items 格式错误"));
    return decodeCursorPage(object, &FriendSummary::fromJson);
}

QCoro::Task<CursorPage<FriendSummary>>
NetworkFriendRepository::requestFriends(std::shared_ptr<NetworkClient> client, QString cursor,
                                        int limit)
{
    RequestArgs args;
    args.queryParameters = nlohmann::json::object();
    if (!cursor.isEmpty())
        args.queryParameters["cursor"] = cursor.toStdString();
    args.queryParameters["limit"] = limit;
    co_return co_await client->get(QStringLiteral("/friends"), &NetworkFriendRepository::decodePage,
                                   std::move(args));
}

QCoro::Task<FriendConversationPreference>
NetworkFriendRepository::requestPreference(std::shared_ptr<NetworkClient> client,
                                           qint64 friendUserId)
{
    const QString path =
        QStringLiteral("/me/friends/%1/conversation_preferences").arg(friendUserId);
    co_return co_await client->get(path, &FriendConversationPreference::fromJson);
}

std::shared_ptr<FriendRepository> makeFriendRepository(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkFriendRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
