/*
 * Fetches a user's public profile and the pages of that user's posts over REST. The public methods
 * pass the client and their arguments by value to free coroutines, which build the path, await the
 * client and return the decoded model. Paging state stays with the caller, who passes a cursor for
 * each page.
 */
#include "public_user_profile_repository.h"

#include "app/api/client/network_client_provider.h"

namespace orvat {

namespace {

// Sent as "limit" with every posts request, on the first page and on later ones.
constexpr int kPostsPageSize = 20;

PublicUserProfile decodeProfile(const Json &data)
{
    return PublicUserProfile::fromJson(data);
}

// Holds the client for the whole read: the repository may be rebuilt meanwhile.
QCoro::Task<PublicUserProfile> fetch(std::shared_ptr<NetworkClient> client, qint64 userId)
{
    const QString path = QStringLiteral("/users/%1/profile").arg(userId);
    co_return co_await client->get(path, &decodeProfile);
}

CursorPage<FeedPost> decodePosts(const Json &data)
{
    // The page decoder handles the envelope and is given FeedPost::fromJson for the single
    // entries.
    return CursorPage<FeedPost>::fromJson(data, &FeedPost::fromJson);
}

QCoro::Task<CursorPage<FeedPost>> fetchPage(std::shared_ptr<NetworkClient> client, qint64 userId,
                                            std::optional<QString> cursor)
{
    const QString path = QStringLiteral("/users/%1/posts").arg(userId);
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["limit"] = kPostsPageSize;
    // An absent and an empty cursor are treated alike: the parameter is left out, and the request
    // carries the limit alone.
    if (cursor && !cursor->isEmpty())
        args.queryParameters["cursor"] = toStdString(*cursor);
    co_return co_await client->get(path, &decodePosts, std::move(args));
}

} // namespace

NetworkPublicUserProfileRepository::NetworkPublicUserProfileRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<PublicUserProfile> NetworkPublicUserProfileRepository::fetchProfile(qint64 userId)
{
    return fetch(m_client, userId);
}

QCoro::Task<CursorPage<FeedPost>>
NetworkPublicUserProfileRepository::fetchPosts(qint64 userId, std::optional<QString> cursor)
{
    return fetchPage(m_client, userId, std::move(cursor));
}

std::shared_ptr<PublicUserProfileRepository> makePublicUserProfileRepository(Ref &ref)
{
    // Watching the client provider ties the repository to the current client; reads already
    // running keep the client they started with.
    return std::make_shared<NetworkPublicUserProfileRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
