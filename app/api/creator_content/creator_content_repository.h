#pragma once

#include "app/models/creator_content/managed_comment.h"
#include "app/models/feed/cursor_page.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class CommunityModerationRepository;
class ContentOwnerRepository;
class NetworkClient;

// The managed posts or comments of a creator's communities: a creator's own
// (no creator id) or those of a creator the user manages. Fails with
// ApiException.
class CreatorContentRepository
{
public:
    virtual ~CreatorContentRepository() = default;

    // GET (v2) /me/community-comment-management/communities.
    virtual QCoro::Task<CursorPage<ManagedCommunity>>
    communities(std::optional<qint64> creatorId, std::optional<QString> cursor) = 0;
    // One page of items; `status` "all" or "processed".
    virtual QCoro::Task<CursorPage<ManagedComment>> fetch(std::optional<qint64> creatorId,
                                                          std::optional<qint64> communityId,
                                                          QString status,
                                                          std::optional<QString> cursor) = 0;
    // "author_delete" deletes one's own item; any other code holds it in its
    // community and submits the case to platform review.
    virtual QCoro::Task<> remove(ManagedComment item, QString reasonCode,
                                 std::optional<QString> reasonNote, QString idempotencyKey) = 0;
};

// The two kinds share everything but the list's path and the target type.
class NetworkCreatorContentRepository : public CreatorContentRepository
{
public:
    NetworkCreatorContentRepository(std::shared_ptr<NetworkClient> client,
                                    std::shared_ptr<ContentOwnerRepository> owner,
                                    std::shared_ptr<CommunityModerationRepository> moderation,
                                    QString listPath, QString targetType);

    QCoro::Task<CursorPage<ManagedCommunity>> communities(std::optional<qint64> creatorId,
                                                          std::optional<QString> cursor) override;
    QCoro::Task<CursorPage<ManagedComment>> fetch(std::optional<qint64> creatorId,
                                                  std::optional<qint64> communityId, QString status,
                                                  std::optional<QString> cursor) override;
    QCoro::Task<> remove(ManagedComment item, QString reasonCode, std::optional<QString> reasonNote,
                         QString idempotencyKey) override;

private:
    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<ContentOwnerRepository> m_owner;
    std::shared_ptr<CommunityModerationRepository> m_moderation;
    QString m_listPath;
    QString m_targetType;
};

// GET /me/community-comment-management; holds and deletions of comments.
class NetworkCreatorCommentRepository final : public NetworkCreatorContentRepository
{
public:
    NetworkCreatorCommentRepository(std::shared_ptr<NetworkClient> client,
                                    std::shared_ptr<ContentOwnerRepository> owner,
                                    std::shared_ptr<CommunityModerationRepository> moderation);
};

// GET /me/community-post-management; holds and deletions of posts.
class NetworkCreatorPostRepository final : public NetworkCreatorContentRepository
{
public:
    NetworkCreatorPostRepository(std::shared_ptr<NetworkClient> client,
                                 std::shared_ptr<ContentOwnerRepository> owner,
                                 std::shared_ptr<CommunityModerationRepository> moderation);
};

// On the current client, with its moderation repository.
std::shared_ptr<CreatorContentRepository> makeCreatorCommentRepository(Ref &ref);
std::shared_ptr<CreatorContentRepository> makeCreatorPostRepository(Ref &ref);
inline const Provider<std::shared_ptr<CreatorContentRepository>>
    creatorCommentRepositoryProvider(makeCreatorCommentRepository);
inline const Provider<std::shared_ptr<CreatorContentRepository>>
    creatorPostRepositoryProvider(makeCreatorPostRepository);

} // namespace orvat
