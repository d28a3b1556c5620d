/*
 * Turns bookmark group calls into single REST requests on the shared client, passing along a
 * decoder that makes a model of the reply's data. The methods are plain functions that hand back
 * the client's own task, so nothing is awaited or caught here and failures reach the caller
 * through that task. Ids placed in a path go through one encoder, and both list calls share one
 * query builder.
 */
#include "network_bookmark_group_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/models/bookmark_group/bookmark_page.h"

#include <QUrl>

namespace orvat {

namespace {
// Encodes the id's UTF-8 bytes, so a slash in it can't split the path: "a/b" becomes "a%2Fb". The
// encoded text is pure ASCII, which is why reading it as Latin-1 loses nothing.
QString pathSegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

RequestArgs listQuery(const QString &groupId, const std::optional<QString> &cursor)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["limit"] = 20;
    if (groupId != BookmarkGroupsSnapshot::allViewId())
        args.queryParameters["group_id"] = toStdString(groupId);
    // Only the presence of a cursor is tested, not its text: a cursor that is set but empty is
    // still sent.
    if (cursor)
        args.queryParameters["cursor"] = toStdString(*cursor);
    return args;
}

// Binds the item decoder, leaving a function of the data alone that can be given to the client.
CursorPage<FeedPost> decodePosts(const Json &data)
{
    return bookmarkPageFromJson(data, &FeedPost::fromJson);
}

CursorPage<UnavailableBookmark> decodeUnavailable(const Json &data)
{
    return bookmarkPageFromJson(data, &UnavailableBookmark::fromJson);
}

// The answer is turned round: the service tells whether the post is still bookmarked, the caller
// asks whether the bookmark is gone. So "is_bookmarked": false gives true.
bool decodeRemoval(const Json &data)
{
    return !bookmarkjson::requiredBool(ApiDecoders::object(data), "is_bookmarked");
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
    // Encoded before the client's task is returned, because `command` ends with this plain
    // function and the request may still be running then.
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

QCoro::Task<CursorPage<FeedPost>>
NetworkBookmarkGroupRepository::listBookmarks(QString groupId, std::optional<QString> cursor)
{
    return m_client->get(QStringLiteral("/me/bookmarks"), &decodePosts, listQuery(groupId, cursor));
}

QCoro::Task<CursorPage<UnavailableBookmark>>
NetworkBookmarkGroupRepository::listUnavailable(QString groupId, std::optional<QString> cursor)
{
    return m_client->get(QStringLiteral("/me/bookmarks/unavailable"), &decodeUnavailable,
                         listQuery(groupId, cursor));
}

QCoro::Task<bool> NetworkBookmarkGroupRepository::unfavorite(QString postId)
{
    return m_client->deleteResource(QStringLiteral("/posts/") + pathSegment(postId) +
                                        QStringLiteral("/bookmark"),
                                    &decodeRemoval);
}

std::shared_ptr<BookmarkGroupRepository> makeBookmarkGroupRepository(Ref &ref)
{
    return std::make_shared<NetworkBookmarkGroupRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
