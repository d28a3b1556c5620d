/*
 * Turns friend operations into REST calls and their replies into models. The public methods check
 * arguments and build small bodies, then pass the client or the shared state to a free coroutine,
 * which keeps it alive even if the repository object goes during a wait. The display page and the
 * request lists also take the session scope before the request and compare it afterwards, so an
 * answer for one account is not handed to the next. Removing a friend clears the cached list once
 * the service has agreed.
 */
#include "network_friend_repository.h"

#include "app/api/legal/legal_endpoint.h"
#include "app/utils/argument_error.h"
#include "friend_repository_shared.h"

namespace orvat {

namespace {

constexpr int kPageSize = 50;
constexpr int kCandidateLimit = 20;
constexpr int kMaxRequestMessage = 240;
constexpr int kMaxKeyword = 64;
constexpr int kMaxContacts = 200;

void requirePositive(qint64 id, const QString &name)
{
    if (id <= 0)
        throw ArgumentError(QString::number(id), name, QStringLiteral("必须为正整数"));
}

void setKey(RequestArgs &args, const QString &key)
{
    args.options.headers.set("Idempotency-Key", key.toUtf8());
}

FriendRequestSummary decodeRequest(const Json &data)
{
    return FriendRequestSummary::fromJson(ApiDecoders::object(data));
}

CursorPage<FriendRequestSummary> decodeRequests(const Json &data)
{
    return CursorPage<FriendRequestSummary>::fromJson(data, &FriendRequestSummary::fromJson);
}

CursorPage<FriendCandidate> decodeCandidates(const Json &data)
{
    return CursorPage<FriendCandidate>::fromJson(data, &FriendCandidate::fromJson);
}

// All or nothing: a single item that is not an object fails the whole reply, so the caller does
// not get a partial list. An empty array is valid and means no matches.
QList<FriendCandidate> decodeMatches(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const auto items = object.find("items");
    if (items == object.end() || !items->is_array())
        throw FormatException(QStringLiteral("通讯录匹配结果格式错误"));
    QList<FriendCandidate> matches;
    for (const Json &item : *items) {
        if (!item.is_object())
            throw FormatException(QStringLiteral("通讯录匹配结果格式错误"));
        matches.append(FriendCandidate::fromJson(item));
    }
    return matches;
}

// The delete call takes a decoder, but a removal uses nothing from the reply, so whatever data
// arrives is accepted.
bool ignoreData(const Json &)
{
    return true;
}

QString preferencePath(qint64 friendUserId)
{
    return QStringLiteral("/me/friends/%1/conversation_preferences").arg(friendUserId);
}

QCoro::Task<CursorPage<FriendSummary>>
displayFriendPage(std::shared_ptr<NetworkFriendRepository::Shared> shared,
                  std::optional<QString> cursor)
{
    const QString trimmed = cursor.value_or(QString()).trimmed();
    // With the display cache off the page comes from the entity-tag route instead; the empty
    // keyword asks for the unfiltered list.
    if (!shared->client->mobileDisplayCacheEnabled())
        co_return co_await revalidateFriendPage(shared, trimmed, QString());
    // Taken before the request as the value the answer is compared with. When signed out it throws
    // here, before anything is sent.
    const SessionIdentity scope = shared->requireScope();
    RequestArgs args;
    args.queryParameters = Json::object();
    if (!trimmed.isEmpty())
        args.queryParameters["cursor"] = trimmed.toStdString();
    args.queryParameters["limit"] = kPageSize;
    // The repository's own token, so cancelListRequests() and dispose() both reach this request.
    args.cancelToken = shared->listRequests;
    args.offlineSection = QStringLiteral("messages");
    args.offlineView = QStringLiteral("messages:friends");
    std::optional<CursorPage<FriendSummary>> page;
    try {
        page = co_await shared->client->get(QStringLiteral("/friends"),
                                            &NetworkFriendRepository::decodePage, std::move(args));
    } catch (...) {
        // If the session changed during the wait, this throws the cancelled error in place of the
        // original one, so a network error of an account already left is not reported. With the
        // same scope, the original error goes on unchanged.
        shared->requireSameScope(scope);
        throw;
    }
    // Success needs the check as well: a page that arrives after an account switch belongs to the
    // earlier account and is dropped.
    shared->requireSameScope(scope);
    co_return std::move(*page);
}

QCoro::Task<CursorPage<FriendRequestSummary>>
friendRequestPage(std::shared_ptr<NetworkFriendRepository::Shared> shared,
                  FriendRequestDirection direction, std::optional<QString> cursor,
                  std::optional<CancellationToken> cancel)
{
    const SessionIdentity scope = shared->requireScope();
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["direction"] =
        direction == FriendRequestDirection::incoming ? "incoming" : "outgoing";
    const QString trimmed = cursor.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        args.queryParameters["cursor"] = trimmed.toStdString();
    args.queryParameters["limit"] = kPageSize;
    // The caller's token, not `listRequests`: dispose() does not stop this request, but the scope
    // checks below reject its answer.
    args.cancelToken = std::move(cancel);
    std::optional<CursorPage<FriendRequestSummary>> page;
    try {
        page = co_await shared->client->get(QStringLiteral("/friend_requests"), &decodeRequests,
                                            std::move(args));
    } catch (...) {
        shared->requireSameScope(scope);
        throw;
    }
    shared->requireSameScope(scope);
    co_return std::move(*page);
}

// The parameters are taken by value because the coroutine may still need them after its caller has
// returned; references could dangle across the await.
QCoro::Task<FriendRequestSummary> postRequest(std::shared_ptr<NetworkClient> client, QString path,
                                              OrderedJson body, QString key,
                                              std::optional<CancellationToken> cancel)
{
    RequestArgs args;
    args.data = std::move(body);
    args.cancelToken = std::move(cancel);
    setKey(args, key);
    co_return co_await client->post(path, &decodeRequest, std::move(args));
}

QCoro::Task<FriendRequestSummary> deleteRequest(std::shared_ptr<NetworkClient> client,
                                                qint64 requestId, QString key)
{
    RequestArgs args;
    setKey(args, key);
    co_return co_await client->deleteResource(QStringLiteral("/friend_requests/%1").arg(requestId),
                                              &decodeRequest, std::move(args));
}

QCoro::Task<> deleteFriend(std::shared_ptr<NetworkFriendRepository::Shared> shared,
                           qint64 friendUserId, QString key)
{
    RequestArgs args;
    setKey(args, key);
    co_await shared->client->deleteResource(QStringLiteral("/friends/%1").arg(friendUserId),
                                            &ignoreData, std::move(args));
    // A failed delete has already thrown above, so the cached list is cleared only after the
    // service removed the friend. Without an account id from the token there is nothing to clear.
    if (const std::optional<qint64> account = shared->cacheAccountId()) {
        try {
            co_await shared->cache->clearAccount(*account);
        } catch (...) {
            // The friend is gone all the same; the list revalidates anyway.
        }
    }
}

QCoro::Task<CursorPage<FriendCandidate>> getCandidates(std::shared_ptr<NetworkClient> client,
                                                       QString path, QueryParameters query,
                                                       std::optional<CancellationToken> cancel)
{
    RequestArgs args;
    args.queryParameters = std::move(query);
    args.cancelToken = std::move(cancel);
    co_return co_await client->get(path, &decodeCandidates, std::move(args));
}

QCoro::Task<QList<FriendCandidate>> postMatches(std::shared_ptr<NetworkClient> client,
                                                QList<FriendContactPhone> contacts,
                                                OrderedJson consentProof,
                                                std::optional<CancellationToken> cancel)
{
    OrderedJson list = OrderedJson::array();
    for (const FriendContactPhone &contact : contacts) {
        OrderedJson entry = OrderedJson::object();
        entry["client_ref"] = contact.clientRef.toStdString();
        entry["phone"] = contact.phone.toStdString();
        list.push_back(std::move(entry));
    }
    // One contact gives {"request":{"contacts":[{"client_ref":"a","phone":"b"}]},"consent":…}; the
    // consent proof stands beside the request, not inside it, and is passed on as received.
    OrderedJson body = OrderedJson::object();
    body["request"] = OrderedJson::object();
    body["request"]["contacts"] = std::move(list);
    body["consent"] = std::move(consentProof);
    RequestArgs args;
    args.data = std::move(body);
    args.cancelToken = std::move(cancel);
    // This call goes to an address built from the client's base URL, where the others hand the
    // client a bare path.
    const QString url =
        legalEndpoint(client->apiBaseUrl(), QStringLiteral("/friend_contact_matches"));
    co_return co_await client->post(url, &decodeMatches, std::move(args));
}

QCoro::Task<FriendConversationPreference> getPreference(std::shared_ptr<NetworkClient> client,
                                                        qint64 friendUserId)
{
    co_return co_await client->get(preferencePath(friendUserId),
                                   &FriendConversationPreference::fromJson);
}

QCoro::Task<FriendConversationPreference> putPreference(std::shared_ptr<NetworkClient> client,
                                                        qint64 friendUserId,
                                                        FriendPreferenceUpdate update)
{
    // An unset key is absent from the body, not null, so the service can tell "leave it" from a
    // value. An update that only mutes sends {"mute_notifications":true}.
    OrderedJson body = OrderedJson::object();
    if (update.muteNotifications)
        body["mute_notifications"] = *update.muteNotifications;
    if (update.pinned)
        body["pinned"] = *update.pinned;
    // Tested for presence, not for content: a remark of spaces trims to an empty text, which is
    // still sent and so clears the remark.
    if (update.conversationRemark)
        body["conversation_remark"] = update.conversationRemark->trimmed().toStdString();
    RequestArgs args;
    args.data = std::move(body);
    // An entity tag is quoted, so version 7 goes out as "7" with its quotes. The service can then
    // refuse an update made from an older version.
    args.options.headers.set("If-Match", '"' + QByteArray::number(update.version) + '"');
    co_return co_await client->put(preferencePath(friendUserId),
                                   &FriendConversationPreference::fromJson, std::move(args));
}

} // namespace

SessionIdentity NetworkFriendRepository::Shared::requireScope() const
{
    const std::optional<SessionIdentity> current = currentScope();
    // An identity with a missing or empty user id counts as no scope, even though the reader
    // returned one.
    if (!current || current->userId.value_or(QString()).isEmpty())
        throw ApiException(ApiExceptionType::cancelled, friendtexts::scopeEnded());
    return *current;
}

void NetworkFriendRepository::Shared::requireSameScope(const SessionIdentity &expected) const
{
    // An empty scope is unequal to every expected identity, so a sign-out or a disposal fails here
    // just as a switch to another account does.
    if (currentScope() != expected)
        throw ApiException(ApiExceptionType::cancelled, friendtexts::scopeEnded());
}

std::optional<SessionIdentity> NetworkFriendRepository::Shared::currentScope() const
{
    // `disposed` comes first, so the scope reader is not called again once the repository has been
    // retired.
    if (disposed || !scope)
        return std::nullopt;
    return scope();
}

std::optional<qint64> NetworkFriendRepository::Shared::cacheAccountId() const
{
    // The account comes from the token itself, not from the scope; a missing token reader is
    // treated like a missing token.
    return friendCacheAccountIdFromAccessToken(token ? token() : std::nullopt);
}

NetworkFriendRepository::NetworkFriendRepository(Parts parts)
    : d(std::make_shared<Shared>())
{
    d->client = std::move(parts.client);
    d->cache = std::move(parts.cache);
    d->token = std::move(parts.token);
    d->scope = std::move(parts.scope);
}

// Coroutines may still hold the shared state, so destroying this object does not free it.
// Disposing marks that state, and reads that are still waiting then fail their scope check.
NetworkFriendRepository::~NetworkFriendRepository()
{
    dispose();
}

void NetworkFriendRepository::cancelListRequests()
{
    // The token is not replaced, so a later display read on this repository gets one that is
    // already cancelled; listing again takes a new repository.
    d->listRequests.cancel();
}

void NetworkFriendRepository::dispose()
{
    // Set before the cancel: should that resume a waiting read at once, its scope check already
    // finds the repository disposed.
    d->disposed = true;
    d->listRequests.cancel();
}

CursorPage<FriendSummary> NetworkFriendRepository::decodePage(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    // An absent key and an explicit null both give nullptr, so {"items":null,"list":[]} falls back
    // to `list`. An `items` of another type is not skipped: it fails below.
    const auto pick = [&object](const char *key) -> const Json * {
        const auto found = object.find(key);
        return found == object.end() || found->is_null() ? nullptr : &*found;
    };
    const Json *items = pick("items");
    if (!items)
        items = pick("list");
    // The flag guards the iterators: without an array it is false from the start and `items` is
    // not dereferenced. The first item that is not an object clears it and ends the loop; an empty
    // array leaves it true and is a valid page.
    bool objects = items && items->is_array();
    for (auto item = objects ? items->begin() : Json::const_iterator();
         objects && item != items->end(); ++item)
        objects = item->is_object();
    if (!objects)
        throw FormatException(QStringLiteral("好友列表 items 格式错误"));
    return CursorPage<FriendSummary>::fromJson(object, &FriendSummary::fromJson);
}

QCoro::Task<CursorPage<FriendSummary>>
NetworkFriendRepository::fetchFriends(std::optional<QString> cursor, QString keyword)
{
    return revalidateFriendPage(d, cursor.value_or(QString()), std::move(keyword));
}

QCoro::Task<CursorPage<FriendSummary>>
NetworkFriendRepository::fetchDisplayFriends(std::optional<QString> cursor)
{
    return displayFriendPage(d, std::move(cursor));
}

QCoro::Task<CursorPage<FriendRequestSummary>>
NetworkFriendRepository::fetchFriendRequests(FriendRequestDirection direction,
                                             std::optional<QString> cursor,
                                             std::optional<CancellationToken> cancel)
{
    return friendRequestPage(d, direction, std::move(cursor), std::move(cancel));
}

QCoro::Task<FriendRequestSummary>
NetworkFriendRepository::createFriendRequest(qint64 userId, QString requestMessage, QString key,
                                             std::optional<CancellationToken> cancel)
{
    // This method is no coroutine, so an argument error is thrown by the call itself, before a
    // task exists to await. The same holds for the other checked methods below.
    requirePositive(userId, QStringLiteral("userId"));
    const QString message = requestMessage.trimmed();
    // Measured after trimming and in UTF-16 units: 240 pass and 241 fail, and a character outside
    // the basic plane, such as many emoji, counts as two.
    if (message.size() > kMaxRequestMessage)
        throw ArgumentError(message, QStringLiteral("requestMessage"),
                            QStringLiteral("最多 240 字"));
    OrderedJson body = OrderedJson::object();
    body["user_id"] = userId;
    if (!message.isEmpty())
        body["request_message"] = message.toStdString();
    return postRequest(d->client, QStringLiteral("/friend_requests"), std::move(body),
                       std::move(key), std::move(cancel));
}

QCoro::Task<FriendRequestSummary>
NetworkFriendRepository::decideFriendRequest(qint64 requestId, FriendRequestDecision decision,
                                             QString key, std::optional<CancellationToken> cancel)
{
    OrderedJson body = OrderedJson::object();
    // Whatever is not `accept` is sent as "reject", so a new enum value needs its own case here.
    body["decision"] = decision == FriendRequestDecision::accept ? "accept" : "reject";
    return postRequest(d->client, QStringLiteral("/friend_requests/%1/decisions").arg(requestId),
                       std::move(body), std::move(key), std::move(cancel));
}

QCoro::Task<FriendRequestSummary> NetworkFriendRepository::cancelFriendRequest(qint64 requestId,
                                                                               QString key)
{
    return deleteRequest(d->client, requestId, std::move(key));
}

QCoro::Task<> NetworkFriendRepository::removeFriend(qint64 friendUserId, QString key)
{
    requirePositive(friendUserId, QStringLiteral("friendUserId"));
    return deleteFriend(d, friendUserId, std::move(key));
}

QCoro::Task<CursorPage<FriendCandidate>>
NetworkFriendRepository::searchFriendCandidates(QString keyword,
                                                std::optional<CancellationToken> cancel)
{
    const QString normalized = normalizeFriendCandidateKeyword(keyword);
    // The check runs on the normalised text, the same that is sent, so a keyword of spaces alone
    // is refused as empty.
    if (normalized.isEmpty() || normalized.size() > kMaxKeyword)
        throw ArgumentError(normalized, QStringLiteral("keyword"),
                            QStringLiteral("长度必须为 1～64"));
    QueryParameters query = Json::object();
    query["keyword"] = normalized.toStdString();
    query["limit"] = kCandidateLimit;
    return getCandidates(d->client, QStringLiteral("/friend_candidates"), std::move(query),
                         std::move(cancel));
}

QCoro::Task<CursorPage<FriendCandidate>>
NetworkFriendRepository::fetchFriendRecommendations(std::optional<CancellationToken> cancel)
{
    QueryParameters query = Json::object();
    query["limit"] = kCandidateLimit;
    return getCandidates(d->client, QStringLiteral("/friend_recommendations"), std::move(query),
                         std::move(cancel));
}

QCoro::Task<QList<FriendCandidate>>
NetworkFriendRepository::matchFriendContacts(QList<FriendContactPhone> contacts,
                                             OrderedJson consentProof,
                                             std::optional<CancellationToken> cancel)
{
    // 200 contacts pass and 201 throw; the list is not split here, so a caller with more must send
    // several batches.
    if (contacts.isEmpty() || contacts.size() > kMaxContacts)
        throw ArgumentError(QString::number(contacts.size()), QStringLiteral("contacts"),
                            QStringLiteral("每批必须为 1～200 条"));
    return postMatches(d->client, std::move(contacts), std::move(consentProof), std::move(cancel));
}

QCoro::Task<FriendConversationPreference>
NetworkFriendRepository::fetchConversationPreference(qint64 friendUserId)
{
    requirePositive(friendUserId, QStringLiteral("friendUserId"));
    return getPreference(d->client, friendUserId);
}

QCoro::Task<FriendConversationPreference>
NetworkFriendRepository::updateConversationPreference(qint64 friendUserId,
                                                      FriendPreferenceUpdate update)
{
    requirePositive(friendUserId, QStringLiteral("friendUserId"));
    return putPreference(d->client, friendUserId, std::move(update));
}

QString normalizeFriendCandidateKeyword(const QString &keyword)
{
    const QString trimmed = keyword.trimmed();
    // Only the length and the prefix are tested, not that the rest are digits. "+86" and 11 more
    // characters make 14, and the last 11 are kept; with a space after "+86" the text has 15 and
    // stays as typed.
    if (trimmed.size() == 14 && trimmed.startsWith(QStringLiteral("+86")))
        return trimmed.mid(3);
    return trimmed;
}

} // namespace orvat
