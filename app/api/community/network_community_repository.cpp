/*
 * Fetches communities and their posts, and changes membership and covers over the REST client.
 * Reads build query parameters and pass a decoder to the client; some lists also carry labels for
 * the offline display cache. A membership change takes only the joined flag from the reply and
 * works out the rest from the community passed in, whereas a cover update returns the community as
 * the reply gives it.
 */
#include "network_community_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/client/request_ids.h"
#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"

#include <algorithm>

namespace orvat {

namespace {

// This one pair labels both the unfiltered community list and the viewer's own lists.
const QString kOfflineSection = QStringLiteral("discover");
const QString kOfflineView = QStringLiteral("discover:communities");

QString communityPath(qint64 communityId)
{
    return QStringLiteral("/communities/") + QString::number(communityId);
}

// No cursor, an empty one and one of only spaces all leave the key out, as for a first page; " abc
// " is sent as "abc".
void addCursor(RequestArgs &args, const std::optional<QString> &cursor)
{
    const QString trimmed = cursor.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        args.queryParameters["cursor"] = trimmed.toStdString();
}

CursorPage<CommunitySummary> decodeCommunities(const Json &data)
{
    return CursorPage<CommunitySummary>::fromJson(data, &CommunitySummary::fromJson);
}

CursorPage<FeedPost> decodePosts(const Json &data)
{
    return CursorPage<FeedPost>::fromJson(data, &FeedPost::fromJson);
}

CommunitySummary decodeCommunity(const Json &data)
{
    return CommunitySummary::fromJson(ApiDecoders::object(data));
}

// Reads the state the service reports, which need not be the one that was asked for.
bool decodeJoined(const Json &data)
{
    return feedjson::readBool(feedjson::member(ApiDecoders::object(data), "joined"));
}

// The count moves only when the flag did; a leave never shows fewer than
// no members, whatever count the list was read with.
CommunitySummary withMembership(const CommunitySummary &community, bool joined)
{
    // With 10 members, a viewer who newly joins makes 11, and a join by someone already in stays
    // at 10. A leave from a stale count of 0 gives max(0, -1), so 0.
    const bool wasJoined = community.viewer.isJoined;
    qint64 members = community.memberCount;
    if (joined && !wasJoined)
        ++members;
    else if (!joined && wasJoined)
        members = std::max<qint64>(0, members - 1);
    // The other fields keep the values the caller passed in, since the reply supplied nothing but
    // the flag.
    return community.copyWith(
        {.memberCount = members, .viewer = community.viewer.copyWith(joined)});
}

} // namespace

// Holds the coroutine apart from the repository: client and community are passed by value, so a
// pending change survives the repository's destruction.
struct NetworkCommunityRepositoryRunner
{
    static QCoro::Task<CommunitySummary> setMembership(std::shared_ptr<NetworkClient> client,
                                                       CommunitySummary community,
                                                       CommunityMembershipChange change)
    {
        const QString path = communityPath(community.id) + QStringLiteral("/membership");
        RequestArgs args;
        bool joined = false;
        if (change == CommunityMembershipChange::join) {
            // Each call makes a new key, so calling setMembership() again counts as a separate
            // join, not as a retry of the first. A leave sends no key.
            args.options.headers.set("Idempotency-Key", RequestIds::next().toUtf8());
            joined = co_await client->put(path, &decodeJoined, std::move(args));
        } else {
            joined = co_await client->deleteResource(path, &decodeJoined, std::move(args));
        }
        // The reply decides, not the request: if a join is answered with false, a viewer who was
        // outside stays outside and the count does not move.
        co_return withMembership(community, joined);
    }
};

NetworkCommunityRepository::NetworkCommunityRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<CursorPage<CommunitySummary>>
NetworkCommunityRepository::fetchCommunities(std::optional<qint64> creatorId,
                                             std::optional<QString> cursor)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    if (creatorId) {
        // The service reads this one key in camel case.
        args.queryParameters["creatorId"] = *creatorId;
    } else {
        // A creator's list is not one the discover tab shows from storage.
        args.offlineSection = kOfflineSection;
        args.offlineView = kOfflineView;
    }
    addCursor(args, cursor);
    return m_client->get(QStringLiteral("/communities"), &decodeCommunities, std::move(args));
}

QCoro::Task<CursorPage<CommunitySummary>>
NetworkCommunityRepository::fetchMyCommunities(QString scope, std::optional<QString> cursor)
{
    // The scope is sent as given, with no check here. Both scopes carry the offline labels, unlike
    // a list filtered by creator.
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["scope"] = scope.toStdString();
    addCursor(args, cursor);
    args.offlineSection = kOfflineSection;
    args.offlineView = kOfflineView;
    return m_client->get(QStringLiteral("/me/communities"), &decodeCommunities, std::move(args));
}

QCoro::Task<CommunitySummary> NetworkCommunityRepository::fetchCommunity(qint64 communityId)
{
    return m_client->get(communityPath(communityId), &decodeCommunity);
}

// Sends no offline labels, so posts are requested without a display cache entry, and passes the
// sort word on unchecked.
QCoro::Task<CursorPage<FeedPost>>
NetworkCommunityRepository::fetchCommunityPosts(qint64 communityId, std::optional<QString> cursor,
                                                QString sort)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["sort"] = sort.toStdString();
    addCursor(args, cursor);
    return m_client->get(communityPath(communityId) + QStringLiteral("/posts"), &decodePosts,
                         std::move(args));
}

QCoro::Task<CommunitySummary>
NetworkCommunityRepository::setMembership(CommunitySummary community,
                                          CommunityMembershipChange change)
{
    return NetworkCommunityRepositoryRunner::setMembership(m_client, std::move(community), change);
}

QCoro::Task<CommunitySummary> NetworkCommunityRepository::updateCover(CommunitySummary community,
                                                                      QString coverAssetId)
{
    OrderedJson body = OrderedJson::object();
    body["cover_asset_id"] = coverAssetId.trimmed().toStdString();
    RequestArgs args;
    // HTTP entity tags are quoted, so version 7 is sent as "7" with its quotation marks. The
    // number comes from the caller's copy, so an old copy makes the condition fail.
    args.options.headers.set("If-Match", '"' + QByteArray::number(community.version) + '"');
    // The result is decoded from the reply rather than patched together from the old copy, so
    // callers should go on with the returned community.
    return m_client->patch(communityPath(community.id), std::move(body), &decodeCommunity,
                           std::move(args));
}

// The repository shares ownership of the client, so one that is still held after a rebuild goes on
// using the client it was made with.
std::shared_ptr<CommunityRepository> makeCommunityRepository(Ref &ref)
{
    return std::make_shared<NetworkCommunityRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
