/*
 * Lists a creator's managed posts or comments and removes them. One base class does the work for
 * both kinds; the comment and post subclasses only hand it a list path and a target type, which
 * fetch and remove then use. Reads go through the network client at a content policy endpoint and
 * come back as cursor pages. Removals build no request here: the reason code decides whether the
 * owner repository or the moderation repository takes them.
 */
#include "creator_content_repository.h"

#include "app/api/client/content_policy_endpoint.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/community/community_moderation_repository.h"
#include "app/api/post/content_owner_repository.h"

namespace orvat {

namespace {

CursorPage<ManagedCommunity> decodeCommunities(const Json &data)
{
    return CursorPage<ManagedCommunity>::fromJson(data, &ManagedCommunity::fromJson);
}

CursorPage<ManagedComment> decodeItems(const Json &data)
{
    return CursorPage<ManagedComment>::fromJson(data, &ManagedComment::fromJson);
}

// The test is for presence, not value, so an absent id leaves the key out altogether, while a
// present one such as 42 is sent as the text "42".
void addCreator(RequestArgs &args, const std::optional<qint64> &creatorId)
{
    if (creatorId)
        args.queryParameters["creator_id"] = toStdString(QString::number(*creatorId));
}

// A blank cursor counts as none, which asks for the first page: " abc " is sent as "abc", and "  "
// adds no key.
void addCursor(RequestArgs &args, const std::optional<QString> &cursor)
{
    if (cursor && !cursor->trimmed().isEmpty())
        args.queryParameters["cursor"] = toStdString(cursor->trimmed());
}

} // namespace

NetworkCreatorContentRepository::NetworkCreatorContentRepository(
    std::shared_ptr<NetworkClient> client, std::shared_ptr<ContentOwnerRepository> owner,
    std::shared_ptr<CommunityModerationRepository> moderation, QString listPath, QString targetType)
    : m_client(std::move(client))
    , m_owner(std::move(owner))
    , m_moderation(std::move(moderation))
    , m_listPath(std::move(listPath))
    , m_targetType(std::move(targetType))
{}

QCoro::Task<CursorPage<ManagedCommunity>>
NetworkCreatorContentRepository::communities(std::optional<qint64> creatorId,
                                             std::optional<QString> cursor)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    addCreator(args, creatorId);
    addCursor(args, cursor);
    // The path is fixed instead of taken from m_listPath, so the post repository lists its
    // communities from the same place as the comment one.
    return m_client->get(
        contentPolicyEndpoint(*m_client,
                              QStringLiteral("/me/community-comment-management/communities")),
        &decodeCommunities, std::move(args));
}

QCoro::Task<CursorPage<ManagedComment>>
NetworkCreatorContentRepository::fetch(std::optional<qint64> creatorId,
                                       std::optional<qint64> communityId, QString status,
                                       std::optional<QString> cursor)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    addCreator(args, creatorId);
    if (communityId)
        args.queryParameters["community_id"] = toStdString(QString::number(*communityId));
    // Status goes out as the caller gave it, even when empty, while the other three filters are
    // left out when they are absent.
    args.queryParameters["status"] = toStdString(status);
    addCursor(args, cursor);
    // Posts and comments both decode as ManagedComment, so the rows alone do not tell the two
    // kinds apart; the repository's target type does.
    return m_client->get(contentPolicyEndpoint(*m_client, m_listPath), &decodeItems,
                         std::move(args));
}

QCoro::Task<> NetworkCreatorContentRepository::remove(ManagedComment item, QString reasonCode,
                                                      std::optional<QString> reasonNote,
                                                      QString idempotencyKey)
{
    // The match is exact. Deleting item 7 through the post repository passes on just "post" and
    // "7"; the community, note and key travel only with a hold.
    if (reasonCode == QLatin1String("author_delete"))
        return m_owner->deleteContent(m_targetType, QString::number(item.id));
    return m_moderation->hold(item.communityId, m_targetType, item.id, std::move(idempotencyKey),
                              std::move(reasonCode), std::move(reasonNote));
}

// Path and target type must stay a matching pair, because ids read from this list are later
// deleted or held under this type.
NetworkCreatorCommentRepository::NetworkCreatorCommentRepository(
    std::shared_ptr<NetworkClient> client, std::shared_ptr<ContentOwnerRepository> owner,
    std::shared_ptr<CommunityModerationRepository> moderation)
    : NetworkCreatorContentRepository(std::move(client), std::move(owner), std::move(moderation),
                                      QStringLiteral("/me/community-comment-management"),
                                      QStringLiteral("comment"))
{}

NetworkCreatorPostRepository::NetworkCreatorPostRepository(
    std::shared_ptr<NetworkClient> client, std::shared_ptr<ContentOwnerRepository> owner,
    std::shared_ptr<CommunityModerationRepository> moderation)
    : NetworkCreatorContentRepository(std::move(client), std::move(owner), std::move(moderation),
                                      QStringLiteral("/me/community-post-management"),
                                      QStringLiteral("post"))
{}

// Callers get the interface, so the path and target type behind it stay hidden from them.
std::shared_ptr<CreatorContentRepository> makeCreatorCommentRepository(Ref &ref)
{
    return std::make_shared<NetworkCreatorCommentRepository>(
        ref.watch(networkClientProvider), ref.watch(contentOwnerRepositoryProvider),
        ref.watch(communityModerationRepositoryProvider));
}

std::shared_ptr<CreatorContentRepository> makeCreatorPostRepository(Ref &ref)
{
    return std::make_shared<NetworkCreatorPostRepository>(
        ref.watch(networkClientProvider), ref.watch(contentOwnerRepositoryProvider),
        ref.watch(communityModerationRepositoryProvider));
}

} // namespace orvat
