/*
 * Declares the bookmark group repository that works over a network client. Its only state is that
 * client, so calls share nothing else and need no order among themselves.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "bookmark_group_repository.h"

namespace orvat {

class NetworkBookmarkGroupRepository final : public BookmarkGroupRepository
{
public:
    explicit NetworkBookmarkGroupRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<BookmarkGroupsSnapshot> listGroups() override;
    QCoro::Task<BookmarkGroupOperation> execute(BookmarkGroupCommand command) override;
    QCoro::Task<BookmarkGroupOperation> readOperation(QString operationId) override;
    QCoro::Task<BookmarkRelation> readBookmark(QString postId) override;
    QCoro::Task<CursorPage<FeedPost>> listBookmarks(QString groupId,
                                                    std::optional<QString> cursor) override;
    QCoro::Task<CursorPage<UnavailableBookmark>>
    listUnavailable(QString groupId, std::optional<QString> cursor) override;
    QCoro::Task<bool> unfavorite(QString postId) override;

private:
    // Shared ownership: the client lives at least as long as this repository, whoever else lets go
    // of it.
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
