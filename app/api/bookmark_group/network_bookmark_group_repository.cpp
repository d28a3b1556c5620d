#include "network_bookmark_group_repository.h"

#include "app/api/client/network_client_provider.h"

#include <QUrl>

namespace orvat {

namespace {
QString pathSegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}
} // namespace

NetworkBookmarkGroupRepository::NetworkBookmarkGroupRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<BookmarkGroupsSnapshot> NetworkBookmarkGroupRepository::listGroups()
{
    return m_client->get(QStringLiteral("/me/bookmark-groups"), &BookmarkGroupsSnapshot::fromJson);
}

QCoro::Task<BookmarkGroupOperation>
NetworkBookmarkGroupRepository::execute(BookmarkGroupCommand command)
{
    RequestArgs args;
    args.data = command.toJson();
    return m_client->post(QStringLiteral("/me/bookmark-groups/commands"),
                          &BookmarkGroupOperation::fromJson, std::move(args));
}

QCoro::Task<BookmarkGroupOperation>
NetworkBookmarkGroupRepository::readOperation(QString operationId)
{
    return m_client->get(QStringLiteral("/membership/operations/") + pathSegment(operationId),
                         &BookmarkGroupOperation::fromJson);
}

QCoro::Task<BookmarkRelation> NetworkBookmarkGroupRepository::readBookmark(QString postId)
{
    return m_client->get(QStringLiteral("/me/bookmarks/") + pathSegment(postId) +
                             QStringLiteral("/status"),
                         &BookmarkRelation::fromJson);
}

std::shared_ptr<BookmarkGroupRepository> makeBookmarkGroupRepository(Ref &ref)
{
    return std::make_shared<NetworkBookmarkGroupRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
