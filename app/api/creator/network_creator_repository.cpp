/*
 * Reads creators, their posts and the followed list for one session, and sends follow changes and
 * community joins. The reads go through guardedRead, which checks the session around the request
 * and passes the cancel token along. The two writes call the client directly, without guard or
 * token. Client, session check and token sit in one shared Session, so a waiting read keeps them
 * alive.
 */
#include "network_creator_repository.h"

#include "app/api/client/request_ids.h"
#include "app/models/creator/creator_json_readers.h"

#include <QUrl>

namespace orvat {

namespace {

using Session = NetworkCreatorRepository::Session;

QString creatorPath(qint64 creatorId)
{
    return QStringLiteral("/creators/%1").arg(creatorId);
}

// An empty cursor is treated like a missing one: no "cursor" key is added, which asks for the
// first page.
QueryParameters cursorQuery(const std::optional<QString> &cursor)
{
    QueryParameters query = QueryParameters::object();
    if (cursor && !cursor->isEmpty())
        query["cursor"] = cursor->toStdString();
    return query;
}

// The first pair is joined with "?", later ones with "&": "/creators" with category "a b" becomes
// "/creators?category=a%20b", and a sort then follows as "&sort=posts". Encoding the value keeps
// an "&" or "=" inside it from being taken as part of the query's structure. Keys are not encoded,
// so they must be plain Latin-1 words.
void appendQuery(QString &path, const char *key, const QString &value)
{
    path += path.contains(u'?') ? u'&' : u'?';
    path += QString::fromLatin1(key) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

CursorPage<CreatorSummary> decodeCreatorPage(const Json &data)
{
    return CursorPage<CreatorSummary>::fromJson(data, &CreatorSummary::fromJson);
}

CursorPage<FeedPost> decodePostPage(const Json &data)
{
    return CursorPage<FeedPost>::fromJson(data, &FeedPost::fromJson);
}

CreatorDetail decodeDetail(const Json &data)
{
    return CreatorDetail::fromJson(ApiDecoders::object(data));
}

CreatorFollowMutationResult decodeFollow(const Json &data)
{
    return CreatorFollowMutationResult::fromJson(ApiDecoders::object(data));
}

// The community is nested in the answer under "community", unlike the other decoders, which use
// the top object itself.
EntryCommunity decodeEntered(const Json &data)
{
    return EntryCommunity::fromJson(creatorjson::object(ApiDecoders::object(data), "community"));
}

// Static, with the session by value: a read outlives a repository that is
// rebuilt while it waits.
template <typename T, typename Decoder>
QCoro::Task<T> guardedRead(std::shared_ptr<Session> session, QString path, Decoder decoder,
                           QueryParameters query)
{
    // Checked before anything is sent, so a read on a session that has already ended makes no
    // request.
    session->guard();
    RequestArgs args;
    args.cancelToken = session->cancelToken;
    args.queryParameters = std::move(query);
    // An optional lets the value be created inside the try block and used after it, without asking
    // T for a default constructor.
    std::optional<T> result;
    try {
        auto pending = session->client.get(path, std::move(decoder), std::move(args));
        result.emplace(co_await std::move(pending));
    } catch (const ApiException &) {
        // A read cut short by the end of its session says so.
        session->guard();
        // Reached only when the check above let the error through, that is, when the session still
        // stands; the caller then sees the original failure.
        throw;
    }
    // A successful answer is checked as well: one that arrives after the session ended must not be
    // handed on as data of the current session.
    session->guard();
    T value = std::move(*result);
    co_return value;
}

} // namespace

// Everything a read needs is moved into one shared object, of which each running read holds its
// own share.
NetworkCreatorRepository::NetworkCreatorRepository(NetworkClient client,
                                                   CreatorSessionCheck sessionCheck,
                                                   CancellationToken cancelToken)
    : m_session(std::make_shared<Session>(
          Session{std::move(client), std::move(sessionCheck), std::move(cancelToken)}))
{}

// Following and unfollowing use the same path and differ only in the method, PUT or DELETE; both
// answers are decoded alike. Of `creator` only the id is sent.
QCoro::Task<CreatorFollowMutationResult>
NetworkCreatorRepository::setFollowing(CreatorSummary creator, bool following)
{
    const QString path = QStringLiteral("/me/followed-creators/%1").arg(creator.id);
    if (following)
        return m_session->client.put(path, &decodeFollow);
    return m_session->client.deleteResource(path, &decodeFollow);
}

QCoro::Task<CursorPage<CreatorSummary>>
NetworkCreatorRepository::fetchFollowedCreators(std::optional<QString> cursor)
{
    return guardedRead<CursorPage<CreatorSummary>>(m_session,
                                                   QStringLiteral("/me/followed-creators"),
                                                   &decodeCreatorPage, cursorQuery(cursor));
}

QCoro::Task<CursorPage<CreatorSummary>>
NetworkCreatorRepository::fetchCreators(CreatorListQuery query)
{
    // The filters are already in the path, so the query parameters stay empty; putting a filter
    // there as well would send it twice.
    return guardedRead<CursorPage<CreatorSummary>>(m_session, creatorListPath(query),
                                                   &decodeCreatorPage, QueryParameters());
}

QCoro::Task<CreatorDetail> NetworkCreatorRepository::fetchCreator(qint64 creatorId)
{
    return guardedRead<CreatorDetail>(m_session, creatorPath(creatorId), &decodeDetail,
                                      QueryParameters());
}

QCoro::Task<CursorPage<FeedPost>>
NetworkCreatorRepository::fetchCreatorPosts(qint64 creatorId, std::optional<QString> cursor)
{
    return guardedRead<CursorPage<FeedPost>>(m_session,
                                             creatorPath(creatorId) + QStringLiteral("/posts"),
                                             &decodePostPage, cursorQuery(cursor));
}

// The key is made inside the method, so the caller neither supplies nor sees it. The creator's id
// appears only in the path, and no body is set.
QCoro::Task<EntryCommunity> NetworkCreatorRepository::enterEntryCommunity(qint64 creatorId)
{
    RequestArgs args;
    args.options.headers.set("Idempotency-Key", RequestIds::next().toUtf8());
    return m_session->client.post(creatorPath(creatorId) +
                                      QStringLiteral("/entry-community-memberships"),
                                  &decodeEntered, std::move(args));
}

// The order of the checks is the order in the query. Category "art", featured and a minimum of 100
// give "/creators?category=art&featured=true&min_followers=100".
QString NetworkCreatorRepository::creatorListPath(const CreatorListQuery &query)
{
    // Built into the path: query parameters are a JSON object, which sorts
    // its keys.
    QString path = QStringLiteral("/creators");
    if (query.category && !query.category->isEmpty())
        appendQuery(path, "category", *query.category);
    if (query.sort && !query.sort->isEmpty())
        appendQuery(path, "sort", *query.sort);
    // Sent only when true; "featured=false" never goes out, so a false flag means no filter.
    if (query.featured)
        appendQuery(path, "featured", QStringLiteral("true"));
    // Tests whether a bound is set, not its value, so a minimum of 0 is still sent as
    // "min_followers=0". The texts around it are also skipped when empty.
    if (query.minimumFollowers)
        appendQuery(path, "min_followers", QString::number(*query.minimumFollowers));
    if (query.maximumFollowers)
        appendQuery(path, "max_followers", QString::number(*query.maximumFollowers));
    if (query.cursor && !query.cursor->isEmpty())
        appendQuery(path, "cursor", *query.cursor);
    return path;
}

ApiException NetworkCreatorRepository::sessionEnded()
{
    return ApiException(ApiExceptionType::cancelled, QStringLiteral("登录会话已结束"));
}

} // namespace orvat
