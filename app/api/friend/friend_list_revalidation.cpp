/*
 * Loads one friend-list page and reuses the stored copy when the server reports it unchanged.
 * friendPage picks the route: without an account id in the token the page is fetched plainly,
 * otherwise the cached entry's tag goes out as If-None-Match and a 304 is answered from the cache.
 * A full answer replaces the copy. The session is checked again after waits, so that a page loaded
 * for one account is not handed to another, and revalidateFriendPage maps the known failure types
 * to ApiException.
 */
#include "app/api/client/api_exception_mapper.h"
#include "friend_repository_shared.h"

namespace orvat {

namespace {

// Part of the cache signature as well as of the query: a new value gives each request a new cache
// key.
constexpr int kPageSize = 50;

enum class Attempt { First, Refetch };

QueryParameters friendQuery(const QString &cursor, const QString &keyword)
{
    QueryParameters query = Json::object();
    if (!keyword.isEmpty())
        query["keyword"] = keyword.toStdString();
    if (!cursor.isEmpty())
        query["cursor"] = cursor.toStdString();
    query["limit"] = kPageSize;
    return query;
}

// The envelope of a 2xx answer, checked as the REST client checks one.
Json envelopeData(const HttpResponse &response)
{
    const Json &body = response.data;
    if (!body.is_object() || !body.contains("code") || body.at("code").is_null())
        throw FormatException(apitexts::envelopeWithoutCode());
    const std::optional<qint64> code = envelope::code(body);
    // An empty optional also differs from 0, so an answer without a usable code takes the failure
    // path just like a non-zero one.
    if (code != 0) {
        const QString message = envelope::message(body).value_or(QString()).trimmed();
        throw ApiException::business(code, message.isEmpty() ? apitexts::requestFailed() : message,
                                     response.statusCode, envelope::traceId(body));
    }
    const auto data = body.find("data");
    return ApiDecoders::object(data == body.end() ? Json() : *data);
}

// Every failure of the friend list as the user sees it.
[[noreturn]] void rethrowMapped(std::exception_ptr failure)
{
    // An ApiException passes through as it is, and so does an exception that no handler names.
    // Format and type errors keep the original exception beside the new text.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (const HttpError &e) {
        throw ApiExceptionMapper::fromHttpError(e);
    } catch (const FormatException &) {
        throw ApiException(ApiExceptionType::invalidResponse, friendtexts::malformedList(),
                           {std::nullopt, std::nullopt, std::nullopt, std::nullopt, failure});
    } catch (const JsonTypeError &) {
        throw ApiException(ApiExceptionType::invalidResponse, friendtexts::mistypedList(),
                           {std::nullopt, std::nullopt, std::nullopt, std::nullopt, failure});
    } catch (const nlohmann::json::type_error &) {
        throw ApiException(ApiExceptionType::invalidResponse, friendtexts::mistypedList(),
                           {std::nullopt, std::nullopt, std::nullopt, std::nullopt, failure});
    }
}

// After an answer (or a failure): the same account by its token and the same
// scope, else the old account's copies go and the page fails.
QCoro::Task<> requireSameAccount(std::shared_ptr<NetworkFriendRepository::Shared> shared,
                                 qint64 accountId, SessionIdentity scope)
{
    if (shared->cacheAccountId() == accountId && shared->currentScope() == scope)
        co_return;
    try {
        co_await shared->cache->clearAccount(accountId);
    } catch (...) {
        // The lifecycle clears it again when the session moves on.
    }
    throw ApiException(ApiExceptionType::unauthorized, friendtexts::accountSwitched());
}

QCoro::Task<CursorPage<FriendSummary>>
plainFriendPage(std::shared_ptr<NetworkFriendRepository::Shared> shared, SessionIdentity scope,
                QString cursor, QString keyword)
{
    RequestArgs args;
    args.queryParameters = friendQuery(cursor, keyword);
    args.cancelToken = shared->listRequests;
    Json data;
    try {
        data = co_await shared->client->requestData(QStringLiteral("/friends"), "GET",
                                                    std::move(args));
    } catch (...) {
        // Checked on failure too, ahead of the rethrow, so that a changed session takes precedence
        // over the request's own error.
        shared->requireSameScope(scope);
        throw;
    }
    shared->requireSameScope(scope);
    co_return NetworkFriendRepository::decodePage(data);
}

// Makes at most two requests. The second happens when a 304 arrives but no stored copy decodes; it
// goes out without a tag, which leaves the server no condition to answer with 304.
QCoro::Task<CursorPage<FriendSummary>>
cachedFriendPage(std::shared_ptr<NetworkFriendRepository::Shared> shared, SessionIdentity scope,
                 FriendListCacheRequest request)
{
    std::optional<FriendListCacheEntry> entry;
    // A cache that cannot be read costs just the tag: the request then goes out without a
    // condition.
    try {
        entry = co_await shared->cache->read(request);
    } catch (...) {
        entry.reset();
    }
    shared->requireSameScope(scope);

    for (Attempt attempt = Attempt::First;; attempt = Attempt::Refetch) {
        HttpCallArgs args;
        args.queryParameters = friendQuery(request.cursor, request.keyword);
        args.cancelToken = shared->listRequests;
        // Lets a 304 come back as a response for the branch below instead of as an error.
        args.options.acceptedStatuses = {304};
        if (entry && entry->entityTag && !entry->entityTag->isEmpty())
            args.options.headers.set("If-None-Match", entry->entityTag->toUtf8());
        std::optional<HttpResponse> response;
        // Held rather than rethrown in the handler, since C++ forbids co_await in a catch block
        // and the account check has to come first: after a switch the caller gets the switch
        // error, not this one.
        std::exception_ptr failure;
        try {
            response = co_await shared->client->httpClient()->request(QStringLiteral("/friends"),
                                                                      std::move(args));
        } catch (...) {
            failure = std::current_exception();
        }
        co_await requireSameAccount(shared, request.accountId, scope);
        if (failure)
            std::rethrow_exception(failure);

        if (response->statusCode == 304) {
            if (entry) {
                // A copy that decodes ends the call here without a write. The handlers name just
                // the decoding errors and fall through to the removal, which needs co_await and so
                // stands outside them.
                try {
                    co_return NetworkFriendRepository::decodePage(entry->data);
                } catch (const FormatException &) {
                } catch (const JsonTypeError &) {
                } catch (const nlohmann::json::type_error &) {
                }
                try {
                    co_await shared->cache->remove(request);
                } catch (...) {
                    // Read as a miss next time all the same: it no longer decodes.
                }
            }
        } else {
            const Json data = envelopeData(*response);
            // Decoded before the write, so an answer that does not decode throws here and never
            // replaces a stored copy.
            const CursorPage<FriendSummary> page = NetworkFriendRepository::decodePage(data);
            std::optional<QString> tag;
            if (const auto header = response->headers.value("etag")) {
                const QString trimmed = QString::fromUtf8(*header).trimmed();
                if (!trimmed.isEmpty())
                    tag = trimmed;
            }
            FriendListCacheEntry fresh{data, tag};
            try {
                co_await shared->cache->write(request, std::move(fresh));
            } catch (...) {
                // The page stands; the next read just finds no copy.
            }
            // The write suspends, and the session may move on meanwhile. Checking again clears the
            // old account's entries, the one just written included, and fails the page.
            co_await requireSameAccount(shared, request.accountId, scope);
            co_return page;
        }
        if (attempt == Attempt::Refetch)
            throw ApiException(ApiExceptionType::invalidResponse, friendtexts::cacheStateBroken());
        // Forgets the copy, so the second round sends no If-None-Match.
        entry.reset();
    }
}

QCoro::Task<CursorPage<FriendSummary>>
friendPage(std::shared_ptr<NetworkFriendRepository::Shared> shared, QString cursor, QString keyword)
{
    const SessionIdentity scope = shared->requireScope();
    const std::optional<qint64> accountId = shared->cacheAccountId();
    if (!accountId)
        co_return co_await plainFriendPage(shared, scope, cursor, keyword);
    FriendListCacheRequest request{*accountId, keyword, cursor, kPageSize};
    co_return co_await cachedFriendPage(shared, scope, request);
}

} // namespace

QCoro::Task<CursorPage<FriendSummary>>
revalidateFriendPage(std::shared_ptr<NetworkFriendRepository::Shared> shared, QString cursor,
                     QString keyword)
{
    try {
        // Trimmed once here, so that " ada " and "ada" share a cache key and send the same query,
        // and a blank keyword means the plain list.
        co_return co_await friendPage(shared, cursor.trimmed(), keyword.trimmed());
    } catch (...) {
        rethrowMapped(std::current_exception());
    }
}

} // namespace orvat
